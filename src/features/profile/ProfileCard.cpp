/*
 * Gathers the profile dialog's fields from the app's state into one object for QML. setApp()
 * connects the sources of those fields to refresh(), which rebuilds them together and emits a
 * single changed. refresh() takes either the own profile or the cached card of the user the dialog
 * shows, then derives the heading and the activity from the name and id it has just set. The
 * static helpers keep no state; refresh() uses them all except menuPosition().
 */
#include "features/profile/ProfileCard.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "util/Handles.h"
#include "util/Identity.h"

#include <algorithm>

namespace profile {

ProfileCard::ProfileCard(QObject *parent)
    : QObject(parent)
{ }

state::AppState *ProfileCard::app() const
{
    return m_app;
}

void ProfileCard::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (app) {
        connect(app->nav(), &state::NavigationState::peopleChanged, this, &ProfileCard::refresh);
        connect(app->nav(), &state::NavigationState::overlaysChanged, this, &ProfileCard::refresh);
        connect(app, &state::AppState::chatsRevChanged, this, &ProfileCard::refresh);
        connect(app->blocks(), &state::BlockState::blockedChanged, this, &ProfileCard::refresh);
        connect(app->ownProfile(), &state::OwnProfileState::changed, this, &ProfileCard::refresh);
        connect(app->stickers(), &state::StickerState::emojiStatusChanged, this, &ProfileCard::refresh);
        // This signal names a user, so the activity of others costs no rebuild.
        connect(app->live(), &state::LiveEventHandlers::activityChanged, this, [this](const QString &userId) {
            if (userId == m_userId)
                refresh();
        });
    }
    emit appChanged();
    refresh();
}

QPointF ProfileCard::menuPosition(double x, double y, double w, double h, int entries)
{
    constexpr double kWidth = 230;
    const double height = entries * 38 + 12;
    // Flips to the other side of the press: in a window 1000 wide, a menu from 900 would reach
    // 1130, past the limit of 992, so its left edge becomes 670.
    if (x + kWidth > w - 8)
        x -= kWidth;
    if (y + height > h - 8)
        y -= height;
    // In a window too small for both limits the top-left one wins, so the first entries stay reachable.
    x = std::max(8.0, std::min(x, w - kWidth - 8));
    y = std::max(8.0, std::min(y, h - height - 8));
    return {x, y};
}

QString ProfileCard::headingFor(bool own, const QString &name)
{
    if (own)
        return l10n::tr(QStringLiteral("Мои материалы"));
    // "Ann Lee" gives "Ann"; an empty name leaves just the prefix and the space.
    return l10n::tr(QStringLiteral("Общее с")) + u' ' + name.split(u' ').value(0);
}

QStringList ProfileCard::furtherUsernames(const QString &handle, const QStringList &usernames)
{
    QStringList out;
    for (const QString &name : util::uniqueHandles(usernames))
        if (!util::sameHandle(name, handle))
            out.append(name);
    return out;
}

std::pair<QString, QString> ProfileCard::splitTrack(const QString &music)
{
    // Only the first line feed splits, so later ones stay in the title; without one the whole text
    // is the address.
    const qsizetype at = music.indexOf(u'\n');
    if (at < 0)
        return {music, QString()};
    return {music.left(at), music.mid(at + 1)};
}

void ProfileCard::refresh()
{
    // The pointer clears itself when the app is destroyed; the fields then keep their last values.
    if (!m_app)
        return;
    state::AppState &app = *m_app;
    const auto &profileId = app.nav()->profileUserId();
    m_own = app.lookup()->viewingOwnProfile();
    // Cleared first, so that a card without some field, or no card at all, shows nothing of the
    // previous person.
    m_usernames.clear();
    m_collectible = m_verified = m_online = m_blocked = false;
    m_banner.clear();
    m_bannerUrl.clear();
    m_bio.clear();
    m_emojiStatus.clear();
    m_trackUrl.clear();
    m_trackTitle.clear();
    m_avatarUrl.clear();
    if (m_own) {
        // The own profile as the editor keeps it: the account with this device's edits over it.
        const state::OwnProfileState &ownProfile = *app.ownProfile();
        const state::OwnUser &own = ownProfile.own();
        // Empty own fields fall back: the name to the account's, the gradient and initials to
        // those derived from the name.
        m_name = own.name.isEmpty() ? app.myName() : own.name;
        const util::Identity look = util::displayFor(m_name);
        m_gradient = own.av.isEmpty() ? look.gradient : own.av;
        m_initials = own.initials.isEmpty() ? look.initials : own.initials;
        m_handle = own.user;
        m_usernames = furtherUsernames(m_handle, own.usernames);
        m_collectible = own.collectible && !m_handle.isEmpty();
        m_verified = own.verified;
        m_userId = app.myUserId();
        m_avatarUrl = ownProfile.avatarUrl();
        if (m_avatarUrl.isEmpty())
            m_avatarUrl = app.lookup()->avatarUrlFor(m_userId);
        m_banner = own.banner;
        m_bannerUrl = ownProfile.bannerUrl();
        m_bio = own.bio;
        m_emojiStatus = app.stickers()->emojiStatus();
        m_trackUrl = ownProfile.musicUrl();
        m_trackTitle = ownProfile.musicTitle();
        // The own profile counts as online at all times and has no presence line.
        m_online = true;
        m_presence.clear();
    } else {
        const QString id = profileId.value_or(QString());
        const auto &cache = app.nav()->userCache();
        const auto it = cache.constFind(id);
        if (it != cache.cend()) {
            const model::UserResult &u = *it;
            m_name = u.name;
            m_gradient = u.avatar;
            m_initials = u.initials;
            m_avatarUrl = u.avatarUrl;
            m_handle = u.username;
            m_usernames = furtherUsernames(u.username, u.usernames);
            m_collectible = u.collectible && !u.username.isEmpty();
            m_verified = u.verified;
            // The id has to be set before the chat search and the block and activity lookups
            // below, which go by it.
            m_userId = u.id.isEmpty() ? id : u.id;
            m_banner = u.banner;
            m_bannerUrl = u.bannerUrl;
            m_bio = u.bio;
            m_emojiStatus = u.emojiStatus;
            const auto [url, title] = splitTrack(u.profileMusic);
            m_trackUrl = url;
            m_trackTitle = title;
            // Online comes from a chat that has this person as its peer, so someone without such a
            // chat shows as offline.
            for (const model::Chat &c : app.chatList()->chats()) {
                if (c.peerId == m_userId && c.online) {
                    m_online = true;
                    break;
                }
            }
        } else {
            // The other branches always assign these four, so the reset above leaves them out. The
            // id is kept even without a card, so the block and activity lookups still work.
            m_name.clear();
            m_gradient.clear();
            m_initials.clear();
            m_handle.clear();
            m_userId = id;
        }
        const QString chatId = app.profile()->profileChatId();
        const model::Chat *chat = chatId.isEmpty() ? nullptr : app.chatList()->find(chatId);
        // Without a chat, or with an empty status in it, the line falls back to a vague "seen
        // recently".
        m_presence = chat && !chat->status.isEmpty() ? chat->status : l10n::tr(QStringLiteral("был(а) в сети недавно"));
        m_blocked = !m_userId.isEmpty() && app.blocks()->isBlocked(m_userId);
    }
    m_mediaHeading = headingFor(m_own, m_name);
    // Stays an empty map when there is no user id, no entry for it, or an entry without a kind.
    m_activity.clear();
    const auto &activities = app.live()->activities();
    if (const auto it = activities.constFind(m_userId);
        !m_userId.isEmpty() && it != activities.cend() && !it->kind.isEmpty()) {
        const model::Activity &a = *it;
        m_activity = QVariantMap{{QStringLiteral("kind"), a.kind}, {QStringLiteral("app"), a.app},
            {QStringLiteral("title"), a.title}, {QStringLiteral("artist"), a.artist},
            {QStringLiteral("details"), a.details}, {QStringLiteral("art"), a.art},
            {QStringLiteral("startedAt"), double(a.startedAt)}, {QStringLiteral("endsAt"), double(a.endsAt)},
            {QStringLiteral("actionUri"), a.actionUri}};
    }
    emit changed();
}

} // namespace profile
