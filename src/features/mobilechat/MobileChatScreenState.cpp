/*
 * Collects the inputs that decide how much of the chat screen its chrome covers, and derives the
 * list's reserves from them. The view pushes in measurements through the setters, while refresh()
 * pulls the flags for the bars and posting from the app whenever a linked signal fires. The
 * reserves and keyboard offsets are not stored but worked out on each read through the functions
 * in MobileChatRules. One changed() signal serves every property except app, so each path compares
 * before emitting.
 */
#include "features/mobilechat/MobileChatScreenState.h"

#include "features/mobilechat/MobileChatRules.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/PostingRights.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatListModel.h"

#include <cmath>

namespace mobilechat {

MobileChatScreenState::MobileChatScreenState(QObject *parent)
    : QObject(parent)
{ }

void MobileChatScreenState::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(m_app->jumps(), &state::JumpState::searchChanged, this, &MobileChatScreenState::refresh);
        m_links << connect(m_app->tags(), &state::SavedTagsState::pinnedChanged, this, &MobileChatScreenState::refresh);
        m_links << connect(m_app->tags(), &state::SavedTagsState::tagsChanged, this, &MobileChatScreenState::refresh);
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &MobileChatScreenState::refresh);
        // Posting rights follow the chat's record and its administration state.
        m_links << connect(
            m_app->chatList()->model(), &QAbstractItemModel::dataChanged, this, &MobileChatScreenState::refresh);
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &MobileChatScreenState::refresh);
    }
    emit appChanged();
    // With a null app refresh() returns at once, so the flags keep their last values.
    refresh();
}

void MobileChatScreenState::setTopInset(double inset)
{
    if (inset == m_topInset)
        return;
    m_topInset = inset;
    emit changed();
}

void MobileChatScreenState::setBottomPadding(double padding)
{
    if (padding == m_bottomPadding)
        return;
    m_bottomPadding = padding;
    emit changed();
}

void MobileChatScreenState::setKeyboardInset(double inset)
{
    if (inset == m_keyboard)
        return;
    m_keyboard = inset;
    emit changed();
}

void MobileChatScreenState::setViewShrink(double shrink)
{
    if (shrink == m_shrink)
        return;
    m_shrink = shrink;
    emit changed();
}

double MobileChatScreenState::safeBottom() const
{
    // The last argument is 0 because this class tracks no separate keyboard inset of the view's
    // own.
    return keyboardInsets(m_keyboard, m_shrink, m_bottomPadding, 0).safeBottom;
}

double MobileChatScreenState::composerBottom() const
{
    return keyboardInsets(m_keyboard, m_shrink, m_bottomPadding, 0).composerBottom;
}

void MobileChatScreenState::setComposerHeight(double height)
{
    // Sub-pixel changes of a measured height would only move the list back and forth.
    if (std::abs(height - m_composerHeight) < 0.5)
        return;
    // The comparison is with the last stored height, not the last measured one, so small steps
    // still add up: from 50, a 50.3 is dropped but a following 50.6 is taken.
    m_composerHeight = height;
    emit changed();
}

void MobileChatScreenState::refresh()
{
    if (!m_app)
        return;
    const bool search = m_app->jumps()->inChatSearchOpen();
    const bool pinned = m_app->tags()->hasPinned();
    const bool tags = m_app->tags()->isSavedActive() && !m_app->tags()->usedSavedTags().isEmpty();
    // No open chat counts as postable, matching the initial value of m_canPost, so the bottom
    // reserve is that of a composer rather than of a read-only chat.
    const bool canPost = m_app->nav()->active().isEmpty() || m_app->posting()->canIPostHere();
    // The linked signals also fire for changes that touch none of these flags, such as an edit to
    // another chat's record; stopping here spares the view a new layout.
    if (search == m_search && pinned == m_pinned && tags == m_tags && canPost == m_canPost)
        return;
    m_search = search;
    m_pinned = pinned;
    m_tags = tags;
    m_canPost = canPost;
    emit changed();
}

double MobileChatScreenState::topReserve() const
{
    return chatTopReserve(m_topInset, m_search, m_pinned, m_tags);
}

double MobileChatScreenState::bottomReserve() const
{
    // With a padding of 24 and no measured composer this is 70 + 24 = 94; once a keyboard is up
    // safeBottom() drops to 8 and it becomes 78. The lift from composerBottom() is not included.
    return chatBottomReserve(m_canPost, m_composerHeight, safeBottom());
}

} // namespace mobilechat
