/*
 * Builds the narrow drawer's menu in two steps: visible() takes the desktop drawer's entries for
 * the given rights and adapts them, then entries() turns the result into maps for QML and
 * translates the labels on the way. Neither keeps state, so the flags passed in decide the whole
 * menu.
 */
#include "features/mobile/MobileDrawerEntries.h"

#include "features/drawer/DrawerModel.h"
#include "l10n/L10n.h"

#include <QVariantMap>

namespace mobile {

namespace {

const QString kFolder = QStringLiteral("M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7Z");
const QString kGrid = QStringLiteral("M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z");
const QString kDoor = QStringLiteral("M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4M16 17l5-5-5-5M21 12H9");

} // namespace

QList<MobileDrawerEntries::Entry> MobileDrawerEntries::visible(
    bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices)
{
    QList<Entry> out;
    for (const auto &entry :
        drawer::DrawerModel::visibleEntries(canOpenStaffQueue, isStaffAdmin, hasMyReports, hasMyNotices)) {
        out.append({entry.key, entry.label, entry.key == QLatin1String("createGuild") ? kGrid : entry.icon});
        // The folder manager hangs on this entry: a desktop list without "saved" gives a menu
        // without "folders".
        if (entry.key == QLatin1String("saved"))
            out.append({QStringLiteral("folders"), QStringLiteral("Папки"), kFolder});
    }
    // Appended after the loop, so signing out is present and last whatever the flags are.
    out.append({QStringLiteral("logout"), QStringLiteral("Выйти из аккаунта"), kDoor});
    return out;
}

QVariantList MobileDrawerEntries::entries(
    bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices)
{
    QVariantList out;
    for (const Entry &entry : visible(canOpenStaffQueue, isStaffAdmin, hasMyReports, hasMyNotices))
        out.append(QVariantMap{{QStringLiteral("key"), entry.key}, {QStringLiteral("label"), l10n::tr(entry.label)},
            {QStringLiteral("icon"), entry.icon}});
    return out;
}

} // namespace mobile
