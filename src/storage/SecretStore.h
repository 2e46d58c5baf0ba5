#pragma once

#include "storage/SecretService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace storage {

class PrefsStore;

// Texts in the operating system's secure storage (the Secret Service). Values that earlier
// versions left in the preference store are moved into secure storage on first read.
// Nothing here throws; a secret is never written to the preference store.
class SecretStore
{
public:
    static constexpr std::chrono::milliseconds kTimeout{2000};
    static constexpr auto kServiceName = "Zelmor Chat";

    explicit SecretStore(PrefsStore &prefs, QString service = QString::fromLatin1(kServiceName),
        std::chrono::milliseconds timeout = kTimeout,
        std::chrono::milliseconds promptLimit = SecretService::kPromptLimit);
    ~SecretStore() { *m_alive = false; }
    SecretStore(const SecretStore &) = delete;
    SecretStore &operator=(const SecretStore &) = delete;

    // The store of the process, over PrefsStore::instance().
    static SecretStore &instance();

    // Ok with the stored text, NotFound when neither secure storage nor a left-over preference has
    // one, Failed when secure storage could not be read (locked, unavailable, timed out) and no
    // left-over preference stands in: a failed read is never "nothing stored".
    QCoro::Task<SecretOutcome> read(QString name);
    // True when the value reached secure storage; otherwise one line is logged, nothing is stored,
    // and nothing is stored later either.
    QCoro::Task<bool> write(QString name, QString value);
    // True when secure storage no longer holds the name.
    QCoro::Task<bool> remove(QString name);

    PrefsStore &prefs() const { return m_prefs; }

private:
    PrefsStore &m_prefs;
    SecretService m_secure;
    // Cleared when the store goes: a keyring answer that comes later leaves the preferences alone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace storage
