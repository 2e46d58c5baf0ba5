#include "storage/SecretStore.h"

#include "storage/PrefsStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace services {

Q_LOGGING_CATEGORY(lcSecretStore, "app.services.secretstore")

namespace {

struct JobOutcome
{
    bool ok = false;
    bool notFound = false;
    QString error;
    QString text;
};

QString flat(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// Runs one keychain job; a negative timeout waits for ever. A job that outlives its time-out
// deletes itself once it finally ends.
QCoro::Task<JobOutcome> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    JobOutcome outcome;
    if (!guard) {
        outcome.error = QStringLiteral("job vanished");
        co_return outcome;
    }
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        outcome.error = QStringLiteral("timed out after %1 ms").arg(timeout.count());
        co_return outcome;
    }
    outcome.ok = job->error() == QKeychain::NoError;
    outcome.notFound = job->error() == QKeychain::EntryNotFound;
    if (!outcome.ok)
        outcome.error = flat(job->errorString());
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && outcome.ok)
        outcome.text = read->textData();
    job->deleteLater();
    co_return outcome;
}

} // namespace

SecretStore::SecretStore(PrefsStore &prefs, QString service, std::chrono::milliseconds timeout)
    : m_prefs(prefs)
    , m_service(std::move(service))
    , m_timeout(timeout)
{ }

SecretStore &SecretStore::instance()
{
    static SecretStore shared(PrefsStore::instance());
    return shared;
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString name)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    const JobOutcome secure = co_await run(job, m_timeout);
    if (secure.ok && !secure.text.isEmpty())
        co_return secure.text;

    // A value an earlier version kept in the preferences: move it into secure storage.
    const std::optional<QString> legacy = m_prefs.getString(name);
    if (!legacy || legacy->isEmpty())
        co_return std::nullopt;
    auto *write = new QKeychain::WritePasswordJob(m_service);
    write->setKey(name);
    write->setTextData(*legacy);
    const JobOutcome moved = co_await run(write, std::chrono::milliseconds(-1));
    if (moved.ok)
        m_prefs.remove(name);
    co_return legacy;
}

QCoro::Task<bool> SecretStore::write(QString name, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(value);
    const JobOutcome outcome = co_await run(job, m_timeout);
    if (!outcome.ok) {
        qCWarning(lcSecretStore).noquote().nospace()
            << "[SecretStore] secure write of \"" << name << "\" failed: " << outcome.error;
        co_return false;
    }
    m_prefs.remove(name);
    co_return true;
}

QCoro::Task<bool> SecretStore::remove(QString name)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    const JobOutcome outcome = co_await run(job, std::chrono::milliseconds(-1));
    const bool gone = outcome.ok || outcome.notFound;
    if (!gone)
        qCWarning(lcSecretStore).noquote().nospace()
            << "[SecretStore] secure delete of \"" << name << "\" failed: " << outcome.error;
    m_prefs.remove(name);
    co_return gone;
}

} // namespace services
