#pragma once

#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/InviteLink.h"

#include <QString>

#include <optional>
#include <vector>

namespace state::admin {

// One row of a rights or permissions list: its bit and its (untranslated) title.
struct BitRow
{
    qint64 bit = 0;
    QString title;
};

// The admin rights rows of a chat's kind in their order; the row of bit 32 only for the owner.
std::vector<BitRow> rightsRows(const QString &kind, const QString &myRole);
// The eight member permission rows in their order.
std::vector<BitRow> permissionRows();
// Sets or clears one bit; every other bit keeps its value.
qint64 toggleBit(qint64 mask, qint64 bit, bool on);
// The rights a new admin starts from: 211 in a channel, else 31.
qint64 defaultAdminRights(const QString &kind);
// What the admin rights page starts from for this member (none: not in the loaded list).
qint64 startingRights(const QString &kind, const std::optional<model::ChatMember> &member);
// The end of a restriction for a duration segment, Unix ms: 1, 7 or 30 days from now; 0 (no end) else.
qint64 durationUntilForIndex(int index, qint64 nowMs);
// The mask a permissions page starts from: the loaded defaults as they are (0 stays 0); none while the
// admin state has not loaded, so that nothing is saved before the real values.
std::optional<qint64> startingPermissions(const model::ChatAdminState *admin);
// Whether the members page offers the "⋯" actions for this member: only to who manages the chat, never
// for oneself or the owner (by role or by the chat's owner id).
bool memberMenuShown(bool canManage, const model::ChatMember &member, const QString &ownerId, const QString &myId);

// An invite link's card.
struct InviteCard
{
    QString usage; // "3/10" with a limit, else "5 вступлений"
    QString state; // "" while usable, "Отозвана" or "Недействительна"
    QString expiry; // "до dd.MM HH:mm", or "" without an end
    bool copyable = false; // only a usable link is copied
    QString webLink; // the full address copied
};
InviteCard inviteCard(const model::InviteLink &link, qint64 nowMs);

// The verb phrase of a recent action's code (untranslated); an unknown code is shown as it is.
QString actionVerb(const QString &code);
// The age of a recent action: "" for no time, "только что", "N мин", "N ч" or "N дн" (units untranslated).
struct Age
{
    qint64 count = 0;
    QString unit; // "" with no time; "только что" without a count
};
Age actionAge(qint64 atMs, qint64 nowMs);

// The chat settings page's choices and where a loaded value stands among them (-1: not one of them, kept as
// it is when saved).
const std::vector<int> &slowModeChoices(); // seconds: 0, 10, 30, 60, 300
const std::vector<int> &autoDeleteChoices(); // days: 0, 1, 7, 31
int choiceIndex(const std::vector<int> &choices, int value);

} // namespace state::admin
