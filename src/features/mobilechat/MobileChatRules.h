#pragma once

#include "models/Chat.h"
#include "models/GuildSnapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace mobilechat {

// How the header's second line is coloured.
enum class HeaderTone { Sub, Accent, Online };

// What the narrow chat header shows, read from the open chat (or the open comment thread).
struct HeaderFacts
{
    model::Chat chat;
    bool saved = false;
    bool thread = false;
    int threadComments = 0; // the thread's messages other than its root
    QString subtitle; // the chat's header subtitle
    bool typing = false;
};

struct HeaderTexts
{
    QString title;
    QString subtitle;
    HeaderTone tone = HeaderTone::Sub;
    QString emojiStatus;
    bool verified = false;
    bool canCall = false;
    bool operator==(const HeaderTexts &) const = default;
};

HeaderTexts headerTexts(const HeaderFacts &facts);

// Unread messages of the other chats: listed chats neither archived nor muted, and guild channels neither muted
// nor voice, the open chat left out.
qint64 unreadElsewhere(const std::vector<model::Chat> &chats, const QSet<QString> &archived,
    const QList<model::GuildSnapshot> &guilds, const QString &activeId);

// One row of the chat peek's menu: the action's key and its untranslated label.
struct PeekAction
{
    QString key;
    QString label;
    bool operator==(const PeekAction &) const = default;
};

struct PeekFacts
{
    model::Chat chat;
    bool archived = false;
    bool owner = false;
};

// Whether a chat has members beyond the two of a direct chat.
bool groupLike(const model::Chat &chat);
QList<PeekAction> peekActions(const PeekFacts &facts);

// The header's shrink for a list scrolled `distance` pixels away from its newest row: from 16 to 96 pixels,
// or at once past the middle with reduced motion.
double headerShrink(double distance, bool reduceMotion);

// Swipe to reply: the row follows a leftward drag to at most 72 pixels and replies from 52 on.
struct SwipeRule
{
    static constexpr double kMax = 72;
    static constexpr double kArm = 52;
    static double offset(double current, double delta);
    static bool armed(double offset) { return -offset >= kArm; }
};

} // namespace mobilechat

namespace mobilechat {

// Room the chat screen keeps at the top for its header column: the top inset, the header row and the bars
// open under it (in-chat search, pinned message, saved tags).
double chatTopReserve(double topInset, bool searchOpen, bool pinnedShown, bool tagBarShown);
// Room kept free at the bottom of the list: the composer's measured height (70 and the safe inset before it is
// measured) where the user may post, else the safe inset and 8.
double chatBottomReserve(bool canPost, double composerHeight, double safeBottom);

// The chat screen's bottom edge with an on-screen keyboard. `keyboard` is the keyboard's height over the view,
// `shrink` how far the window has already been shortened for it, `padding` the largest bottom padding the
// system reserves, `ownKeyboard` the view's own keyboard inset in logical pixels.
struct KeyboardInsets
{
    bool resized = false; // the window already made room: the composer stays at the bottom edge
    double safeBottom = 0;
    double composerBottom = 0; // distance of the composer's bottom edge from the screen's
};
KeyboardInsets keyboardInsets(double keyboard, double shrink, double padding, double ownKeyboard);

} // namespace mobilechat
