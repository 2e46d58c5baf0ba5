#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace state {
class AppState;
}

namespace admin {

// The join button of an invite card (`previewCard`): the card of a chat the user is in already opens that
// chat; otherwise the invite is used, `setBusy` holds while it runs (called only while `form` lives), and the
// dialog closes once joined.
void joinFromCard(QObject *form, state::AppState *app, const QVariantMap &card, const QString &invite,
    std::function<void(bool)> setBusy);

} // namespace admin
