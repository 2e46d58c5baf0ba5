/*
 * Brings an open chat into the state a screenshot wants by calling the app state's own entry
 * points. It works on the navigation's active chat and its loaded history, so both have to be set
 * up first. `what` picks the branch: the two menus match by prefix, which leaves the end of the
 * name free to choose where they open, and the others match whole. An unknown name changes
 * nothing.
 */
#include "GalleryActions.h"

#include "features/chat/ContextMenuLayer.h"
#include "state/AppState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/ForwardState.h"
#include "state/messages/JumpState.h"
#include "state/messages/MessageActions.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/OverlayState.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>

namespace gallery {

namespace {

// The point near an edge of the window the name ends with ("-tl", "-tr", "-bl", "-br"), else the middle.
QPointF pointFor(const QString &what, const QQuickView &view)
{
    // In a window of 1180 by 760, "-br" gives (1168, 748) and a name without an edge gives (649,
    // 342).
    const double w = view.width();
    const double h = view.height();
    if (what.endsWith(QLatin1String("-tl")))
        return {12, 52};
    if (what.endsWith(QLatin1String("-tr")))
        return {w - 12, 52};
    if (what.endsWith(QLatin1String("-bl")))
        return {12, h - 12};
    if (what.endsWith(QLatin1String("-br")))
        return {w - 12, h - 12};
    return {w * 0.55, h * 0.45};
}

} // namespace

void showActions(state::AppState &app, QQuickView &view, const QString &what)
{
    const QString chatId = app.nav()->active();
    const state::MessageList *list = app.history()->list(chatId);
    const int count = list ? int(list->size()) : 0;
    const QPointF at = pointFor(what, view);
    if (what.startsWith(QLatin1String("msg-menu"))) {
        // An own message with text, so the edit row and the time footer show.
        int index = count - 1;
        // Walks back from the newest message and stops at index 0 even if that one is not the
        // user's own.
        while (index > 0 && !(*list)[size_t(index)]->out)
            --index;
        app.overlays()->openMessageCtx(index, at.x(), at.y(), true);
    } else if (what.startsWith(QLatin1String("chat-menu"))) {
        app.folders()->createFolder(QStringLiteral("Работа"), QStringLiteral("#3BA7E8"), QStringLiteral("💼"));
        const model::Folder friends
            = app.folders()->createFolder(QStringLiteral("Друзья"), QStringLiteral("#FF8A3D"), QStringLiteral("🎉"));
        // The chat goes into the second folder alone, so the folder page has both a ticked and an
        // unticked row.
        app.folders()->setChatInFolder(friends.id, chatId, true);
        app.overlays()->openChatCtx(chatId, at.x(), at.y());
        if (what == QLatin1String("chat-menu-folders"))
            if (auto *layer = view.rootObject()->findChild<chat::ContextMenuLayer *>())
                layer->setShowFolders(true);
    } else if (what == QLatin1String("forward-picker") || what == QLatin1String("forward-options")) {
        if (count > 0)
            app.forward()->forwardByIds(chatId, {(*list)[size_t(count - 1)]->id.value_or(QString())});
        if (what == QLatin1String("forward-options")) {
            // The options follow a chosen target, so the picker is answered first, here with the
            // open chat itself.
            app.forward()->forwardPick(chatId);
            app.forward()->openForwardOptions();
        }
    } else if (what == QLatin1String("selection-bar")) {
        app.actions()->enterSelect(count - 1);
        app.actions()->toggleSelect(count - 2);
    } else if (what == QLatin1String("pinned-bar")) {
        // Pins the third message from the end: of nine messages, index 6.
        if (count > 2)
            app.live()->onRemotePinned(chatId, (*list)[size_t(count - 3)]->id.value_or(QString()));
    } else if (what == QLatin1String("calendar")) {
        app.jumps()->openDateCalendar(count > 0 ? (*list)[size_t(count - 1)]->date : QString());
    } else if (what == QLatin1String("inchat-search")) {
        app.jumps()->openChatSearchWith(QStringLiteral("макеты"));
    }
    // Lets the scene handle what the calls above queued before the caller goes on.
    QCoreApplication::processEvents();
}

} // namespace gallery
