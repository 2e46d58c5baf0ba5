#pragma once

#include <QList>
#include <QString>

namespace chat {

// What decides the rows of a chat's menu.
struct ChatMenuFacts
{
    bool archived = false;
    bool saved = false;
    bool inFolder = false;
    bool pinned = false; // the chat's pin flag
    bool muted = false;
    bool group = false;
    QString kind;
    bool callsDisabled = false;
    bool hasPeer = false;
    bool peerBlocked = false;
    bool guildChannel = false;
    bool owner = false;
    bool openWithDismissedPin = false; // the open chat, its pinned bar dismissed
};

struct ChatMenuRow
{
    QString key; // "divider" for a line
    QString label; // untranslated
    bool danger = false;
    bool operator==(const ChatMenuRow &) const = default;
};

// The rows of the chat menu in order: the archived layout, the saved-messages layout or every other chat's.
QList<ChatMenuRow> chatMenuRows(const ChatMenuFacts &facts);

// The label (untranslated) of the row that ends a group, channel or guild channel for the user: its owner
// deletes it, anyone else leaves it.
QString leaveRowLabel(bool owner, bool channel, bool guildChannel);

} // namespace chat
