/*
 * Copies generated protobuf messages field by field into the client's plain records. The functions
 * keep no state and report no errors: an unset wire field reads as its default, such as an empty
 * string, zero or false. Strings pass through text, and larger records reuse the smaller mappings,
 * as toSignInAnswer does with toAuthUser and toDeskCase with toParty. Records built in one braced
 * list depend on the member order of their type, while those filled by name do not.
 */
#include "services/account/AccountMapping.h"

#include "util/JsonText.h"

namespace services::account {

namespace {

QString text(const std::string &value)
{
    return util::textFromUtf8(value); // a leading U+FEFF is part of the text
}

// Keeps order, duplicates and empty entries, so the result has exactly as many elements as the
// wire field.
QStringList texts(const google::protobuf::RepeatedPtrField<std::string> &values)
{
    QStringList out;
    out.reserve(values.size());
    for (const auto &v : values)
        out.append(text(v));
    return out;
}

} // namespace

model::AuthUser toAuthUser(const wire::AuthUser &user)
{
    model::AuthUser out;
    out.id = text(user.id());
    out.name = text(user.name());
    out.email = text(user.email());
    // An empty avatar is replaced here, so code using an AuthUser need not handle a missing one.
    // toParty makes no such replacement.
    out.avatar = user.avatar().empty() ? kDefaultAvatar : text(user.avatar());
    out.initials = text(user.initials());
    out.totpEnabled = user.totp_enabled();
    out.isAdmin = user.is_admin();
    out.staffMask = user.staff_mask();
    out.bio = text(user.bio());
    out.username = text(user.username());
    out.avatarUrl = text(user.avatar_url());
    out.bannerUrl = text(user.banner_url());
    out.collectible = user.collectible();
    out.banner = text(user.banner());
    out.profileAccent = text(user.profile_accent());
    out.verified = user.verified();
    out.usernames = texts(user.usernames());
    // Both limits are copied as they come and not compared with the clock, so whether one still
    // applies is for the reader of the record to decide.
    out.writeUntil = user.write_until();
    out.banUntil = user.ban_until();
    return out;
}

SignInAnswer toSignInAnswer(const wire::AuthResponse &response)
{
    SignInAnswer out;
    out.token = text(response.token());
    out.totpRequired = response.totp_required();
    out.pendingToken = text(response.pending_token());
    out.emailVerificationRequired = response.email_verification_required();
    // Reading an unset submessage yields a default message, not an error. Without this check a
    // step that still waits for a code would appear to have a user, one with an empty id and the
    // default avatar.
    if (response.has_user())
        out.user = toAuthUser(response.user());
    return out;
}

// The values must follow the member order of SessionInfo. Platform, app version, IP and location
// are four strings in a row, so a swap among them would compile and show up only as wrong text.
model::SessionInfo toSession(const wire::SessionInfo &session)
{
    return model::SessionInfo{text(session.id()), text(session.device()), session.created_at(), session.current(),
        text(session.platform()), text(session.app_version()), text(session.ip()), text(session.location()),
        session.last_seen()};
}

// The first five values are all strings, so the compiler cannot catch a wrong order among them.
model::MyReport toMyReport(const wire::MyReportView &report)
{
    return model::MyReport{text(report.case_id()), text(report.kind()), text(report.category()), text(report.status()),
        text(report.reply()), report.created_at()};
}

model::StaffNoticeView toNotice(const wire::StaffNotice &notice)
{
    return model::StaffNoticeView{text(notice.case_id()), text(notice.action()), notice.until(), text(notice.rule()),
        text(notice.appeal()), text(notice.appeal_reply())};
}

// The avatar stays empty when the wire has none, so whoever shows a party needs a fallback of its
// own.
model::DeskParty toParty(const wire::StaffPerson &person)
{
    model::DeskParty out;
    out.id = text(person.id());
    out.name = text(person.name());
    out.username = text(person.username());
    out.avatarUrl = text(person.avatar_url());
    out.avatar = text(person.avatar());
    out.initials = text(person.initials());
    return out;
}

model::DeskCase toDeskCase(const wire::StaffCaseView &view)
{
    model::DeskCase out;
    out.id = text(view.id());
    out.kind = text(view.kind());
    out.targetId = text(view.target_id());
    out.chatId = text(view.chat_id());
    out.category = text(view.category());
    out.snapshot = text(view.snapshot());
    out.note = text(view.note());
    // This is the number the message states, not the length of the reporters list filled below.
    // Nothing here ties the two together, so neither should be used in place of the other.
    out.count = view.count();
    out.status = text(view.status());
    out.claimedBy = text(view.claimed_by());
    out.claimedName = text(view.claimed_name());
    out.claimedUntil = view.claimed_until();
    out.action = text(view.action());
    out.accusedId = text(view.accused_id());
    out.rule = text(view.rule());
    out.appeal = text(view.appeal());
    for (const auto &reporter : view.reporters())
        out.reporters.append(toParty(reporter));
    // An absent person reads as the default (empty) message: a party with every field empty.
    out.subject = toParty(view.subject());
    out.holder = toParty(view.holder());
    return out;
}

// The explicit int casts are there because a braced list rejects an implicit narrowing conversion.
// Both masks must fit an int, which leaves bits 0 to 30 for a non-negative value.
model::StaffGrantView toGrant(const wire::StaffGrantEntry &entry)
{
    return model::StaffGrantView{text(entry.actor_name()), text(entry.target_name()), int(entry.before_mask()),
        int(entry.after_mask()), entry.at()};
}

model::StaffActView toAct(const wire::StaffActionEntry &entry)
{
    model::StaffActView out;
    out.id = text(entry.id());
    out.actorName = text(entry.actor_name());
    out.action = text(entry.action());
    out.at = entry.at();
    out.reply = text(entry.reply());
    out.rule = text(entry.rule());
    out.snapshot = text(entry.snapshot());
    out.category = text(entry.category());
    out.kind = text(entry.kind());
    out.note = text(entry.note());
    out.appeal = text(entry.appeal());
    out.appealReply = text(entry.appeal_reply());
    out.actionUntil = entry.action_until();
    return out;
}

model::StaffContextLineView toContextLine(const wire::StaffContextLine &line)
{
    return model::StaffContextLineView{text(line.sender()), text(line.text()), line.target()};
}

// Sessions are cut down to device, platform and IP, and linked accounts to name and username. No
// ids are copied, so an entry cannot be used to look up or revoke anything.
model::StaffDossierView toDossier(const wire::StaffDossierResponse &dossier)
{
    model::StaffDossierView out;
    out.name = text(dossier.name());
    out.username = text(dossier.username());
    out.verified = dossier.verified();
    out.banned = dossier.banned();
    for (const auto &s : dossier.sessions())
        out.sessions.append(model::StaffSessionView{text(s.device()), text(s.platform()), text(s.ip())});
    for (const auto &l : dossier.linked())
        out.linked.append(model::StaffLinkedView{text(l.name()), text(l.username())});
    return out;
}

// The admin flag and the staff mask are copied independently and neither is derived from the
// other. The creation date stays the text the service sent and is not parsed.
AdminUser toAdminUser(const wire::AdminUser &user)
{
    AdminUser out;
    out.id = text(user.id());
    out.name = text(user.name());
    out.email = text(user.email());
    out.created = text(user.created());
    out.totpEnabled = user.totp_enabled();
    out.verified = user.verified();
    out.banned = user.banned();
    out.isAdmin = user.is_admin();
    out.username = text(user.username());
    out.collectible = user.collectible();
    out.usernames = texts(user.usernames());
    out.staffMask = user.staff_mask();
    return out;
}

} // namespace services::account
