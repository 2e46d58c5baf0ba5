/*
 * Runs the mobile search tab by linking a text field to the app's SearchState. Typed text goes
 * through a debounce into SearchState, whose searchChanged signal comes back as resultsChanged and
 * surfaceChanged, on which the views read the rows again. The model thus holds two queries:
 * m_query is what the field shows, and the stored one decides between results and the start
 * surface. Picking a chat ends in openRequested, which leaves the actual opening to the listener.
 */
#include "features/mobile/MobileSearchModel.h"

#include "features/sidebar/SearchResultLists.h"
#include "l10n/L10n.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/SearchState.h"

#include <QSet>
#include <QVariantMap>

namespace mobile {

MobileSearchModel::MobileSearchModel(QObject *parent)
    : QObject(parent)
{ }

MobileSearchModel::~MobileSearchModel() = default;

void MobileSearchModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_links.clear();
    // The debounce goes before m_app changes, because its callback reads m_app when it fires; a
    // pending text must not reach the next app.
    m_debounce.reset();
    m_app = app;
    if (app) {
        m_debounce = std::make_unique<sidebar::SearchDebounce>(
            app->clock(), this, [this](const QString &text) { m_app->search()->setChatSearch(text); }, kDelayMs);
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &MobileSearchModel::resultsChanged);
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &MobileSearchModel::surfaceChanged);
        m_links << connect(app, &state::AppState::chatsRevChanged, this, &MobileSearchModel::surfaceChanged);
    }
    // Rows, hasQuery and the people row are read from the app, so a swap makes them stale
    // together, also when the new app is null.
    emit appChanged();
    emit resultsChanged();
    emit surfaceChanged();
}

void MobileSearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The debounce sees the text before queryChanged goes out, so listeners to that signal find
    // the edit already registered.
    if (m_debounce)
        m_debounce->edit(query);
    emit queryChanged();
}

void MobileSearchModel::clear()
{
    // Runs even when m_query is already empty, so that the debounce is reset in that case too.
    if (m_debounce)
        m_debounce->clear();
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
}

bool MobileSearchModel::hasQuery() const
{
    // Asks for the stored query, not m_query: during the 80 ms after a keystroke this still
    // answers for the previous text, in step with the rows on show.
    return m_app && !m_app->search()->sidebarQuery().trimmed().isEmpty();
}

void MobileSearchModel::setSegment(int segment)
{
    // The range matches the four entries of segments(); a 7 becomes 3 and a -1 becomes 0.
    segment = std::clamp(segment, 0, 3);
    if (segment == m_segment)
        return;
    m_segment = segment;
    emit segmentChanged();
}

QStringList MobileSearchModel::segments()
{
    return {QStringLiteral("Чаты"), QStringLiteral("Каналы"), QStringLiteral("Медиа"), QStringLiteral("Посты")};
}

QVariantList MobileSearchModel::resultRows()
{
    // The rows are kept because openResult takes an index into them. The index is valid for the
    // list this call last returned, so a view must pass positions from its latest read.
    m_rows = hasQuery() ? sidebar::resultRows(sidebar::searchListsOf(*m_app), QStringLiteral("all"))
                        : std::vector<sidebar::ResultRow>();
    return sidebar::resultRowMaps(m_rows);
}

QString MobileSearchModel::statusOf(const model::Chat &chat)
{
    // The first match wins: the chat's own status text beats the online state and is returned as
    // it is, without translation.
    if (chat.saved)
        return l10n::tr(QStringLiteral("Избранное"));
    if (!chat.status.isEmpty())
        return chat.status;
    if (!chat.group)
        return l10n::tr(chat.online ? QStringLiteral("в сети") : QStringLiteral("был(а) недавно"));
    if (chat.kind == QLatin1String("channel") || chat.kind == QLatin1String("guild_news"))
        return l10n::tr(QStringLiteral("Канал"));
    return l10n::tr(QStringLiteral("Группа"));
}

std::vector<model::Chat> MobileSearchModel::peopleOf(
    const std::vector<model::Chat> &recent, const std::vector<model::Chat> &listed)
{
    std::vector<model::Chat> out;
    QSet<QString> seen;
    const auto take = [&](const model::Chat &c) {
        // The id set drops a chat found in both lists. Recent A, group G, B and listed B, C give
        // A, B, C; once 12 are taken, the rest are skipped.
        if (int(out.size()) >= kMaxPeople || c.group || c.kind == QLatin1String("channel") || seen.contains(c.id))
            return;
        seen.insert(c.id);
        out.push_back(c);
    };
    for (const model::Chat &c : recent)
        take(c);
    for (const model::Chat &c : listed)
        take(c);
    return out;
}

namespace {

QVariantMap chatRow(const model::Chat &c)
{
    // Blank parts are skipped for firstName, so " Anna Lee" gives "Anna". The saved chat gets an
    // empty photo, and a group is never shown as online.
    return {{QStringLiteral("chatId"), c.id}, {QStringLiteral("name"), c.name}, {QStringLiteral("gradient"), c.av},
        {QStringLiteral("initials"), c.txt}, {QStringLiteral("photo"), c.saved ? QString() : c.avatarUrl},
        {QStringLiteral("saved"), c.saved}, {QStringLiteral("unread"), c.unread}, {QStringLiteral("muted"), c.mute},
        {QStringLiteral("firstName"), c.name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)},
        {QStringLiteral("status"), MobileSearchModel::statusOf(c)}, {QStringLiteral("online"), c.online && !c.group}};
}

} // namespace

QVariantList MobileSearchModel::recentRows() const
{
    QVariantList out;
    if (m_app)
        for (const model::Chat &c : m_app->search()->recentChats())
            out << chatRow(c);
    return out;
}

QVariantList MobileSearchModel::peopleRows() const
{
    QVariantList out;
    if (m_app)
        for (const model::Chat &c : peopleOf(m_app->search()->recentChats(), m_app->order()->visibleChats()))
            out << chatRow(c);
    return out;
}

void MobileSearchModel::openChat(const QString &chatId)
{
    if (!m_app || chatId.isEmpty())
        return;
    // Recorded as recent before the signal, so a listener that opens the chat finds the list up to
    // date.
    m_app->search()->pushRecent(chatId);
    emit openRequested(chatId);
}

void MobileSearchModel::openResult(int row)
{
    if (!m_app || row < 0 || row >= int(m_rows.size()))
        return;
    // A copy, because opening may lead to a new read of resultRows, which replaces m_rows and
    // would leave a reference dangling.
    const sidebar::ResultRow r = m_rows[size_t(row)];
    if (r.kind == sidebar::ResultRow::Kind::Chat) {
        openChat(r.chatId);
        return;
    }
    // A user's chat is brought forward by the state itself.
    if (const auto shown = sidebar::openLookupResult(*m_app->lookup(), r, sidebar::searchListsOf(*m_app)))
        emit openRequested(*shown);
}

void MobileSearchModel::removeRecent(const QString &chatId)
{
    if (m_app)
        m_app->search()->removeRecent(chatId);
}

void MobileSearchModel::clearRecent()
{
    if (!m_app)
        return;
    const QStringList ids = m_app->search()->recentSearchIds(); // a copy: each removal changes the list
    for (const QString &id : ids)
        m_app->search()->removeRecent(id);
}

} // namespace mobile
