/*
 * Keeps a random install id and a ban flag in a PrefsStore, with copies in static members that can
 * be read without the store. ensure() fills those copies and has to finish before they mean
 * anything; marking and clearing the ban later change copy and store together.
 */
#include "storage/DeviceInstall.h"

#include "storage/PrefsStore.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace storage {

bool DeviceInstall::isValid(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    return pattern.match(id).hasMatch();
}

QString DeviceInstall::mint()
{
    // 16 random bytes become 32 hex digits, a form that isValid() accepts when the id is read
    // back.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

QCoro::Task<void> DeviceInstall::ensure()
{
    co_await ensure(PrefsStore::instance());
}

QCoro::Task<void> DeviceInstall::ensure(PrefsStore &prefs)
{
    // The store may be destroyed while flush() is awaited, and guard then reads null.
    QPointer<PrefsStore> guard(&prefs);
    s_permanentlyBanned = prefs.getBool(QString::fromLatin1(kBannedKey)).value_or(false);
    const QString stored = prefs.getString(QString::fromLatin1(kInstallIdKey)).value_or(QString());
    if (isValid(stored)) {
        s_installId = stored;
        co_return;
    }
    const QString fresh = mint();
    prefs.setString(QString::fromLatin1(kInstallIdKey), fresh);
    const bool saved = co_await prefs.flush();
    if (saved && guard) {
        s_installId = fresh;
        co_return;
    }
    // Not stored: the id still serves this run, and a second call keeps it.
    if (s_installId.isEmpty())
        s_installId = fresh;
}

void DeviceInstall::markPermanentlyBanned(PrefsStore &prefs)
{
    s_permanentlyBanned = true;
    prefs.setBool(QString::fromLatin1(kBannedKey), true);
}

void DeviceInstall::clearPermanentlyBanned(PrefsStore &prefs)
{
    s_permanentlyBanned = false;
    // ensure() reads an absent key as false, so removing it clears the ban for later runs.
    prefs.remove(QString::fromLatin1(kBannedKey));
}

void DeviceInstall::resetForTesting()
{
    s_installId.clear();
    s_permanentlyBanned = false;
}

} // namespace storage
