#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace storage {

// What one secure-storage operation ended with. Failed covers a locked keyring whose unlock was
// refused or not answered, a missing service and a time-out: never the same as "nothing stored".
struct SecretOutcome
{
    enum class Kind { Ok, NotFound, Failed };
    Kind kind = Kind::Failed;
    QString text; // the value of a successful read
    QString error; // why it failed, one line

    bool ok() const { return kind == Kind::Ok; }
    bool failed() const { return kind == Kind::Failed; }
};

// Text items in the Secret Service (org.freedesktop.secrets) over D-Bus, with the attributes
// QtKeychain gives its items ("user" the key, "server" the service, "type" "plaintext"), so values
// stored by earlier versions stay readable.
//
// A locked collection is unlocked through the service's prompt, which is the user's to answer: it
// is awaited up to the prompt limit and then dismissed. An item is created only once its
// collection is unlocked, and a creation is awaited to its answer, so a write reported failed never
// lands later. Every other call is bounded by the call time-out.
class SecretService
{
public:
    static constexpr std::chrono::milliseconds kPromptLimit{std::chrono::minutes(5)};

    explicit SecretService(QString service, std::chrono::milliseconds callTimeout,
        std::chrono::milliseconds promptLimit = kPromptLimit, QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<SecretOutcome> read(QString key);
    QCoro::Task<SecretOutcome> write(QString key, QString value);
    // Ok when nothing is stored under the key afterwards (also when nothing was).
    QCoro::Task<SecretOutcome> remove(QString key);

private:
    struct CollectionState
    {
        SecretOutcome outcome;
        QDBusObjectPath path;
        bool locked = false;
    };
    struct SessionState
    {
        SecretOutcome outcome;
        QDBusObjectPath path;
    };

    struct Link
    {
        QString service;
        int callMs;
        std::chrono::milliseconds promptLimit;
        QDBusConnection bus;
    };

    static QCoro::Task<SecretOutcome> readWith(std::shared_ptr<const Link> link, QString key);
    static QCoro::Task<SecretOutcome> writeWith(std::shared_ptr<const Link> link, QString key, QString value);
    static QCoro::Task<SecretOutcome> removeWith(std::shared_ptr<const Link> link, QString key);
    static QCoro::Task<SecretOutcome> unlock(std::shared_ptr<const Link> link, QList<QDBusObjectPath> objects);
    static QCoro::Task<SecretOutcome> runPrompt(std::shared_ptr<const Link> link, QDBusObjectPath prompt);
    static QCoro::Task<CollectionState> defaultCollection(std::shared_ptr<const Link> link);
    static QCoro::Task<SessionState> openSession(std::shared_ptr<const Link> link);
    static void closeSession(const Link &link, const QDBusObjectPath &session);

    std::shared_ptr<const Link> m_link;
};

} // namespace storage
