/*
 * Runs the folder editor page on top of the app's folder state. Edits go straight to FolderState,
 * and its foldersChanged signal leads back to rebuild(), which looks the folder up again and
 * refreshes the card rows, the picker rows and the folder properties. What the page shows (main
 * view or picker, which list is edited, the search text) is one value, m_view, replaced through
 * setView(). With no app or no such folder, the getters return empty values and the lists are
 * empty.
 */
#include "features/mobile/MobileFolderEditorModel.h"

#include "l10n/L10n.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"

#include <QVariantMap>

namespace mobile {

MobileFolderEditorModel::MobileFolderEditorModel(QObject *parent)
    : QObject(parent)
{ }

void MobileFolderEditorModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // Cleared before the new links go in, so the list holds just those of the current app.
    m_links.clear();
    m_app = app;
    if (app) {
        m_links << connect(
            app->folders(), &state::FolderState::foldersChanged, this, &MobileFolderEditorModel::rebuild);
        m_links << connect(app, &state::AppState::chatsRevChanged, this, &MobileFolderEditorModel::rebuild);
    }
    rebuild();
    emit appChanged();
}

void MobileFolderEditorModel::setFolderId(const QString &id)
{
    if (id == m_folderId)
        return;
    m_folderId = id;
    // A new folder id may report its own disappearance again.
    m_goneReported = false;
    rebuild();
}

void MobileFolderEditorModel::setStartInPicker(bool on)
{
    // Replaces the whole view, the search text included, not just the picker flag.
    setView(folderEditorOpened(on));
}

const model::Folder *MobileFolderEditorModel::folder() const
{
    return m_app ? m_app->folders()->folderById(m_folderId) : nullptr;
}

QString MobileFolderEditorModel::name() const
{
    const model::Folder *f = folder();
    return f ? f->name : QString();
}

QString MobileFolderEditorModel::emoji() const
{
    const model::Folder *f = folder();
    return f ? f->emoji : QString();
}

QStringList MobileFolderEditorModel::types() const
{
    const model::Folder *f = folder();
    return f ? f->types : QStringList();
}

void MobileFolderEditorModel::setQuery(const QString &query)
{
    if (query == m_view.query)
        return;
    FolderEditorView next = m_view;
    next.query = query;
    setView(next);
}

void MobileFolderEditorModel::setView(const FolderEditorView &view)
{
    // An equal view stops here, so repeated writes from QML neither rebuild the picker nor signal.
    if (view == m_view)
        return;
    m_view = view;
    // Before the signal, so handlers of viewChanged already find the candidates of the new view.
    rebuildCandidates();
    emit viewChanged();
}

QVariantList MobileFolderEditorModel::typeRows()
{
    QVariantList rows;
    for (const FolderChatType &t : folderChatTypes())
        rows << QVariantMap{{QStringLiteral("typeId"), t.id}, {QStringLiteral("label"), t.label},
            {QStringLiteral("color"), t.color}, {QStringLiteral("icon"), t.icon}};
    return rows;
}

std::vector<FolderChatRow> MobileFolderEditorModel::idRows(const QStringList &ids) const
{
    std::vector<FolderChatRow> rows;
    for (const QString &id : ids) {
        // An id the chat list does not know still gets a row, with placeholder data under that id,
        // so the card matches the folder's stored list and the entry can still be removed.
        const model::Chat *chat = m_app ? m_app->chatList()->find(id) : nullptr;
        rows.push_back(FolderChatRow::of(chat ? *chat : placeholderChat(id), true));
    }
    return rows;
}

void MobileFolderEditorModel::rebuild()
{
    const model::Folder *f = folder();
    m_included.show(f ? idRows(f->included) : std::vector<FolderChatRow>());
    m_excluded.show(f ? idRows(f->excluded) : std::vector<FolderChatRow>());
    rebuildCandidates();
    emit folderChanged();
    // No app yet or an empty id does not count as a lost folder. The flag matters because
    // rebuild() also runs on each chat change: without it, a deleted folder would ask for the
    // close again and again.
    if (!f && m_app && !m_folderId.isEmpty() && !m_goneReported) {
        // The folder went while the page was open: the page leaves after this frame.
        m_goneReported = true;
        QMetaObject::invokeMethod(this, &MobileFolderEditorModel::closeRequested, Qt::QueuedConnection);
    }
}

void MobileFolderEditorModel::rebuildCandidates()
{
    const model::Folder *f = folder();
    // Outside the picker the candidates stay empty, so chat changes do not filter the chat list
    // for nothing. Past this point m_app is set, since folder() returns null without it.
    if (!f || !m_view.picker) {
        m_candidates.show({});
        return;
    }
    std::vector<model::Chat> chats;
    for (const model::Chat &c : m_app->chatList()->chats())
        chats.push_back(c);
    // The ticks come from the list being edited: a chat in `included` is ticked when adding chats,
    // but not when adding exclusions unless `excluded` holds it too.
    const QStringList &edited = m_view.exclusion ? f->excluded : f->included;
    std::vector<FolderChatRow> rows;
    for (const model::Chat &c : folderCandidates(chats, m_app->chatList()->archivedChatIds(), m_view.query))
        rows.push_back(FolderChatRow::of(c, edited.contains(c.id)));
    m_candidates.show(rows);
}

void MobileFolderEditorModel::editName(const QString &text)
{
    if (m_app)
        m_app->folders()->renameFolder(m_folderId, text);
}

void MobileFolderEditorModel::toggleEmojiGrid()
{
    m_emojiOpen = !m_emojiOpen;
    emit emojiOpenChanged();
}

void MobileFolderEditorModel::pickEmoji(const QString &glyph)
{
    if (m_app)
        m_app->folders()->setFolderEmoji(m_folderId, glyph);
    // Picking closes the grid; the check avoids a signal when it was closed already.
    if (m_emojiOpen) {
        m_emojiOpen = false;
        emit emojiOpenChanged();
    }
}

void MobileFolderEditorModel::openPicker(bool exclusion)
{
    // An empty result means the event leads nowhere from the current view, which then stays.
    if (const auto next
        = folderEditorStep(m_view, exclusion ? FolderEditorEvent::AddExclusions : FolderEditorEvent::AddChats))
        setView(*next);
}

void MobileFolderEditorModel::cross()
{
    if (const auto next = folderEditorStep(m_view, FolderEditorEvent::Cross))
        setView(*next);
    else
        emit closeRequested();
}

void MobileFolderEditorModel::toggleType(const QString &type)
{
    if (m_app)
        m_app->folders()->toggleFolderType(m_folderId, type);
}

void MobileFolderEditorModel::toggleCandidate(const QString &chatId)
{
    // The picker's mode selects the list to change, the same flag that chose the ticks in
    // rebuildCandidates().
    if (m_app)
        m_app->folders()->toggleFolderChat(m_folderId, chatId, m_view.exclusion);
}

void MobileFolderEditorModel::removeIncluded(const QString &chatId)
{
    if (m_app)
        m_app->folders()->setChatInFolder(m_folderId, chatId, false);
}

void MobileFolderEditorModel::removeExcluded(const QString &chatId)
{
    if (m_app)
        m_app->folders()->removeChatFromFolder(m_folderId, chatId, true);
}

void MobileFolderEditorModel::save(const QString &text)
{
    if (m_app) {
        m_app->folders()->renameFolder(m_folderId, text);
        // A blank field leaves the last name in place: nothing to confirm then.
        const model::Folder *f = folder();
        // The folder is looked up after the rename, so this compares with the name actually
        // stored: " Work " is confirmed if the folder is now called "Work", and not if it kept
        // another name.
        if (f && !text.trimmed().isEmpty() && f->name == text.trimmed())
            m_app->showToast(l10n::tr(QStringLiteral("Папка сохранена")));
    }
    emit closeRequested();
}

} // namespace mobile
