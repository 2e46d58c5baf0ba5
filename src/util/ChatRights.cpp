/*
 * Builds a new administrator's rights mask from enum bits; bit 16 means adding subscribers in a
 * channel but inviting members in a group.
 */
#include "util/ChatRights.h"

namespace util {

int defaultAdminRights(const QString &kind)
{
    // An exact, case-sensitive match; any other kind gets the group mask.
    if (kind == u"channel") {
        return int(ChannelAdminRight::ChangeInfo) | int(ChannelAdminRight::DeleteMessages)
            | int(ChannelAdminRight::AddSubscribers) | int(ChannelAdminRight::PublishPosts)
            | int(ChannelAdminRight::EditOthersPosts);
    }
    return int(GroupAdminRight::ChangeInfo) | int(GroupAdminRight::DeleteMessages) | int(GroupAdminRight::BanMembers)
        | int(GroupAdminRight::PinMessages) | int(GroupAdminRight::InviteMembers);
}

} // namespace util
