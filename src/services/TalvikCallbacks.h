#pragma once

#include "models/Activity.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "models/VoiceState.h"

#include <QString>

#include <functional>
#include <vector>

namespace services {

// What the server client reports to the application state, one function per event. Any may be
// left empty; the bootstrap wires every one of them.
struct TalvikCallbacks
{
    std::function<void(QString chatId, model::Message message)> onMessage;
    std::function<void(QString chatId, QString userName, QString userId, QString action)> onTyping;
    std::function<void(QString chatId, QString draft)> onDraft;
    std::function<void(QString chatId, QString postId, int count)> onComments;
    std::function<void(QString chatId, QString readerId, qint64 upToSeq, int count)> onRead;
    std::function<void(QString chatId, QString messageId)> onDelete;
    std::function<void(QString chatId, QString messageId)> onModHide;
    std::function<void(QString chatId, QString messageId, QString text)> onEdit;
    std::function<void(QString chatId, QString messageId, std::vector<model::Reaction> reactions, QString roster)>
        onReact;
    std::function<void(QString chatId, QString messageId, model::PollData poll)> onPoll;
    std::function<void(QString userId, bool online)> onPresence;
    std::function<void(QString userId, model::Activity activity)> onActivity;
    std::function<void(QString chatId, QString messageId)> onPinned;
    std::function<void(QString chatId, QString targetUserId, QString action)> onModeration;
    std::function<void()> onStaffReport;
    std::function<void()> onStaffNotice;
    std::function<void(qint64 atMs)> onStaffQueue;
    std::function<void(QString guildId, QString event)> onGuildEvent;
    std::function<void(model::VoiceState state)> onVoiceState;
    std::function<void(QString chatId, QString kind, QString mode, QString callerName, QString callerId)> onRing;
    std::function<void(QString chatId, int seconds)> onSlowmode;
    std::function<void()> onWriteBanned;
    std::function<void()> onPermanentBan;
    std::function<void()> onReconnect;
};

} // namespace services
