#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace services {

class PrefsStore;

// Texts in the operating system's secure storage (Secret Service through QtKeychain). Values that
// earlier versions left in the preference store are moved into secure storage on first read.
// Nothing here throws; a secret is never written to the preference store.
class SecretStore
{
public:
    static constexpr std::chrono::milliseconds kTimeout{2000};
    static constexpr auto kServiceName = "Zelmor Chat";

    explicit SecretStore(PrefsStore &prefs, QString service = QString::fromLatin1(kServiceName),
        std::chrono::milliseconds timeout = kTimeout);

    // The store of the process, over PrefsStore::instance().
    static SecretStore &instance();

    // The stored text, or nothing when neither secure storage nor a left-over preference has one.
    QCoro::Task<std::optional<QString>> read(QString name);
    // True when the value reached secure storage; otherwise one line is logged and nothing is stored.
    QCoro::Task<bool> write(QString name, QString value);
    // True when secure storage no longer holds the name.
    QCoro::Task<bool> remove(QString name);

    PrefsStore &prefs() const { return m_prefs; }

private:
    PrefsStore &m_prefs;
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace services
