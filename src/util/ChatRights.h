#pragma once

#include <QString>

namespace util {

// Administrator rights in a group.
enum class GroupAdminRight : int {
    ChangeInfo = 1,
    DeleteMessages = 2,
    BanMembers = 4,
    PinMessages = 8,
    InviteMembers = 16,
    AppointAdmins = 32,
};

// Administrator rights in a channel.
enum class ChannelAdminRight : int {
    ChangeInfo = 1,
    DeleteMessages = 2,
    AddSubscribers = 16,
    AppointAdmins = 32,
    PublishPosts = 64,
    EditOthersPosts = 128,
};

// Member permissions in a group.
enum class MemberPermission : int {
    WriteMessages = 1,
    SendMedia = 2,
    StickersAndGifs = 4,
    Polls = 8,
    Links = 16,
    AddMembers = 32,
    PinMessages = 64,
    ChangeInfo = 128,
};

// Rights of a newly appointed administrator: 211 in a "channel", 31 elsewhere; never "appoint administrators".
int defaultAdminRights(const QString &kind);

} // namespace util
