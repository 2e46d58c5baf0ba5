#pragma once

#include "models/Participant.h"

#include <QList>
#include <QString>

#include <functional>

namespace state {

// The one pending incoming call.
struct IncomingRing
{
    QString chatId;
    QString joinChatId;
    QString mode; // "audio" or "video"
    QString callerName;
    QString callerId;
    QString avatar;
    QString initials;
};

// The small incoming-call window: shown for a ring (a previous one closed first), `shown` told whether a window
// was made; closed when the ring is cleared.
class IncomingWindowPort
{
public:
    virtual ~IncomingWindowPort() = default;
    virtual void show(const IncomingRing &ring, quint32 accent, std::function<void(bool shown)> shown) = 0;
    virtual void close() = 0;
};

// What the main window hands the call window it opens.
struct CallWindowRequest
{
    QString chatId;
    QString chatName;
    QString initials;
    QString avatar;
    QString avatarUrl;
    QString selfId; // "me" when signed out
    QString selfName;
    bool video = false;
    bool group = false;
    bool admin = false;
    quint32 accent = 0xFF7C5CFF;
    bool lobby = false;
    bool publishMic = true;
};

// The call window's report of its running call.
struct CallWindowReport
{
    QString chatId;
    qint64 sec = 0;
    bool muted = false;
    bool connected = false;
    QList<model::Participant> parts;
};

// The main window's side of the call window: opened (a previous one closed first) with the session token it
// hands over in memory, told to hang up, closed, brought forward, recoloured, and told the user's admin right in
// the call's chat when it is learnt after the window opened.
class CallWindowPort
{
public:
    virtual ~CallWindowPort() = default;
    virtual void open(const CallWindowRequest &request, const QString &token) = 0;
    virtual void end() = 0;
    virtual void close() = 0;
    virtual void focus() = 0;
    virtual void meta(quint32 argb) = 0;
    virtual void admin(const QString &chatId, bool admin) = 0;
};

// The call sounds of the main window: one looping ring at a time and the end sound.
class CallSoundPort
{
public:
    virtual ~CallSoundPort() = default;
    virtual void startOutgoingRing() = 0;
    virtual void startIncomingRing() = 0;
    virtual void stopRing() = 0;
    // Stops the ring, then plays the end sound once.
    virtual void playEnd() = 0;
};

} // namespace state
