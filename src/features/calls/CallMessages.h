#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The texts the call window, the incoming-call window and the main window send each other (window arguments
// and channel messages): another process's words, read without trusting them.
namespace calls {

// One participant of a call window's report.
struct CallPartInfo
{
    QString id;
    QString name;
    bool mic = true;
    bool speaking = false;

    bool operator==(const CallPartInfo &) const = default;
};

// What the call window reports about its running call (each second and after a microphone toggle).
struct CallSnapshot
{
    QString chatId;
    qint64 sec = 0;
    bool muted = false;
    bool connected = false;
    QList<CallPartInfo> parts;

    bool operator==(const CallSnapshot &) const = default;

    QString encode() const;
    // None for an empty text, a text that is no JSON object, or a value of the wrong type.
    static std::optional<CallSnapshot> decode(const QString &text);
};

// The call window's argument string, as the main window writes it and the call window reads it.
struct CallWinArgs
{
    QString chatId;
    QString chatName;
    QString initials;
    QString avatar;
    QString avatarUrl; // empty: none
    QString selfId = QStringLiteral("me");
    QString selfName;
    bool video = false;
    bool group = false;
    bool admin = false;
    std::optional<quint32> accent; // none: the brand colour stays
    bool lobby = false;
    bool publishMic = true;

    QString encode() const;
    // Missing keys take the reading defaults; a text that is no JSON object reads as all defaults.
    static CallWinArgs decode(const QString &text);
    // The lobby shows only for a group call that asks for it.
    bool showLobby() const { return lobby && group; }
};

// The "ended" message of the call window: the chat, the call's length in seconds and why it ended.
struct CallEnded
{
    QString chatId;
    qint64 sec = 0;
    QString reason;
    static CallEnded decode(const QString &text);
};

// The main window's "meta" message to the call window: what changed of the chat (each part when given).
struct CallMeta
{
    std::optional<QString> name;
    std::optional<QString> avatarUrl; // never empty
    std::optional<quint32> accent;
    QString chatId; // the chat the admin right belongs to
    std::optional<bool> admin;
    // None when the text is no JSON object (an empty text is an empty object).
    static std::optional<CallMeta> decode(const QString &text);
};

// One text key of a message argument; empty when the argument or the key is not as expected.
QString callArgText(const QString &argument, const char *key);

// The ring an incoming window shows.
struct IncomingRingInfo
{
    QString chatId;
    QString joinChatId; // empty: chatId
    QString mode; // "audio" or "video"
    QString callerName;
    QString callerId;
    QString avatar;
    QString initials;
};

// (chat id to use, kind): "invite:" followed by a chat id names that chat and the kind "invite"; anything
// else (the bare "invite:" too) keeps the signalled chat and kind.
std::pair<QString, QString> parseRemoteCallKind(const QString &kind, const QString &chatId);

// The avatar's letters: the initials, else the caller name's first character in upper case, else "?".
QString incomingInitials(const QString &initials, const QString &callerName);

// The incoming window's argument string, keys in order.
QString encodeIncomingArgs(const IncomingRingInfo &ring, quint32 accent);

// What the incoming window reads of its arguments.
struct IncomingArgs
{
    QString chatId;
    QString mode;
    QString callerName;
    QString initials;
    quint32 accent = 0xFF7C5CFF;
    bool isVideo() const { return mode == QLatin1String("video"); }
    static IncomingArgs decode(const QString &text);
};

// A reply on "talvik_incoming": {"chatId": text, "video": flag or null}.
QString encodeIncomingReply(const QString &chatId, std::optional<bool> video);
// A reply that is no JSON object (or whose "chatId" is no text) is the chat id itself, without video.
std::pair<QString, std::optional<bool>> decodeIncomingReply(const QString &text);

} // namespace calls
