// Reports, notices, appeals and the staff desk. Every staff call is checked here against the caller's
// mask: what the app shows to staff is for display only.
#include "localservice/AuthServiceImpl.h"

#include "localservice/Limits.h"
#include "localservice/LocalService.h"
#include "localservice/RequestLog.h"
#include "localservice/Views.h"

#include <algorithm>

namespace localservice {

namespace {

// How long a claim lasts: 30 minutes, or 1,800,000 ms.
constexpr std::int64_t kClaimMs = 30LL * 60 * 1000;
// The longest term a measure may have. 366 days is 31,622,400,000 ms, which does not fit in 32
// bits, so the LL suffix is needed to keep the multiplication from overflowing int.
constexpr std::int64_t kMaxTermMs = 366LL * 86400 * 1000;
// The sum of all Cap bits, 1 + 2 + 4 and so on up to 512. A new capability has to raise it, and
// SetStaffMask repeats the number in its error text.
constexpr std::int64_t kAllCaps = 1023;
constexpr int kDefaultLimit = 500;
constexpr int kMaxLimit = 10000;

// Each value is a single bit, so capabilities combine by OR: a mask of 3 grants kQueue and
// kContext. The numbers are kept in account masks and in the grant history, so renumbering them
// would change what existing masks allow.
enum Cap : std::int64_t {
    kQueue = 1,
    kContext = 2,
    kHide = 4,
    kWarn = 8,
    kRestrict = 16,
    kBan = 32,
    kChats = 64,
    kJournal = 128,
    kMark = 256,
    kDossier = 512,
};

grpc::Status notAllowed()
{
    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not allowed for your staff access");
}

grpc::Status caseNotFound()
{
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "case not found");
}

// The caller's staff standing; `bits` are allowed when any of them is in the mask.
struct Standing
{
    // The defaults grant nothing, which is what a caller without an account ends up with.
    bool admin = false;
    std::int64_t mask = 0;

    // One shared bit is enough. With mask 17 (kQueue and kRestrict), may(kRestrict | kBan)
    // computes 17 & 48 = 16 and passes. An admin passes whatever the bits are, even 0, so an
    // unknown action must be turned down before it gets here.
    bool may(std::int64_t bits) const { return admin || (mask & bits) != 0; }
    // Seniors may decide a case without claiming it, see mayWork. The three bits add up to 176, so
    // mask 9 (kQueue and kWarn) is not senior while mask 17 is.
    bool senior() const { return admin || (mask & (kRestrict | kBan | kJournal)) != 0; }
};

// Looks the account up on each call instead of remembering the result, so a changed mask counts
// from the caller's next request.
Standing standingOf(State &state, const Caller &caller)
{
    const Account *account = state.account(caller.userId);
    return account ? Standing{account->staffAdmin, account->staffMask} : Standing{};
}

// Turns the requested page size into a usable one: 0 or a negative number gives 500, 50 stays 50,
// and 20000 is cut to 10000.
int limitOf(std::int32_t asked)
{
    return asked <= 0 ? kDefaultLimit : std::min<int>(asked, kMaxLimit);
}

// Claims lapse by time alone; nothing clears claimedBy when one runs out. Code that needs to know
// whether a case is held must therefore ask here and not just test claimedBy. The end is
// exclusive: a claim until 5000 no longer holds at 5000.
bool claimedNow(const StaffCase &c, std::int64_t now)
{
    return !c.claimedBy.empty() && now < c.claimedUntil && c.status != "closed";
}

// Tells measures aimed at a person from those aimed at a chat. It decides what ListMyNotices
// returns, what can be appealed and who is sent "staff_notice", so adding an action here opens all
// three. An undecided case has an empty action and does not match.
bool isMeasureNotice(const std::string &action)
{
    return action == "warn" || action == "restrict" || action == "ban" || action == "hide";
}

// If the account no longer exists the result carries the id alone, so old cases can still be
// shown.
talvik::StaffPerson personOf(State &state, const std::string &userId)
{
    talvik::StaffPerson out;
    out.set_id(userId);
    if (const Account *a = state.account(userId)) {
        out.set_name(a->name);
        out.set_username(a->username);
        out.set_avatar_url(a->avatarUrl);
        out.set_avatar(a->avatar);
        out.set_initials(a->initials);
    }
    return out;
}

std::string nameOf(State &state, const std::string &userId)
{
    const Account *a = state.account(userId);
    return a ? a->name : std::string();
}

// Builds the full staff view, including the reporters' identities and the note, so it must only go
// into responses to staff. The claim fields are copied even after the claim has run out; a reader
// has to compare claimed_until with the current time.
talvik::StaffCaseView caseView(State &state, const StaffCase &c)
{
    talvik::StaffCaseView out;
    out.set_id(c.id);
    out.set_kind(c.kind);
    out.set_target_id(c.targetId);
    out.set_chat_id(c.chatId);
    out.set_category(c.category);
    out.set_snapshot(c.snapshot);
    out.set_note(c.note);
    // Counts people, not reports, because FileReport adds each reporter to a case once.
    out.set_count(std::int32_t(c.reporterIds.size()));
    out.set_status(c.status);
    out.set_claimed_by(c.claimedBy);
    out.set_claimed_name(nameOf(state, c.claimedBy));
    out.set_claimed_until(c.claimedUntil);
    out.set_resolution(c.resolution);
    out.set_reply(c.reply);
    out.set_created_at(c.createdAt);
    out.set_updated_at(c.updatedAt);
    out.set_action(c.action);
    out.set_accused_id(c.accusedId);
    out.set_action_until(c.actionUntil);
    out.set_rule(c.rule);
    out.set_appeal(c.appeal);
    out.set_appeal_reply(c.appealReply);
    for (const auto &id : c.reporterIds)
        *out.add_reporters() = personOf(state, id);
    // Calling mutable_subject() would mark the field as present even if nothing were set in it, so
    // subject and holder are touched only when there is an id to show.
    if (!c.accusedId.empty())
        *out.mutable_subject() = personOf(state, c.accusedId);
    if (!c.claimedBy.empty())
        *out.mutable_holder() = personOf(state, c.claimedBy);
    return out;
}

// The view for the person a measure was taken against. It leaves out the reporters, their note,
// the snapshot and the staff member who acted; keep it that way when adding fields.
talvik::StaffNotice noticeOf(const StaffCase &c)
{
    talvik::StaffNotice out;
    out.set_case_id(c.id);
    out.set_action(c.action);
    out.set_until(c.actionUntil);
    out.set_rule(c.rule);
    out.set_appeal(c.appeal);
    out.set_appeal_reply(c.appealReply);
    out.set_at(c.actionAt);
    return out;
}

// An envelope with just its type set. The "staff_report" and "staff_notice" events are sent in
// this form and tell the receiver that something changed, not what.
talvik::Envelope event(const char *type)
{
    talvik::Envelope e;
    e.set_type(type);
    return e;
}

// "staff_queue" to everyone who works the queue, with the earliest running claim's end.
void queueChanged(LocalService &service, State &state, std::vector<Hub::Delivery> *out)
{
    // Reads the claims as they stand now, so callers change the case first and call this
    // afterwards.
    const std::int64_t now = Store::nowMs();
    // Zero stands for "none found yet", which is why the comparison below tests for it. Claims
    // ending at 5000 and 3000 yield 3000.
    std::int64_t earliest = 0;
    for (const auto &c : state.cases) {
        if (claimedNow(c, now) && (earliest == 0 || c.claimedUntil < earliest))
            earliest = c.claimedUntil;
    }
    talvik::Envelope e = event("staff_queue");
    // The time travels in read_seq, in milliseconds, and is 0 when no claim is running.
    e.set_read_seq(earliest);
    // The same condition as Standing::may(kQueue), so the event reaches exactly those whom
    // ListStaffCases would let in, the caller included if they qualify.
    for (const auto &a : state.accounts) {
        if (a.staffAdmin || (a.staffMask & kQueue) != 0)
            out->push_back({a.id, e, {}});
    }
    (void)service;
}

void reportersChanged(const StaffCase &c, std::vector<Hub::Delivery> *out)
{
    for (const auto &id : c.reporterIds)
        out->push_back({id, event("staff_report"), {}});
}

// Copies the case's reply, rule, appeal and term as they are at this moment, so it must run after
// the handler has updated them. Later changes to the case leave the entry as it was, which lets
// the journal show each step separately.
void journal(State &state, const Caller &caller, const StaffCase &c, const std::string &action)
{
    StaffAct act;
    act.id = state.newId("act");
    act.actorId = caller.userId;
    act.caseId = c.id;
    act.action = action;
    // Prefers the person concerned; a case with nobody accused falls back to the id that was
    // reported.
    act.targetId = c.accusedId.empty() ? c.targetId : c.accusedId;
    act.at = Store::nowMs();
    act.reply = c.reply;
    act.rule = c.rule;
    act.appeal = c.appeal;
    act.appealReply = c.appealReply;
    act.actionUntil = c.actionUntil;
    state.staffActs.push_back(std::move(act));
}

// May the caller work this open case: a senior always, anyone else only while holding its claim.
grpc::Status mayWork(const StaffCase &c, const Caller &caller, const Standing &standing)
{
    // Comes before the senior check so that a decided case cannot be decided twice, whoever asks.
    // A case under appeal is stopped here as well, because its status is no longer "open".
    if (c.status != "open" || !c.action.empty())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the case is decided already");
    // A senior may go ahead even while another moderator's claim is running.
    if (standing.senior())
        return grpc::Status::OK;
    const std::int64_t now = Store::nowMs();
    if (claimedNow(c, now) && c.claimedBy == caller.userId)
        return grpc::Status::OK;
    // Reached when the running claim is someone else's. Without a running claim, including when
    // the caller's own has lapsed, the answer below asks them to take the case.
    if (claimedNow(c, now))
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the case is taken by another moderator");
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "take the case first");
}

// The capability a measure needs, 0 for an unknown one.
std::int64_t capOf(const std::string &action)
{
    // Serves two purposes in ApplyStaffAction: 0 rejects an unknown action during field checks,
    // and the bit is then tested against the caller's mask. A new measure has to be added here or
    // it is refused.
    if (action == "hide")
        return kHide;
    if (action == "warn")
        return kWarn;
    if (action == "restrict")
        return kRestrict;
    if (action == "ban")
        return kBan;
    // The three chat measures share one capability, and ApplyStaffAction uses that to recognise
    // them when it checks that the case names a chat.
    if (action == "unlist" || action == "close_chat" || action == "delete_chat")
        return kChats;
    return 0;
}

} // namespace

AuthServiceImpl::Reactor *AuthServiceImpl::FileReport(
    Context *ctx, const talvik::FileReportRequest *req, talvik::FileReportResponse *resp)
{
    // The first lambda sees only the request and checks its shape; the second gets the caller and
    // the State and does the work. The other handlers with two lambdas are split the same way.
    return answerAs(
        m_service, ctx, "AuthService/FileReport",
        [&] {
            if (req->kind() != "message" && req->kind() != "chat" && req->kind() != "user")
                return invalid("kind must be \"message\", \"chat\" or \"user\"");
            if (auto s = checkField("target_id", req->target_id(), limits::kId); !s.ok())
                return s;
            // chat_id is mandatory only for a message report, because the message is looked up
            // inside that chat. For the other kinds it may stay empty.
            if (auto s = checkField("chat_id", req->chat_id(), limits::kId, req->kind() == "message"); !s.ok())
                return s;
            if (auto s = checkField("category", req->category(), 64); !s.ok())
                return s;
            if (auto s = checkField("snapshot", req->snapshot(), limits::kText, false); !s.ok())
                return s;
            return checkField("note", req->note(), limits::kText, false);
        },
        [&](const Caller &caller, State &state) {
            // Who the report is against; a message or chat the reporter cannot see is not found.
            std::string accused;
            // A copy, because an empty snapshot is filled from the stored message below.
            std::string snapshot = req->snapshot();
            if (req->kind() == "user") {
                if (!state.account(req->target_id()))
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
                accused = req->target_id();
            } else {
                const std::string chatId = req->kind() == "chat" ? req->target_id() : req->chat_id();
                StoredChat *chat = state.chat(chatId);
                // An unknown chat and one the caller does not belong to get the same answer, so
                // the reply does not reveal that a chat exists.
                if (!chat || !chat->member(caller.userId))
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "chat not found");
                if (req->kind() == "message") {
                    const StoredMessage *message = chat->message(req->target_id());
                    if (!message)
                        return grpc::Status(grpc::StatusCode::NOT_FOUND, "message not found");
                    accused = message->senderId;
                    // Text sent by the reporter takes precedence; the stored text is used only if
                    // none was sent. Either way the case keeps its own copy, independent of later
                    // changes to the message.
                    if (snapshot.empty())
                        snapshot = message->text;
                } else {
                    // A chat report is held against the chat's owner.
                    accused = chat->ownerId;
                }
            }
            // Worked out again here because user reports skip the branch above. For those it is
            // whatever chat_id the request had, and it is part of the key that decides which
            // reports are merged.
            const std::string chatId = req->kind() == "chat" ? req->target_id() : req->chat_id();
            const std::int64_t now = Store::nowMs();
            std::vector<Hub::Delivery> deliveries;
            // Reports of one target wait in one open case.
            const auto open = std::find_if(state.cases.begin(), state.cases.end(), [&](const StaffCase &c) {
                // Kind, target and chat must all match. If two members report the same message,
                // the second gets merged = true and the case counts two reporters. Once that case
                // is decided it no longer matches, and the next report opens a new one.
                return c.status == "open" && c.action.empty() && c.kind == req->kind() && c.targetId == req->target_id()
                    && c.chatId == chatId;
            });
            if (open != state.cases.end()) {
                // Reporting the same thing again does not add the caller twice, though it still
                // moves updatedAt. The case keeps the category, snapshot and note of its first
                // report.
                if (std::find(open->reporterIds.begin(), open->reporterIds.end(), caller.userId)
                    == open->reporterIds.end())
                    open->reporterIds.push_back(caller.userId);
                open->updatedAt = now;
                resp->set_case_id(open->id);
                resp->set_merged(true);
            } else {
                StaffCase c;
                c.id = state.newId("case");
                c.kind = req->kind();
                c.targetId = req->target_id();
                c.chatId = chatId;
                c.category = req->category();
                c.snapshot = snapshot;
                c.note = req->note();
                c.reporterIds = {caller.userId};
                c.accusedId = accused;
                c.createdAt = now;
                c.updatedAt = now;
                // The id is read before the case is moved into the list, since c must not be
                // relied on after that.
                resp->set_case_id(c.id);
                resp->set_merged(false);
                // Appending keeps the list in order of creation. listCases relies on that for
                // oldest first, and the reverse loops in ListMyReports and ListMyNotices for
                // newest first.
                state.cases.push_back(std::move(c));
            }
            // The console line lets a developer follow reports without a staff account.
            printLine("report " + resp->case_id() + ": " + req->kind() + " " + req->target_id() + " (" + req->category()
                + ")");
            queueChanged(m_service, state, &deliveries);
            m_service.publishLocked(std::move(deliveries));
            // Each handler in this namespace that edits State calls changed() once its edits are
            // done, while those that only read do not. A new handler that writes has to do the
            // same.
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListMyReports(
    Context *ctx, const talvik::ListMyReportsRequest *, talvik::ListMyReportsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListMyReports", [&](const Caller &caller, State &state) {
        // Walks backwards so that the newest report comes first.
        for (auto it = state.cases.rbegin(); it != state.cases.rend(); ++it) {
            if (std::find(it->reporterIds.begin(), it->reporterIds.end(), caller.userId) == it->reporterIds.end())
                continue;
            auto *r = resp->add_reports();
            r->set_case_id(it->id);
            r->set_kind(it->kind);
            r->set_category(it->category);
            // Reporters see the outcome instead of the internal status: "open" until a decision,
            // then "clear" or "action". An appeal changes status but not resolution, so it does
            // not show here.
            r->set_status(it->resolution.empty() ? "open" : it->resolution);
            r->set_reply(it->reply);
            r->set_created_at(it->createdAt);
        }
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListMyNotices(
    Context *ctx, const talvik::ListMyNoticesRequest *, talvik::ListMyNoticesResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListMyNotices", [&](const Caller &caller, State &state) {
        for (auto it = state.cases.rbegin(); it != state.cases.rend(); ++it) {
            // A case that is still undecided has no action and is skipped, so this list does not
            // tell anyone that a report against them is pending.
            if (it->accusedId == caller.userId && isMeasureNotice(it->action))
                *resp->add_notices() = noticeOf(*it);
        }
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::AppealStaffCase(
    Context *ctx, const talvik::AppealStaffCaseRequest *req, talvik::AppealStaffCaseResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/AppealStaffCase",
        [&] {
            if (auto s = checkField("case_id", req->case_id(), limits::kId); !s.ok())
                return s;
            return checkField("text", req->text(), limits::kText);
        },
        [&](const Caller &caller, State &state) {
            // A missing case, someone else's case and a case without an appealable measure all get
            // "case not found", so the caller learns nothing about cases that are not theirs.
            StaffCase *c = state.staffCase(req->case_id());
            // Only the person the measure was taken against appeals, once.
            if (!c || c->accusedId != caller.userId || !isMeasureNotice(c->action))
                return caseNotFound();
            // The appeal text stays on the case after staff have replied, so testing it limits
            // each case to a single appeal, even once the status is "closed" again.
            if (c->lifted || c->status == "appeal" || !c->appeal.empty())
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the measure was appealed already");
            c->appeal = req->text();
            // Moves the case into the list that ListStaffAppeals reads. mayWork refuses this
            // status, so ReplyStaffAppeal is the call that takes it further.
            c->status = "appeal";
            c->updatedAt = Store::nowMs();
            *resp->mutable_notice() = noticeOf(*c);
            std::vector<Hub::Delivery> deliveries;
            queueChanged(m_service, state, &deliveries);
            deliveries.push_back({caller.userId, event("staff_notice"), {}});
            m_service.publishLocked(std::move(deliveries));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListUsers(
    Context *ctx, const talvik::ListUsersRequest *req, talvik::UsersResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/ListUsers", [&] { return checkField("query", req->query(), 200, false); },
        [&](const Caller &caller, State &state) {
            // Needs the admin flag itself; even a full mask of 1023 is not enough. The two calls
            // that deal with staff masks below have the same rule.
            if (!standingOf(state, caller).admin)
                return notAllowed();
            const auto lowered = [](std::string s) {
                // Takes unsigned char because std::tolower is undefined for negative values, which
                // bytes above 127 become where char is signed. Folding works byte by byte, so
                // multi-byte UTF-8 letters are not matched across case.
                std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
                return s;
            };
            const std::string query = lowered(req->query());
            int total = 0;
            for (const auto &a : state.accounts) {
                // An empty query matches everyone; otherwise a substring of the name, e-mail or
                // username is enough.
                if (!query.empty() && lowered(a.name).find(query) == std::string::npos
                    && lowered(a.email).find(query) == std::string::npos
                    && lowered(a.username).find(query) == std::string::npos)
                    continue;
                // Counted before the cap of 200 rows, and the loop runs on after the cap is
                // reached. With 350 matches the response has 200 users and a total of 350.
                ++total;
                if (resp->users_size() >= 200)
                    continue;
                auto *u = resp->add_users();
                u->set_id(a.id);
                u->set_name(a.name);
                u->set_email(a.email);
                u->set_created(std::to_string(a.createdAt));
                // Only reports whether a secret is set; the secret itself is not sent.
                u->set_totp_enabled(!a.totpSecret.empty());
                u->set_verified(a.verifiedMark);
                u->set_banned(a.bannedForever);
                u->set_is_admin(a.staffAdmin);
                u->set_username(a.username);
                if (!a.username.empty())
                    u->add_usernames(a.username);
                u->set_staff_mask(a.staffMask);
            }
            resp->set_total(total);
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::SetStaffMask(
    Context *ctx, const talvik::SetStaffMaskRequest *req, talvik::SetStaffMaskResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/SetStaffMask",
        [&] {
            if (req->mask() < 0 || req->mask() > kAllCaps)
                return invalid("mask must be 0 to 1023");
            return checkField("user_id", req->user_id(), limits::kId);
        },
        [&](const Caller &caller, State &state) {
            if (!standingOf(state, caller).admin)
                return notAllowed();
            Account *target = state.account(req->user_id());
            if (!target)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            // Setting the mask it already has leaves no grant entry and no store change, so the
            // history lists real changes only. The response is filled in either way.
            if (target->staffMask != req->mask()) {
                StaffGrant grant;
                grant.id = state.newId("grant");
                grant.actorId = caller.userId;
                grant.targetId = target->id;
                // Has to be read before staffMask is overwritten below, or before and after would
                // be equal.
                grant.before = target->staffMask;
                grant.after = req->mask();
                grant.at = Store::nowMs();
                state.staffGrants.push_back(grant);
                target->staffMask = req->mask();
                m_service.store().changed();
            }
            auto *u = resp->mutable_user();
            u->set_id(target->id);
            u->set_name(target->name);
            u->set_email(target->email);
            u->set_username(target->username);
            u->set_is_admin(target->staffAdmin);
            u->set_staff_mask(target->staffMask);
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListStaffGrants(
    Context *ctx, const talvik::ListStaffGrantsRequest *req, talvik::ListStaffGrantsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListStaffGrants", [&](const Caller &caller, State &state) {
        if (!standingOf(state, caller).admin)
            return notAllowed();
        const int limit = limitOf(req->limit());
        // Newest first, so a limit drops the oldest grants.
        for (auto it = state.staffGrants.rbegin(); it != state.staffGrants.rend() && resp->grants_size() < limit;
             ++it) {
            auto *g = resp->add_grants();
            g->set_id(it->id);
            g->set_actor_id(it->actorId);
            // Names are looked up at the time of the call, so an old grant shows the person's
            // current name, or an empty one if the account is gone.
            g->set_actor_name(nameOf(state, it->actorId));
            g->set_target_id(it->targetId);
            g->set_target_name(nameOf(state, it->targetId));
            g->set_before_mask(it->before);
            g->set_after_mask(it->after);
            g->set_at(it->at);
        }
        return grpc::Status::OK;
    });
}

namespace {

// The cases in `status`, oldest first, at most `limit`.
template <typename Response> void listCases(State &state, const std::string &status, int limit, Response *resp)
{
    // A template because the open-case and appeal responses are different types that both offer
    // add_cases(). The limit counts matches, not cases examined: with open cases A, B and C and a
    // limit of 2, the result is A and B, and C waits until one of them leaves the list.
    for (const auto &c : state.cases) {
        if (resp->cases_size() >= limit)
            break;
        if (c.status == status)
            *resp->add_cases() = caseView(state, c);
    }
}

} // namespace

AuthServiceImpl::Reactor *AuthServiceImpl::ListStaffCases(
    Context *ctx, const talvik::ListStaffCasesRequest *req, talvik::ListStaffCasesResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListStaffCases", [&](const Caller &caller, State &state) {
        if (!standingOf(state, caller).may(kQueue))
            return notAllowed();
        // Claimed cases are listed too, with their holder, since claiming does not change the
        // status.
        listCases(state, "open", limitOf(req->limit()), resp);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ClaimStaffCase(
    Context *ctx, const talvik::ClaimStaffCaseRequest *req, talvik::ClaimStaffCaseResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/ClaimStaffCase",
        [&] { return checkField("case_id", req->case_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            if (!standingOf(state, caller).may(kQueue))
                return notAllowed();
            StaffCase *c = state.staffCase(req->case_id());
            if (!c)
                return caseNotFound();
            const std::int64_t now = Store::nowMs();
            // The same test for a decided case as in mayWork; keep the two in step.
            if (c->status != "open" || !c->action.empty())
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the case is decided already");
            // The holder may claim again, which restarts the 30 minutes. A claim that has run out
            // can be taken by anyone with kQueue. There is no exception for seniors here: they can
            // decide the case but not take over a running claim.
            if (claimedNow(*c, now) && c->claimedBy != caller.userId)
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the case is taken by another moderator");
            c->claimedBy = caller.userId;
            c->claimedUntil = now + kClaimMs;
            c->updatedAt = now;
            journal(state, caller, *c, "claim");
            *resp->mutable_staff_case() = caseView(state, *c);
            std::vector<Hub::Delivery> deliveries;
            queueChanged(m_service, state, &deliveries);
            m_service.publishLocked(std::move(deliveries));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::CloseStaffCase(
    Context *ctx, const talvik::CloseStaffCaseRequest *req, talvik::CloseStaffCaseResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/CloseStaffCase",
        [&] {
            if (auto s = checkField("case_id", req->case_id(), limits::kId); !s.ok())
                return s;
            return checkField("reply", req->reply(), limits::kText, false);
        },
        [&](const Caller &caller, State &state) {
            // Kept in a variable because mayWork needs it again after the queue check.
            const Standing standing = standingOf(state, caller);
            if (!standing.may(kQueue))
                return notAllowed();
            StaffCase *c = state.staffCase(req->case_id());
            if (!c)
                return caseNotFound();
            if (auto s = mayWork(*c, caller, standing); !s.ok())
                return s;
            c->status = "closed";
            // Leaves action empty, so the accused gets no notice and has nothing to appeal.
            // "clear" is what the reporters will see as the status.
            c->resolution = "clear";
            c->reply = req->reply();
            c->updatedAt = Store::nowMs();
            // Comes after the reply is set, so that the journal entry contains it.
            journal(state, caller, *c, "dismiss");
            *resp->mutable_staff_case() = caseView(state, *c);
            std::vector<Hub::Delivery> deliveries;
            queueChanged(m_service, state, &deliveries);
            // Tells the reporters to look again; the reply itself reaches them through
            // ListMyReports.
            reportersChanged(*c, &deliveries);
            m_service.publishLocked(std::move(deliveries));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ApplyStaffAction(
    Context *ctx, const talvik::ApplyStaffActionRequest *req, talvik::ApplyStaffActionResponse *resp)
{
    const std::string rule = req->rule();
    return answerAs(
        m_service, ctx, "AuthService/ApplyStaffAction",
        [&] {
            if (auto s = checkField("case_id", req->case_id(), limits::kId); !s.ok())
                return s;
            if (capOf(req->action()) == 0)
                return invalid("unknown action");
            // A duration of 0 is valid and means no end time. For a ban that makes it permanent,
            // while a restriction must have a term, which the next check enforces.
            if (req->duration_ms() < 0 || req->duration_ms() > kMaxTermMs)
                return invalid("duration_ms must be 0 to 366 days");
            if (req->action() == "restrict" && req->duration_ms() == 0)
                return invalid("a restriction needs a term");
            // Measures against a person must state the rule that was broken, because the notice
            // passes it on to them. For the others it is optional.
            const bool needsRule = req->action() == "warn" || req->action() == "restrict" || req->action() == "ban";
            if (auto s = checkField("rule", rule, limits::kText, needsRule); !s.ok())
                return s;
            // A rule made up only of spaces, tabs or line breaks is not empty, so it needs this
            // check of its own.
            if (needsRule && rule.find_first_not_of(" \t\r\n") == std::string::npos)
                return invalid("rule is required");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            const Standing standing = standingOf(state, caller);
            const std::string &action = req->action();
            // Checks the capability for this particular measure rather than kQueue. A moderator
            // with just kWarn still needs a claim to get past mayWork, and claiming takes kQueue.
            if (!standing.may(capOf(action)))
                return notAllowed();
            StaffCase *c = state.staffCase(req->case_id());
            if (!c)
                return caseNotFound();
            if (auto s = mayWork(*c, caller, standing); !s.ok())
                return s;
            // This and the next check depend on the stored case, so they cannot be made together
            // with the field checks above.
            if (action == "hide" && c->kind != "message")
                return invalid("only a message can be hidden");
            // A chat case names its chat as the target. A message case has a chatId, and a user
            // case has one only if the reporter sent it.
            if (capOf(action) == kChats && c->kind != "chat" && c->chatId.empty())
                return invalid("the case names no chat");
            const std::int64_t now = Store::nowMs();
            // Turns the term into an end time, with 0 for none. At 1,000 ms, a one-hour term of
            // 3,600,000 ms ends at 3,601,000.
            const std::int64_t until = req->duration_ms() > 0 ? now + req->duration_ms() : 0;
            std::vector<Hub::Delivery> deliveries;
            // If the account is gone, the case is still closed and journalled, just without an
            // effect on anyone. A warning changes nothing on the account; it consists of the
            // notice.
            if (Account *accused = state.account(c->accusedId)) {
                if (action == "restrict") {
                    // Taking the later end keeps a new, shorter measure from cutting an existing
                    // one short. If writing is blocked until 10,000 and this one ends at 6,000,
                    // the account stays at 10,000 while the case records 6,000.
                    accused->writeUntilMs = std::max(accused->writeUntilMs, until);
                } else if (action == "ban" && until > 0) {
                    // The sessions stay; the app shows the limited-account screen until then.
                    accused->banUntilMs = std::max(accused->banUntilMs, until);
                } else if (action == "ban") {
                    accused->bannedForever = true;
                    // Ends the hub's sessions for this user with the permanent-ban status. The
                    // entries in state.sessions are not removed by this loop.
                    for (const auto &s : state.sessions) {
                        if (s.userId == accused->id)
                            m_service.hub().endSession(s.id, permanentlyBanned());
                    }
                }
            }
            // A non-empty action together with "closed" marks the case as decided for mayWork,
            // FileReport and ClaimStaffCase. It also makes the measure visible to ListMyNotices if
            // it is aimed at a person.
            c->action = action;
            c->actionUntil = until;
            c->rule = rule;
            c->actionAt = now;
            c->status = "closed";
            // What the reporters see as the status. The kind of measure is not part of their view.
            c->resolution = "action";
            c->updatedAt = now;
            journal(state, caller, *c, action);
            *resp->mutable_staff_case() = caseView(state, *c);
            queueChanged(m_service, state, &deliveries);
            reportersChanged(*c, &deliveries);
            // Chat measures send the owner no "staff_notice", in line with ListMyNotices, which
            // does not list them either.
            if (isMeasureNotice(action) && !c->accusedId.empty())
                deliveries.push_back({c->accusedId, event("staff_notice"), {}});
            m_service.publishLocked(std::move(deliveries));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ReplyStaffAppeal(
    Context *ctx, const talvik::ReplyStaffAppealRequest *req, talvik::ReplyStaffAppealResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/ReplyStaffAppeal",
        [&] {
            if (auto s = checkField("case_id", req->case_id(), limits::kId); !s.ok())
                return s;
            return checkField("reply", req->reply(), limits::kText, false);
        },
        [&](const Caller &caller, State &state) {
            // Either capability is enough, whichever measure is being appealed.
            if (!standingOf(state, caller).may(kRestrict | kBan))
                return notAllowed();
            StaffCase *c = state.staffCase(req->case_id());
            if (!c)
                return caseNotFound();
            // Also prevents a second reply, because the first one closes the case.
            if (c->status != "appeal")
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the case is not under appeal");
            if (req->lift()) {
                if (Account *accused = state.account(c->accusedId)) {
                    if (c->action == "restrict")
                        accused->writeUntilMs = 0;
                    else if (c->action == "ban")
                        accused->banUntilMs = 0;
                }
                // Records on the case that the appeal succeeded. The action stays, so the notice
                // remains listed for the person concerned.
                c->lifted = true;
            }
            // Kept apart from reply, which is the text for the reporters. noticeOf passes this one
            // to the person who appealed.
            c->appealReply = req->reply();
            c->status = "closed";
            c->updatedAt = Store::nowMs();
            // Both outcomes close the case, so the action name is what tells them apart in the
            // journal.
            journal(state, caller, *c, req->lift() ? "lift" : "appeal_reply");
            *resp->mutable_staff_case() = caseView(state, *c);
            std::vector<Hub::Delivery> deliveries;
            queueChanged(m_service, state, &deliveries);
            if (!c->accusedId.empty())
                deliveries.push_back({c->accusedId, event("staff_notice"), {}});
            m_service.publishLocked(std::move(deliveries));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListStaffAppeals(
    Context *ctx, const talvik::ListStaffAppealsRequest *req, talvik::ListStaffAppealsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListStaffAppeals", [&](const Caller &caller, State &state) {
        if (!standingOf(state, caller).may(kRestrict | kBan))
            return notAllowed();
        listCases(state, "appeal", limitOf(req->limit()), resp);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::StaffCaseContext(
    Context *ctx, const talvik::StaffContextRequest *req, talvik::StaffContextResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/StaffCaseContext",
        [&] { return checkField("case_id", req->case_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            // Reading the conversation around a message has its own bit; kQueue alone does not
            // open it.
            if (!standingOf(state, caller).may(kContext))
                return notAllowed();
            const StaffCase *c = state.staffCase(req->case_id());
            if (!c)
                return caseNotFound();
            // Only a message case has surrounding lines. For other kinds, and when the chat or the
            // message can no longer be found, the answer is OK with no lines instead of an error.
            StoredChat *chat = c->kind == "message" ? state.chat(c->chatId) : nullptr;
            if (!chat)
                return grpc::Status::OK;
            const auto at = std::find_if(chat->messages.begin(), chat->messages.end(),
                [&](const StoredMessage &m) { return m.id == c->targetId; });
            if (at == chat->messages.end())
                return grpc::Status::OK;
            // Five messages either side of the reported one.
            const auto from = at - std::min<std::ptrdiff_t>(5, at - chat->messages.begin());
            const auto to = at + std::min<std::ptrdiff_t>(6, chat->messages.end() - at);
            for (auto it = from; it != to; ++it) {
                auto *line = resp->add_lines();
                line->set_sender(nameOf(state, it->senderId));
                // The text as stored now, which can differ from the snapshot taken when the report
                // was filed.
                line->set_text(it->text);
                line->set_target(it == at);
            }
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::StaffUserDossier(
    Context *ctx, const talvik::StaffDossierRequest *req, talvik::StaffDossierResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/StaffUserDossier",
        [&] { return checkField("user_id", req->user_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            if (!standingOf(state, caller).may(kDossier))
                return notAllowed();
            const Account *a = state.account(req->user_id());
            if (!a)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            resp->set_id(a->id);
            resp->set_name(a->name);
            resp->set_username(a->username);
            resp->set_verified(a->verifiedMark);
            // Covers the permanent ban only; a ban with a term shows up in ban_until.
            resp->set_banned(a->bannedForever);
            resp->set_created_at(a->createdAt);
            resp->set_write_until(a->writeUntilMs);
            resp->set_ban_until(a->banUntilMs);
            std::vector<std::string> addresses;
            for (const auto &s : state.sessions) {
                if (s.userId != a->id)
                    continue;
                auto *view = resp->add_sessions();
                view->set_device(s.device);
                view->set_platform(s.platform);
                view->set_ip(s.ip);
                view->set_ip_hidden(false);
                // lastSeen is multiplied by 1000 to give milliseconds like the other times in this
                // response.
                view->set_last_seen(s.lastSeen * 1000);
                // Empty addresses are left out, otherwise all accounts with an unknown address
                // would appear linked to each other.
                if (!s.ip.empty())
                    addresses.push_back(s.ip);
            }
            // Linked: other accounts seen from one of the same addresses.
            std::vector<std::string> linked;
            // A second pass, because the user's addresses must all be collected before other
            // sessions can be compared with them. An account that shares two addresses through two
            // sessions is listed once, thanks to the check against `linked`.
            for (const auto &s : state.sessions) {
                if (s.userId == a->id || std::find(addresses.begin(), addresses.end(), s.ip) == addresses.end()
                    || std::find(linked.begin(), linked.end(), s.userId) != linked.end())
                    continue;
                const Account *other = state.account(s.userId);
                if (!other)
                    continue;
                linked.push_back(s.userId);
                auto *l = resp->add_linked();
                l->set_id(other->id);
                l->set_name(other->name);
                l->set_username(other->username);
            }
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ListStaffActions(
    Context *ctx, const talvik::ListStaffActionsRequest *req, talvik::ListStaffActionsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListStaffActions", [&](const Caller &caller, State &state) {
        if (!standingOf(state, caller).may(kJournal))
            return notAllowed();
        const int limit = limitOf(req->limit());
        // Starts with the latest entry, so a limit leaves out the oldest.
        for (auto it = state.staffActs.rbegin(); it != state.staffActs.rend() && resp->actions_size() < limit; ++it) {
            auto *e = resp->add_actions();
            e->set_id(it->id);
            e->set_actor_name(nameOf(state, it->actorId));
            e->set_case_id(it->caseId);
            e->set_action(it->action);
            e->set_target_id(it->targetId);
            e->set_at(it->at);
            // The reply, rule, appeal and term come from the entry and show the case as it was at
            // that step. A "claim" entry therefore stays without a rule even after the case was
            // decided.
            e->set_reply(it->reply);
            e->set_rule(it->rule);
            e->set_appeal(it->appeal);
            e->set_appeal_reply(it->appealReply);
            e->set_action_until(it->actionUntil);
            // What was reported is not copied into the journal, so it is read from the case. If
            // the case cannot be found, these fields stay empty and the entry is still listed.
            if (const StaffCase *c = state.staffCase(it->caseId)) {
                e->set_snapshot(c->snapshot);
                e->set_category(c->category);
                e->set_kind(c->kind);
                e->set_note(c->note);
            }
        }
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::SetStaffVerified(
    Context *ctx, const talvik::SetStaffVerifiedRequest *req, talvik::SetStaffVerifiedResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/SetStaffVerified",
        [&] { return checkField("user_id", req->user_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            if (!standingOf(state, caller).may(kMark))
                return notAllowed();
            Account *a = state.account(req->user_id());
            if (!a)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            // Works in both directions: false takes the mark away again.
            a->verifiedMark = req->verified();
            resp->set_verified(a->verifiedMark);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

} // namespace localservice
