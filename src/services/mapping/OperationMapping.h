#pragma once

// Answers of the chat, administration and guild operations mapped to records (target services_mapping).
#include "gen/Wire.h"
#include "models/AdminActionEntry.h"
#include "models/AuditEntry.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/GroupResult.h"
#include "models/GuildBan.h"
#include "models/GuildInvitePreview.h"
#include "models/InvitePreview.h"
#include "models/LinkPreview.h"
#include "models/SuggestionPost.h"
#include "models/UserResult.h"
#include "models/VoiceJoin.h"
#include "services/mapping/ServiceResults.h"

#include <QList>

#include <optional>

namespace services {

model::UserResult userFromWire(const wire::UserResult &user);
// A history or thread page; texts are not opened here.
HistoryPage pageFromWire(const wire::MessageList &list);
model::GroupResult groupResultFromWire(const wire::GroupResult &group);
model::SuggestionPost suggestionFromWire(const wire::SuggestionPost &post);
TranslationResult translationFromWire(const wire::TranslateResponse &response);
// Nothing when the preview has neither title, description nor image; an empty kind is "web".
std::optional<model::LinkPreview> linkPreviewFromWire(const wire::LinkPreview &preview);
// Nothing when no discussion group is linked.
std::optional<DiscussionInfo> discussionFromWire(const wire::DiscussionInfo &info);

model::ChatMember memberFromWire(const wire::ChatMember &member);
model::ChatAdminState adminStateFromWire(const wire::ChatAdminState &state);
model::AdminActionEntry adminActionFromWire(const wire::AdminActionPb &action);
model::InvitePreview invitePreviewFromWire(const wire::InvitePreview &preview);

model::GuildBan guildBanFromWire(const wire::GuildBan &ban);
model::AuditEntry auditEntryFromWire(const wire::AuditEntry &entry);
model::GuildInvitePreview guildInvitePreviewFromWire(const wire::GuildInvitePreview &preview);
model::VoiceJoin voiceJoinFromWire(const wire::JoinVoiceResponse &join);

// Every item of a repeated wire field mapped by `f`.
template <typename F, typename Items> auto mapAll(const Items &items, F f)
{
    QList<decltype(f(*items.begin()))> out;
    out.reserve(items.size());
    for (const auto &item : items)
        out.push_back(f(item));
    return out;
}

} // namespace services
