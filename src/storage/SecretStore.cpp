/*
 * Puts secure storage in front of an older preference store. Reads ask secure storage first and
 * fall back to the preference, moving it over when they can; writes and deletes go to secure
 * storage and then drop the preference copy. Each coroutine holds its own reference to the alive
 * flag and checks it after waiting, before it touches the preferences.
 */
#include "storage/SecretStore.h"

#include "storage/PrefsStore.h"

#include <QLoggingCategory>

namespace storage {

Q_LOGGING_CATEGORY(lcSecretStore, "app.services.secretstore")

SecretStore::SecretStore(
    PrefsStore &prefs, QString service, std::chrono::milliseconds timeout, std::chrono::milliseconds promptLimit)
    : m_prefs(prefs)
    , m_secure(std::move(service), timeout, promptLimit)
{ }

SecretStore &SecretStore::instance()
{
    static SecretStore shared(PrefsStore::instance());
    return shared;
}

QCoro::Task<SecretOutcome> SecretStore::read(QString name)
{
    // Copied before the first wait: afterwards the store may be gone, and m_alive with it.
    const std::shared_ptr<bool> alive = m_alive;
    SecretOutcome secure = co_await m_secure.read(name);
    if (!*alive)
        co_return secure;
    // An empty stored text counts as no value, so the preference is still consulted.
    if (secure.ok() && !secure.text.isEmpty())
        co_return secure;

    // A value an earlier version kept in the preferences: move it into secure storage, but only
    // while secure storage answers (a locked keyring would ask to be unlocked for the move).
    const std::optional<QString> legacy = m_prefs.getString(name);
    if (!legacy || legacy->isEmpty()) {
        if (secure.failed())
            co_return secure;
        co_return SecretOutcome{SecretOutcome::Kind::NotFound, {}, {}};
    }
    if (!secure.failed()) {
        const SecretOutcome moved = co_await m_secure.write(name, *legacy);
        // The preference goes only after the move succeeded; otherwise it stays, and a later read
        // can try again.
        if (moved.ok() && *alive)
            m_prefs.remove(name);
    }
    co_return SecretOutcome{SecretOutcome::Kind::Ok, *legacy, {}};
}

QCoro::Task<bool> SecretStore::write(QString name, QString value)
{
    const std::shared_ptr<bool> alive = m_alive;
    const SecretOutcome outcome = co_await m_secure.write(name, value);
    if (!outcome.ok()) {
        qCWarning(lcSecretStore).noquote().nospace()
            << "[SecretStore] secure write of \"" << name << "\" failed: " << outcome.error;
        co_return false;
    }
    if (*alive)
        m_prefs.remove(name);
    co_return true;
}

QCoro::Task<bool> SecretStore::remove(QString name)
{
    const std::shared_ptr<bool> alive = m_alive;
    const SecretOutcome outcome = co_await m_secure.remove(name);
    if (!outcome.ok())
        qCWarning(lcSecretStore).noquote().nospace()
            << "[SecretStore] secure delete of \"" << name << "\" failed: " << outcome.error;
    // Done even after a failed delete, or the next read could find the old preference and bring
    // the value back.
    if (*alive)
        m_prefs.remove(name);
    co_return outcome.ok();
}

} // namespace storage
