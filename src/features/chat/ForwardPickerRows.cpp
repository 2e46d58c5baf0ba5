/*
 * Builds the forward picker's rows from the chat list and a typed query, and exposes them to the
 * view as maps. forwardPickerRows() filters and orders the chats, forwardPickerSubtitle() words
 * the second line, and ForwardPickerModel joins them to the live state. Nothing is cached: rows()
 * computes the list at each read, and rowsChanged tells the view to read again.
 */
#include "features/chat/ForwardPickerRows.h"

#include "l10n/L10n.h"
#include "state/stores/MessagePreview.h"

namespace chat {

std::vector<model::Chat> forwardPickerRows(const std::vector<model::Chat> &chats, const QString &savedChatId,
    const std::function<bool(const QString &)> &isSaved, const QString &query)
{
    const QString q = query.trimmed().toLower();
    std::vector<model::Chat> rows;
    // The saved entry is searched by its translated title, not by the chat's own name, since
    // rows() shows that title.
    if (!savedChatId.isEmpty() && (q.isEmpty() || l10n::tr(QStringLiteral("Избранное")).toLower().contains(q))) {
        const auto saved
            = std::find_if(chats.cbegin(), chats.cend(), [&](const model::Chat &c) { return isSaved(c.id); });
        if (saved != chats.cend()) {
            rows.push_back(*saved);
        } else {
            // The saved chat's id can be known before the list holds the chat; this entry lets the
            // user pick it anyway.
            model::Chat placeholder;
            placeholder.id = savedChatId;
            placeholder.name = l10n::tr(QStringLiteral("Избранное"));
            placeholder.av = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");
            placeholder.saved = true;
            rows.push_back(placeholder);
        }
    }
    // Saved chats are skipped whatever the query, so the entry above is never doubled and a match
    // on the chat's own name does not bring it back.
    for (const model::Chat &c : chats)
        if (!isSaved(c.id) && (q.isEmpty() || c.name.toLower().contains(q)))
            rows.push_back(c);
    return rows;
}

// The first that applies wins: group, bot, status, then the preview of the last message when the
// status is empty.
QString forwardPickerSubtitle(const model::Chat &chat)
{
    if (chat.group)
        return l10n::tr(QStringLiteral("группа"));
    if (chat.bot)
        return l10n::tr(QStringLiteral("бот"));
    return chat.status.isEmpty() ? state::shownPreview(chat.prev) : chat.status;
}

ForwardPickerModel::ForwardPickerModel(QObject *parent)
    : QObject(parent)
{ }

void ForwardPickerModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // The list and its model are separate senders, so both must be disconnected or the old state
    // would keep raising rowsChanged.
    if (m_app) {
        disconnect(m_app->chatList(), nullptr, this, nullptr);
        disconnect(m_app->chatList()->model(), nullptr, this, nullptr);
    }
    m_app = app;
    if (m_app) {
        // The picker lives as long as the window: its rows follow the chat list that loads and changes after it
        // was made.
        state::ChatListState *list = m_app->chatList();
        state::ChatListModel *rows = list->model();
        connect(list, &state::ChatListState::chatsLoadedChanged, this, &ForwardPickerModel::rowsChanged);
        connect(list, &state::ChatListState::listChanged, this, &ForwardPickerModel::rowsChanged);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &ForwardPickerModel::rowsChanged);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &ForwardPickerModel::rowsChanged);
        connect(rows, &QAbstractItemModel::rowsMoved, this, &ForwardPickerModel::rowsChanged);
        connect(rows, &QAbstractItemModel::modelReset, this, &ForwardPickerModel::rowsChanged);
        connect(rows, &QAbstractItemModel::dataChanged, this, &ForwardPickerModel::rowsChanged);
    }
    emit appChanged();
    emit rowsChanged();
}

void ForwardPickerModel::setQuery(const QString &text)
{
    // Spaces around the text change nothing.
    const QString q = text.trimmed();
    // With "ann" set, typing "ann " gives the same trimmed text and raises no signal.
    if (q == m_query)
        return;
    m_query = q;
    emit rowsChanged();
}

QVariantList ForwardPickerModel::rows() const
{
    QVariantList out;
    if (!m_app)
        return out;
    state::ChatListState *list = m_app->chatList();
    for (const model::Chat &c : forwardPickerRows(
             list->chats(), list->savedChatId(), [list](const QString &id) { return list->isSaved(id); }, m_query)) {
        // The placeholder carries its own saved flag, while a chat from the list may be known as
        // saved only through the list's check; either one gives the fixed title and blanks the
        // subtitle and picture address.
        const bool saved = c.saved || list->isSaved(c.id);
        out << QVariantMap{{QStringLiteral("id"), c.id},
            {QStringLiteral("name"), saved ? l10n::tr(QStringLiteral("Избранное")) : c.name},
            {QStringLiteral("subtitle"), saved ? QString() : forwardPickerSubtitle(c)},
            {QStringLiteral("avatar"), c.av}, {QStringLiteral("initials"), c.txt},
            {QStringLiteral("avatarUrl"), saved ? QString() : c.avatarUrl}, {QStringLiteral("saved"), saved}};
    }
    return out;
}

} // namespace chat
