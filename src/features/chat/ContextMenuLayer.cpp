/*
 * Drives the context menu of messages and chats: it follows the overlay state's current target,
 * builds the rows to draw and carries out the row picked. Opening, moving and closing all go
 * through OverlayState, whose ctxChanged signal brings control back to follow(), which stores the
 * target and calls rebuild(). Two copies of the target are kept: m_now is empty while the menu is
 * closed and guards the actions, while m_last outlives closing and feeds the getters. Rows come
 * from the rule functions as keys, and trigger() maps a key back to an action, so both sides must
 * agree on the keys.
 */
#include "features/chat/ContextMenuLayer.h"

#include "features/chat/ChatMenuRules.h"
#include "features/chat/MessageMenuRules.h"
#include "features/common/CtxTarget.h"
#include "features/conversation/DayGrouping.h"
#include "l10n/L10n.h"
#include "models/MediaKind.h"
#include "state/admin/AdminState.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/FolderState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/messages/MessageActions.h"
#include "state/messages/SavedTagsState.h"
#include "state/profiles/ProfileState.h"
#include "state/stores/OverlayState.h"
#include "util/Css.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QQuickWindow>

#include <algorithm>

namespace chat {

// Opens the menu to the right of and below the pointer, flips it to the other side where it would
// overflow, then clamps it into the window. In a 1000 by 700 window, a 200 by 300 menu asked for
// at (900, 600) overflows both ways: left becomes 700, top 300, and the anchor (200, 300), the
// menu's bottom right corner.
CtxPlacement placeCtxMenu(double windowW, double windowH, double menuW, double menuH, double x, double y)
{
    CtxPlacement p;
    p.maxWidth = std::max(0.0, windowW - 16);
    // The 48 is the 40 kept free at the top plus the 8 at the bottom, the same margins that the
    // clamp of top uses.
    p.maxHeight = std::max(0.0, windowH - 48);
    const double w = std::min(menuW, p.maxWidth);
    const double h = std::min(menuH, p.maxHeight);
    p.left = x + w > windowW - 8 ? x - w : x;
    // Flipping alone can push the menu past the left edge. The inner max keeps the upper bound
    // from dropping under 8 in a tiny window, since std::clamp is undefined when its bounds are
    // reversed.
    p.left = std::clamp(p.left, 8.0, std::max(8.0, windowW - w - 8));
    p.top = y + h > windowH - 8 ? y - h : y;
    p.top = std::clamp(p.top, 40.0, std::max(40.0, windowH - h - 8));
    // The pointer's position inside the menu, limited to its box because clamping may have moved
    // the menu away from the pointer.
    p.anchorX = std::clamp(x - p.left, 0.0, w);
    p.anchorY = std::clamp(y - p.top, 0.0, h);
    return p;
}

// This connection is made once, since m_files lives as long as the layer; the connections that
// depend on the app are made in setApp.
ContextMenuLayer::ContextMenuLayer(QObject *parent)
    : QObject(parent)
{
    connect(&m_files, &MessageFiles::saveDialogRequested, this, &ContextMenuLayer::saveDialogRequested);
}

void ContextMenuLayer::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // The old app's connections go first, otherwise its signals would still rebuild a menu that
    // now reads from the new app.
    disconnect(m_link);
    for (const auto &c : std::as_const(m_watch))
        disconnect(c);
    m_watch.clear();
    m_app = app;
    m_files.setApp(app);
    if (app) {
        m_link = connect(app->overlays(), &state::OverlayState::ctxChanged, this, &ContextMenuLayer::follow);
        // Rows that follow a change while the menu stays open: the block row, a restored pinned bar.
        m_watch << connect(app->blocks(), &state::BlockState::blockedChanged, this, &ContextMenuLayer::rebuild)
                << connect(app->tags(), &state::SavedTagsState::pinnedChanged, this, &ContextMenuLayer::rebuild)
                << connect(app->folders(), &state::FolderState::foldersChanged, this, &ContextMenuLayer::rebuild);
        // Copies from the menus and the selection bar go to this window's clipboard.
        app->actions()->setClipboard([](const QString &text) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        });
    }
    emit appChanged();
    // Picks up a menu that the new app already has open, or drops the one shown for the previous
    // app. It needs m_app to be set already.
    follow();
}

// Brings the layer in line with the overlay state. If just the position changed, the expanded
// reactions and the open palette or folder list survive; a new target, or any opening after a
// close, resets them.
void ContextMenuLayer::follow()
{
    const auto now = m_app ? m_app->overlays()->ctxMenu() : std::nullopt;
    if (now == m_now)
        return; // the same target at the same place changes nothing
    // A menu opened again, or moved to another target, starts on its rows.
    const bool newTarget
        = now && (!m_now || now->kind != m_now->kind || now->index != m_now->index || now->chatId != m_now->chatId);
    m_now = now;
    // Not cleared on closing, so kind, position and reactions still describe the menu that has
    // just gone.
    if (now)
        m_last = now;
    if (newTarget) {
        m_reactExpanded = false;
        m_showTags = false;
        m_showFolders = false;
    }
    // Also goes up on closing and on a move of the same target, not just for a new one.
    ++m_generation;
    // On closing the rows are left as they were. When open, they are rebuilt before menuChanged,
    // so its listeners find rows that match the new target.
    if (now)
        rebuild();
    emit menuChanged();
}

namespace {

// The values are SVG path data. A key with no entry, such as "divider", yields an empty string.
// Message and chat menus share this table, so a key used by both, such as "pin" or "report", has
// the same icon in each.
QString iconFor(const QString &key)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("retry"), QStringLiteral("M3 12a9 9 0 1 0 3-6.7M3 4v5h5")},
        {QStringLiteral("reply"), QStringLiteral("M9 14 4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11")},
        {QStringLiteral("replyQuote"), QStringLiteral("M7 7h4v4H7zM13 7h4v4h-4zM7 11c0 3-1 5-3 6M13 11c0 3-1 5-3 6")},
        {QStringLiteral("edit"), QStringLiteral("M12 20h9M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z")},
        {QStringLiteral("pin"), QStringLiteral("M12 17v5M9 3h6l-1 6 3 3v2H7v-2l3-3Z")},
        {QStringLiteral("saveAs"), QStringLiteral("M12 3v12M7 10l5 5 5-5M5 21h14")},
        {QStringLiteral("copyText"), QStringLiteral("M9 9h11v11H9zM5 15H4V4h11v1")},
        {QStringLiteral("copySelected"), QStringLiteral("M9 9h11v11H9zM5 15H4V4h11v1")},
        {QStringLiteral("copyImage"), QStringLiteral("M3 5h18v14H3zM3 16l5-5 5 5 3-3 5 5")},
        {QStringLiteral("copyFileName"), QStringLiteral("M6 2h9l5 5v15H6zM14 2v6h6")},
        {QStringLiteral("translate"), QStringLiteral("M4 5h8M8 3v2M5 11c2 0 6-2 6-6M13 21l4-10 4 10M14.5 18h5")},
        {QStringLiteral("addTag"), QStringLiteral("M20 12 12 20 3 11V3h8ZM7.5 7.5h.01")},
        {QStringLiteral("forward"), QStringLiteral("M15 14l5-5-5-5M20 9H9.5A5.5 5.5 0 0 0 4 14.5V20")},
        {QStringLiteral("report"), QStringLiteral("M4 22V4h13l-2 4 2 4H4")},
        {QStringLiteral("delete"), QStringLiteral("M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14")},
        {QStringLiteral("select"), QStringLiteral("M20 6 9 17l-5-5")},
        {QStringLiteral("open"), QStringLiteral("M14 3h7v7M10 14 21 3M19 14v7H3V5h7")},
        {QStringLiteral("folders"), QStringLiteral("M3 6h6l2 2h10v11H3Z")},
        {QStringLiteral("mute"), QStringLiteral("M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9M10 21h4")},
        {QStringLiteral("markUnread"), QStringLiteral("M12 8a4 4 0 1 0 0 .01")},
        {QStringLiteral("archive"), QStringLiteral("M3 4h18v4H3zM5 8v12h14V8M10 12h4")},
        {QStringLiteral("unarchive"), QStringLiteral("M3 4h18v4H3zM5 8v12h14V8M12 18v-6M9 15l3-3 3 3")},
        {QStringLiteral("clear"), QStringLiteral("M4 4l16 16M20 4 4 20")},
        {QStringLiteral("call"),
            QStringLiteral("M22 16.9v3a2 2 0 0 1-2.2 2A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3l2 5-2.5 1.5a11 11 0 0 "
                           "0 6 6L14 12l5 2Z")},
        {QStringLiteral("showPinned"), QStringLiteral("M12 17v5M9 3h6l-1 6 3 3v2H7v-2l3-3Z")},
        {QStringLiteral("block"), QStringLiteral("M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM5.6 5.6l12.8 12.8")},
        {QStringLiteral("unblock"), QStringLiteral("M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Z")},
        {QStringLiteral("deleteChat"), QStringLiteral("M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14")},
        {QStringLiteral("deleteOwned"), QStringLiteral("M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14")},
        {QStringLiteral("leave"), QStringLiteral("M9 21H4V3h5M16 17l5-5-5-5M21 12H9")},
    };
    return icons.value(key);
}

// Packs one row for QML. A divider has no label, so the translation lookup is skipped for it, and
// the chevron marks the one key that opens a further list instead of acting at once.
QVariantMap rowMap(const QString &key, const QString &label, bool danger)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label.isEmpty() ? QString() : l10n::tr(label)},
        {QStringLiteral("danger"), danger}, {QStringLiteral("icon"), iconFor(key)},
        {QStringLiteral("chevron"), key == QLatin1String("folders")}};
}

} // namespace

// Recomputes everything the open menu draws. It also runs from the block, pinned bar and folder
// signals, which can arrive while the menu is closed, hence the check of m_now.
void ContextMenuLayer::rebuild()
{
    if (!m_app || !m_now)
        return;
    // Everything is reset before building because buildMessageRows may return early; leftovers
    // would then show another target's rows or footer.
    m_rows.clear();
    m_footer.clear();
    m_footerEdited = false;
    m_reactable = false;
    m_folderRows.clear();
    if (m_now->kind == QLatin1String("msg")) {
        buildMessageRows();
    } else {
        buildChatRows();
        buildFolderRows();
    }
    emit rowsChanged();
}

// Gathers the facts about the message for messageMenuRows and turns the returned keys into rows.
// The target holds an index into the active chat's list, not the message itself, so the index is
// checked against the present size: with 5 messages, index 5 leaves the menu without rows.
void ContextMenuLayer::buildMessageRows()
{
    const state::MessageList *list = m_app->history()->list(m_app->nav()->active());
    const int index = m_now->index;
    if (!list || index < 0 || index >= int(list->size()))
        return; // nothing to draw
    const model::Message &m = *(*list)[size_t(index)];
    MsgMenuFacts f;
    f.mine = m_now->mine;
    f.hasText = m.hasText();
    f.selection = !m_app->overlays()->selectedText().trimmed().isEmpty();
    f.canPin = m_app->posting()->canIPinHere();
    f.saveables = !saveableFiles(m).isEmpty();
    // The flags add up over all attachments, so a message with a picture and a document sets both.
    // Videos are kept out of images, which matches the copyImage branch of trigger().
    for (const model::MediaFile &file : m.media) {
        f.images = f.images || (model::viewerPage(file) && file.kind != QLatin1String("video"));
        f.documents = f.documents || file.kind == QLatin1String("file");
    }
    f.translationShown = m.translationShown;
    f.translateAvailable = m_app->media()->translation()->translationOffered();
    f.savedChat = m_app->tags()->isSavedActive();
    f.out = m.out;
    f.system = bool(m.system);
    f.hasId = m.id && !m.id->isEmpty();
    f.failed = m.uploadStatus() == QLatin1String("failed");
    // A failed message can be retried if the composer still holds its text or if it has media to
    // upload again; trigger() tries the two in that same order.
    if (f.failed) {
        const state::MessagePtr held = (*list)[size_t(index)];
        f.editableBeforeRetry = m_app->composer()->holdsFailedText(held);
        f.retryable = f.editableBeforeRetry || !m.media.isEmpty();
    }
    // react() checks this flag as well, so a failed message takes no reaction even if the call
    // still comes.
    m_reactable = !f.failed;
    for (const QString &key : messageMenuRows(f))
        m_rows << rowMap(key, messageMenuLabel(key, f.translationShown), key == QLatin1String("delete"));
    // A message never sent has no time of its own to show, nor marks.
    if (!f.failed && (m.out || m.edited)) {
        // From the message's moment when it has one: history and forwarded copies carry no day text.
        const QString date = m.localDate();
        const QString day = date.isEmpty() ? QString() : conversation::dayLabel(date, m_app->nowDate());
        const QString time = m.timeLabel();
        // Uses whichever parts exist: the time alone, the day alone, or both joined by the
        // translated "в". With a time of 14:05 and a day label, the footer is the label followed
        // by "в 14:05".
        m_footer = day.isEmpty() ? time
            : time.isEmpty()     ? day
                                 : day + QLatin1Char(' ') + l10n::tr(QStringLiteral("в")) + QLatin1Char(' ') + time;
        m_footerEdited = m.edited;
    }
}

// Collects the chat's facts for chatMenuRows and keeps the order of the rows it returns.
void ContextMenuLayer::buildChatRows()
{
    const QString id = m_now->chatId.value_or(QString());
    const model::Chat *listed = m_app->chatList()->find(id);
    // A chat absent from the list is described by the open chat's record. The block branch of
    // trigger() uses the same fallback, so it acts on the peer that decided the row.
    const model::Chat chat = listed ? *listed : m_app->nav()->activeChat();
    ChatMenuFacts f;
    f.archived = m_app->chatList()->archivedChatIds().contains(id);
    f.saved = m_app->chatList()->isSaved(id);
    // The "all" folder does not count: a chat found just there is still offered "Добавить в
    // папку".
    for (const model::Folder &folder : m_app->folders()->folders())
        f.inFolder
            = f.inFolder || (folder.id != QLatin1String("all") && m_app->folders()->folderContainsChat(folder.id, id));
    f.pinned = chat.pin;
    f.muted = chat.mute;
    f.group = chat.group;
    f.kind = chat.kind;
    f.callsDisabled = chat.callsDisabled;
    f.hasPeer = !chat.peerId.isEmpty();
    f.peerBlocked = f.hasPeer && m_app->blocks()->isBlocked(chat.peerId);
    f.guildChannel = !chat.guildId.isEmpty();
    f.owner = m_app->posting()->iAmOwnerOf(chat);
    // The dismissed flag is combined with the id of the open chat, so menus of other chats do not
    // offer to restore the bar.
    f.openWithDismissedPin = id == m_app->nav()->active() && m_app->tags()->pinnedDismissed();
    for (const ChatMenuRow &row : chatMenuRows(f))
        m_rows << rowMap(row.key, row.label, row.danger);
}

// Rows of the folder list inside the chat menu, each with its current membership. They are built
// along with the main rows, so setShowFolders can reveal them without a rebuild, and
// foldersChanged refreshes the marks after a toggle.
void ContextMenuLayer::buildFolderRows()
{
    const QString id = m_now->chatId.value_or(QString());
    for (const model::Folder &folder : m_app->folders()->folders()) {
        if (folder.id == QLatin1String("all"))
            continue;
        QColor tint = util::Css::color(folder.color);
        // Makes the folder's own colour mostly transparent, at 16% opacity.
        tint.setAlphaF(0.16f);
        m_folderRows << QVariantMap{{QStringLiteral("id"), folder.id}, {QStringLiteral("name"), folder.name},
            {QStringLiteral("emoji"), folder.emoji}, {QStringLiteral("tint"), tint},
            {QStringLiteral("inFolder"), m_app->folders()->folderContainsChat(folder.id, id)}};
    }
}

// The heart is spelled out with the variation selector U+FE0F, which asks for the colour emoji;
// without it the character may be drawn as a plain text symbol and is a different string.
QStringList ContextMenuLayer::tagPalette()
{
    return {QStringLiteral("⭐"), QStringLiteral("🔥"), QStringLiteral("📌"), QStringLiteral("💡"), QStringLiteral("🔗"),
        QStringLiteral("📄"), QStringLiteral("✅"), QStringLiteral("\u2764\uFE0F")};
}

// Checks m_now, not m_last, so a pick that arrives after the menu has closed tags nothing.
void ContextMenuLayer::pickTag(const QString &emoji)
{
    if (m_app && m_now && m_now->kind == QLatin1String("msg"))
        m_app->tags()->addSavedTagByIdx(m_now->index, emoji);
}

// Turning the list on requires an open chat menu, while turning it off is accepted in any state.
void ContextMenuLayer::setShowFolders(bool on)
{
    if (on == m_showFolders || (on && (!m_now || m_now->kind != QLatin1String("chat"))))
        return;
    m_showFolders = on;
    emit rowsChanged();
}

// Flips the chat's membership and confirms it with a toast; the menu is not closed here, so
// several folders can be changed in a row. The "all" folder is refused, in line with
// buildFolderRows leaving it out.
void ContextMenuLayer::toggleFolder(const QString &folderId)
{
    if (!m_app || !m_now || m_now->kind != QLatin1String("chat"))
        return;
    const QString chatId = m_now->chatId.value_or(QString());
    const model::Folder *folder = m_app->folders()->folderById(folderId);
    if (!folder || folderId == QLatin1String("all"))
        return;
    const QString name = folder->name; // the folder record may move when the list is written
    // This is the wanted state, the opposite of the present one: a chat already in the folder
    // gives false, is taken out, and the toast starts with "Убрано из".
    const bool in = !m_app->folders()->folderContainsChat(folderId, chatId);
    m_app->folders()->setChatInFolder(folderId, chatId, in);
    m_app->showToast(l10n::tr(in ? QStringLiteral("Добавлено в") : QStringLiteral("Убрано из")) + QStringLiteral(" «")
        + name + QStringLiteral("»"));
}

void ContextMenuLayer::manageFolders()
{
    if (!m_app)
        return;
    close();
    m_app->folders()->openFolderSettings();
}

// Reads m_last so that the reaction strip keeps its content once the menu has closed. If the index
// no longer fits the list, the emoji are still returned but none is marked as chosen.
QVariantList ContextMenuLayer::reactions() const
{
    QVariantList out;
    if (!m_app || !m_last || m_last->kind != QLatin1String("msg"))
        return out;
    const state::MessageList *list = m_app->history()->list(m_app->nav()->active());
    const int index = m_last->index;
    const model::Message *m = list && index >= 0 && index < int(list->size()) ? (*list)[size_t(index)].get() : nullptr;
    for (const QString &e : m_reactExpanded ? allReactions() : quickReactions())
        out << QVariantMap{
            {QStringLiteral("emoji"), e}, {QStringLiteral("chosen"), m && state::MessageActions::reactedWith(*m, e)}};
    return out;
}

// The reactions are computed on request, so a signal is enough here and the stored rows stay
// untouched.
void ContextMenuLayer::setReactExpanded(bool on)
{
    if (on == m_reactExpanded)
        return;
    m_reactExpanded = on;
    emit rowsChanged();
}

void ContextMenuLayer::react(const QString &emoji)
{
    if (m_app && m_now && m_now->kind == QLatin1String("msg") && m_reactable)
        m_app->actions()->addReaction(m_app->nav()->active(), m_now->index, emoji);
}

// Carries out the row with the given key for the current target. Some keys serve both menus and
// look at the target's kind to choose between chat and message.
void ContextMenuLayer::trigger(const QString &key)
{
    if (!m_app || !m_now)
        return;
    state::AppState *app = m_app;
    // Everything a branch needs is copied before it runs, because close() leads through ctxChanged
    // to follow(), which empties m_now. A branch that reads m_now directly must do so before
    // closing.
    const int i = m_now->index;
    const QString chatId = m_now->chatId.value_or(QString());
    const QString selection = app->overlays()->selectedText().trimmed();
    const state::MessageList *list = app->history()->list(app->nav()->active());
    // Null when the index is outside the list, as it may be for a chat target, so the branches
    // test m before using it.
    const state::MessagePtr m = list && i >= 0 && i < int(list->size()) ? (*list)[size_t(i)] : state::MessagePtr();
    const bool failed = m && m->uploadStatus() == QLatin1String("failed");
    if (key == QLatin1String("retry")) {
        // Text held by the composer is sent again first; otherwise the media upload is repeated. A
        // message that is no longer failed just closes the menu.
        close();
        if (failed && app->composer()->holdsFailedText(m))
            app->composer()->retryText(m);
        else if (failed && !m->media.isEmpty())
            app->media()->uploads()->retryUploadOf(app->nav()->active(), i);
    } else if (key == QLatin1String("reply")) {
        app->replies()->replyToMessage(i);
    } else if (key == QLatin1String("replyQuote")) {
        app->replies()->replyWithQuote(i, selection);
    } else if (key == QLatin1String("edit")) {
        app->replies()->editMessage(i);
    } else if (key == QLatin1String("pin")) {
        if (m_now->kind == QLatin1String("chat"))
            app->chatList()->togglePinChat(chatId);
        else
            app->replies()->pinMessage(i);
    } else if (key == QLatin1String("copyText")) {
        app->replies()->copyMessage(i);
    } else if (key == QLatin1String("copySelected")) {
        app->replies()->copySelectedText(selection);
    } else if (key == QLatin1String("copyFileName")) {
        close();
        // Copies the name of the first document and stops, even when the message has several. A
        // null message gives an empty list, so nothing is copied and no toast appears.
        for (const model::MediaFile &file : m ? m->media : QList<model::MediaFile>())
            if (file.kind == QLatin1String("file")) {
                app->actions()->copyText(file.name);
                app->showToast(l10n::tr(QStringLiteral("Имя файла скопировано")));
                break;
            }
    } else if (key == QLatin1String("saveAs")) {
        close();
        if (m)
            m_files.downloadFiles(saveableFiles(*m));
    } else if (key == QLatin1String("copyImage")) {
        close();
        // Takes the first attachment that passes the same test that set the images fact, so the
        // row and its action agree on what counts as an image.
        for (const model::MediaFile &file : m ? m->media : QList<model::MediaFile>())
            if (model::viewerPage(file) && file.kind != QLatin1String("video")) {
                m_files.copyImage(file);
                break;
            }
    } else if (key == QLatin1String("translate")) {
        close();
        app->media()->translation()->toggle(app->nav()->active(), i);
    } else if (key == QLatin1String("addTag")) {
        m_showTags = true; // the menu stays open on the palette
        emit rowsChanged();
    } else if (key == QLatin1String("folders")) {
        setShowFolders(true);
    } else if (key == QLatin1String("forward")) {
        app->forward()->forwardMessage(i);
    } else if (key == QLatin1String("report")) {
        if (m_now->kind == QLatin1String("chat"))
            app->replies()->openChatReport(chatId);
        else
            app->replies()->openMessageReport(i);
    } else if (key == QLatin1String("delete")) {
        // The signal's second value is true for the user's own message or where others' messages
        // may be deleted. For someone else's message without that right it is false, and the
        // dialog is still requested.
        close();
        // A message never sent is only here: it goes without asking. In the saved messages a delete never asks.
        if (failed)
            app->actions()->deleteMessageForMe(i);
        else if (app->tags()->isSavedActive())
            app->actions()->deleteMessage(i);
        else
            emit deleteChoiceRequested(i, (m && m->out) || app->actions()->canDeleteOthersHere());
    } else if (key == QLatin1String("select")) {
        app->actions()->enterSelect(i);
    } else if (key == QLatin1String("open")) {
        close();
        app->profile()->openMini(chatId);
    } else if (key == QLatin1String("call")) {
        close();
        // The chat is opened before the call starts, so the conversation on screen is the one
        // being called.
        app->nav()->openChat(chatId);
        app->calls()->startCall(chatId, false);
    } else if (key == QLatin1String("showPinned")) {
        app->tags()->restorePinnedBar();
    } else if (key == QLatin1String("mute")) {
        app->chatList()->toggleMuteChat(chatId);
        close();
    } else if (key == QLatin1String("markUnread")) {
        app->chatList()->markUnread(chatId);
        close();
    } else if (key == QLatin1String("archive")) {
        app->chatList()->archiveChat(chatId);
    } else if (key == QLatin1String("unarchive")) {
        app->chatList()->unarchiveChat(chatId);
    } else if (key == QLatin1String("block") || key == QLatin1String("unblock")) {
        // The menu can belong to a chat that is not in the list, in which case the peer comes from
        // the open chat.
        const model::Chat *c = app->chatList()->find(chatId);
        const QString peer = c ? c->peerId : app->nav()->activeChat().peerId;
        if (key == QLatin1String("block"))
            app->blocks()->blockUser(peer);
        else
            app->blocks()->unblockUser(peer);
    } else if (key == QLatin1String("deleteChat") || key == QLatin1String("deleteOwned")) {
        // Both keys end in the same call; they differ in the label that chatMenuRows gave the row.
        app->chatList()->deleteChat(chatId);
    } else if (key == QLatin1String("leave")) {
        app->chatList()->leaveChat(chatId);
    } else {
        close(); // rows whose screens are not here yet only close the menu
    }
}

// Depends on m_now alone, unlike the getters below, which go on answering from m_last after the
// menu closes.
bool ContextMenuLayer::open() const
{
    return m_now.has_value();
}
QString ContextMenuLayer::kind() const
{
    return m_last ? m_last->kind : QString();
}
double ContextMenuLayer::x() const
{
    return m_last ? m_last->x : 0;
}
double ContextMenuLayer::y() const
{
    return m_last ? m_last->y : 0;
}
QString ContextMenuLayer::chatId() const
{
    return m_last ? m_last->chatId.value_or(QString()) : QString();
}
// Before any menu has been opened this is -1, which fails the index checks made elsewhere in this
// class.
int ContextMenuLayer::msgIndex() const
{
    return m_last ? m_last->index : -1;
}
bool ContextMenuLayer::mine() const
{
    return m_last && m_last->mine;
}

// Applies placeCtxMenu to the last target's position, so a menu that is closing does not jump.
// Before the first opening the position is (0, 0), which the margins turn into left 8 and top 40
// in a window of ordinary size.
QVariantMap ContextMenuLayer::place(double windowW, double windowH, double menuW, double menuH) const
{
    const CtxPlacement p = placeCtxMenu(windowW, windowH, menuW, menuH, x(), y());
    return {{QStringLiteral("left"), p.left}, {QStringLiteral("top"), p.top}, {QStringLiteral("maxWidth"), p.maxWidth},
        {QStringLiteral("maxHeight"), p.maxHeight}, {QStringLiteral("anchorX"), p.anchorX},
        {QStringLiteral("anchorY"), p.anchorY}};
}

// Changes no state here: m_now is emptied when the overlay state reports the change and follow()
// runs.
void ContextMenuLayer::close()
{
    if (m_app)
        m_app->overlays()->closeCtx();
}

// Moves the menu to whatever lies at the given scene point, or closes it if no target is found
// there. On a hit the open menu is not closed first; the new target reaches follow() as a change
// and resets the expanded parts.
void ContextMenuLayer::retarget(QQuickItem *layer, double sceneX, double sceneY)
{
    if (!m_app)
        return;
    QQuickItem *root = layer && layer->window() ? layer->window()->contentItem() : nullptr;
    const common::CtxTarget *target = common::CtxTarget::innermostAt(root, QPointF(sceneX, sceneY), layer);
    if (target)
        target->openIn(m_app, QPointF(sceneX, sceneY));
    else
        m_app->overlays()->closeCtx();
}

// Opens the chat menu for the given chat at the given point; an empty id means there is no chat
// there and closes the menu.
void ContextMenuLayer::reopenChat(const QString &chatId, double x, double y)
{
    if (!m_app)
        return;
    if (chatId.isEmpty())
        m_app->overlays()->closeCtx();
    else
        m_app->overlays()->openChatCtx(chatId, x, y);
}

} // namespace chat
