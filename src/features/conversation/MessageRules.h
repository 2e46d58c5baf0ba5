#pragma once

#include "models/MediaKind.h"
#include "models/Message.h"
#include "state/stores/MessageListModel.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace conversation {

// What a bubble shows as the content of its message; the first matching kind wins.
enum class BubbleContent {
    System, // the centred event pill
    Call,
    Poll,
    Circle,
    CustomSticker,
    Sticker,
    Gif,
    MediaOnly,
    CaptionedAlbum,
    // The general body, by what it carries.
    Voice,
    Attach,
    MetaOnly, // no text: the meta row alone (after the photo or attachments)
    EqShare,
    Text,
};

struct ContentRule
{
    BubbleContent content = BubbleContent::Text;
    bool metaAfter = true; // the bubble puts the meta row after the content
    bool bare = false; // no painted bubble, no inner space
    bool operator==(const ContentRule &) const = default;
};

// Photos and videos only (album tiles, or the photo flag), with nothing that needs a bubble of its own: no
// forward, reply, sticker, GIF, round video, voice note or attachment card.
bool pureMedia(const model::Message &m);
// A call or poll that also carries only photos takes the frame of its media: bare without text, the album's
// narrow margin with it.
ContentRule contentRule(const model::Message &m);
// Content drawn by its own later view; until then the row shows its one-line preview.
bool placeholderContent(BubbleContent content);

struct Radii
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool operator==(const Radii &) const = default;
};
// The small corner is on the tail's side; the reduced top corner joins a bubble to the one above.
Radii bubbleRadii(bool outgoing, bool firstOfGroup);

struct Insets
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const Insets &) const = default;
};
// A captioned album, or a message with the photo flag: 5 of inner space on every side.
bool albumMargin(const model::Message &m, const ContentRule &rule);
Insets bubbleInsets(const model::Message &m, const ContentRule &rule);

double bubbleMaxWidth(double windowWidth);

using state::messageLiveSig;
using state::reactionSig;

enum class ReadMark { None, Sent, Read, Failed, Pending };
// Outgoing messages only; a local echo the service has not acknowledged is pending, in the saved messages too;
// the saved-messages chat is otherwise always read; a message the service refused is marked failed.
ReadMark readMark(const model::Message &m, bool savedChat, qint64 peerReadSeq);

// The meta row sits on the text's last line unless something is shown under the text.
bool metaOnOwnLine(const model::Message &m, bool hasPreviewUrl);

// The one translation line under a text: dots while it loads, else the shown translation with its note, else
// the failure.
struct TranslationLine
{
    enum State { None, Loading, Shown, Failed };
    State state = None;
    QString text;
    QString note; // "переведено" and the source language
    bool operator==(const TranslationLine &) const = default;
};
TranslationLine translationLine(const model::Message &m);

// The meta text: signature, time and edit mark.
QString metaText(const model::Message &m);

// What a screen reader reads for a message: who wrote it ("Вы" for one's own, left out when nobody is named),
// `preview` (its text, or the kind of what it carries, as the chat list shows it) and its meta text.
QString spokenMessage(const model::Message &m, const QString &preview);

bool showSenderName(const model::Message &m, bool isGroup, bool firstOfGroup);
bool showForwardHeader(const model::Message &m);
bool showAvatarColumn(const model::Message &m, bool isGroup);
double spaceAbove(bool channel, bool continuesGroup);
// Mentions are recognised in groups, guild chats and channels; never in one-to-one chats.
bool mentionsOn(bool isGroup, bool hasGuild, const QString &chatKind);

// "N комментари(й|я|ев)", or the invitation for zero.
QString commentsLabel(qint64 n);
// Names on the reactors card: "Вы" first when own, then the rest, without duplicates.
QStringList reactorNames(const model::Reaction &reaction);
// The entrance/removal key of a message.
QString messageKey(const model::Message &m, int index);

// The first web address of a text ("http://" or "https://" up to white space, without closing punctuation).
QString firstPreviewUrl(const QString &text);

// The preview picture only when it comes from the service itself: a path, not "//host".
QString previewImagePath(const QString &imageUrl);

} // namespace conversation
