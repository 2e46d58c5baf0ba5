/*
 * Answers the account calls of a local gRPC service: registration, sign-in by password, code or
 * QR, sessions, settings, blocks and profile. Handlers run inside answer(), or inside answerAs()
 * when they need a signed-in caller; the latter hands them the caller and the state, and they take
 * no lock themselves. The others lock the store's mutex around shared state and keep slow password
 * work outside it, looking the account up again afterwards. Steps that need a code store a
 * Challenge in one call and use it up through takeChallenge in a later one. QR codes live apart,
 * under qrMutex.
 */
#include "localservice/AuthServiceImpl.h"

#include "localservice/AdminRules.h"
#include "localservice/Limits.h"
#include "localservice/LocalService.h"
#include "localservice/Secrets.h"
#include "localservice/Views.h"

#include <algorithm>
#include <regex>

namespace localservice {

namespace {

// The wrong code that brings the counter to this value erases the challenge, so it is answered
// with "too many attempts" and not "invalid code".
constexpr int kMaxCodeAttempts = 5;
// In seconds, added to Store::nowSeconds(). A code made at 1000 gets expiresAt 1300 and still
// works at 1300, since expiry is tested with a strict less-than.
constexpr std::int64_t kQrLifetime = 300;

// Used on both sides of each tag comparison and on an e-mail before it is stored. The lambda takes
// unsigned char because std::tolower is undefined for negative values, which a plain char may hold
// for bytes above 127.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Tests only the rough shape: "a@b" passes, while "@b", "a@" and "ab" do not. The empty case must
// come first, because front() and back() are undefined on an empty string.
grpc::Status checkEmail(const std::string &email)
{
    if (email.empty())
        return invalid("email is required");
    if (email.size() > limits::kEmail || email.find('@') == std::string::npos || email.front() == '@'
        || email.back() == '@')
        return invalid("email is not valid");
    return grpc::Status::OK;
}

// Both limits are inclusive and measured with size(), which counts bytes.
grpc::Status checkPassword(const std::string &password)
{
    if (password.size() < limits::kPasswordMin)
        return invalid("password must be at least 8 characters");
    if (password.size() > limits::kPasswordMax)
        return invalid("password must be at most 72 characters");
    return grpc::Status::OK;
}

// The pending token's challenge id (the part before "|").
std::string challengeId(const std::string &pendingToken)
{
    // "c1|99" gives "c1". Without a bar find returns npos and the whole token is the id; an empty
    // token, or one that starts with the bar, gives an empty id, which the callers refuse.
    return pendingToken.substr(0, pendingToken.find('|'));
}

// Finds a live challenge and checks its code; a wrong code counts towards the attempt limit.
grpc::Status takeChallenge(State &state, const std::string &pendingToken, const std::string &kind,
    const std::function<bool(const Challenge &)> &codeMatches, Challenge &out)
{
    const std::string id = challengeId(pendingToken);
    if (id.empty() || id.size() > limits::kId)
        return invalid("pending_token is required");
    // The kind must match as well as the id, so a token handed out for a password reset cannot
    // finish an e-mail verification.
    const auto it = std::find_if(state.challenges.begin(), state.challenges.end(),
        [&](const Challenge &c) { return c.id == id && c.kind == kind; });
    if (it == state.challenges.end())
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "unknown or used challenge");
    // Expiry comes before the code check, so a right code that is late still fails. The dead
    // challenge is erased here, and a second try with it gets "unknown or used challenge".
    if (it->expiresAt < Store::nowSeconds()) {
        state.challenges.erase(it);
        return grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "code expired");
    }
    // The caller decides what a match is: VerifyTotp computes it from the account's secret, the
    // e-mail and reset calls compare the stored code.
    if (!codeMatches(*it)) {
        // The count is kept in the stored challenge, so it adds up over separate calls. Callers
        // therefore report a change to the store even when this function fails.
        if (++it->attempts >= kMaxCodeAttempts) {
            state.challenges.erase(it);
            return grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "too many attempts, request a new code");
        }
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid code");
    }
    // Copied out before the erase, which invalidates the iterator; the caller still needs the
    // userId. Erasing on success makes each challenge good for one use.
    out = *it;
    state.challenges.erase(it);
    return grpc::Status::OK;
}

// Formats a time in UTC, for example 0 as 1970-01-01T00:00:00Z. gmtime_r fills the local tm, so
// concurrent calls do not share the static buffer that gmtime uses.
std::string isoTime(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // A four-digit year takes 20 characters and the terminating zero, well within the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace

// An ill-formed name is not an error here: the call succeeds with valid and available both false,
// so a form can show the reason while the user types.
AuthServiceImpl::Reactor *AuthServiceImpl::CheckUsername(
    Context *ctx, const talvik::CheckUsernameRequest *req, talvik::CheckUsernameResponse *resp)
{
    return answer(m_service, ctx, "AuthService/CheckUsername", [&](std::string &) {
        // Being static, the pattern is compiled on the first call only, and C++ makes that
        // initialisation thread-safe.
        static const std::regex pattern("^[A-Za-z0-9_]{3,32}$");
        const std::string name = req->username();
        resp->set_valid(std::regex_match(name, pattern));
        const std::lock_guard lock(m_service.store().mutex());
        const auto &accounts = m_service.store().state().accounts;
        // A chat's tag is checked against people and other chats; the chat's own tag is free for it.
        if (!req->chat_id().empty()) {
            // The chat's id goes along so that its present tag counts as free. The state is
            // searched only if the name has a valid form.
            resp->set_available(resp->valid() && tagAvailable(m_service.store().state(), name, req->chat_id()));
            return grpc::Status::OK;
        }
        // Compared without case: with "Anna" registered, "anna" is not available.
        resp->set_available(resp->valid() && std::none_of(accounts.begin(), accounts.end(), [&](const Account &a) {
            return lower(a.username) == lower(name);
        }));
        return grpc::Status::OK;
    });
}

// Creates an unverified account and answers with a pending token instead of a session; VerifyEmail
// completes the sign-in. The cheap field checks run first, so a bad request costs no password
// hashing.
AuthServiceImpl::Reactor *AuthServiceImpl::Register(
    Context *ctx, const talvik::RegisterRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/Register", [&](std::string &userId) {
        static const std::regex usernamePattern("^[A-Za-z0-9_]{3,32}$");
        if (auto s = checkField("name", req->name(), limits::kName); !s.ok())
            return s;
        if (auto s = checkEmail(req->email()); !s.ok())
            return s;
        if (auto s = checkPassword(req->password()); !s.ok())
            return s;
        // The tag is optional: an empty one skips the pattern here and the uniqueness test below.
        if (!req->username().empty() && !std::regex_match(req->username(), usernamePattern))
            return invalid("username must be 3 to 32 letters, digits or underscores");
        if (!req->accepted_terms())
            return invalid("the terms must be accepted");
        const std::string hash = secrets::hashPassword(req->password()); // slow: outside the lock
        // Held from the uniqueness tests to the end of the handler. If it were released in
        // between, two registrations running together could both find the same e-mail or tag free.
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        if (state.accountByEmail(req->email()))
            return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "email already registered");
        for (const auto &a : state.accounts) {
            // Without the empty test, the second account with no tag would collide with the first.
            if (!req->username().empty() && lower(a.username) == lower(req->username()))
                return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "tag already taken");
        }
        Account account;
        account.id = state.newId("u");
        account.name = req->name();
        // Stored in lower case, while the tag below keeps the case the user typed and is folded
        // only when compared.
        account.email = lower(req->email());
        account.username = req->username();
        account.avatar = "linear-gradient(135deg,#7C5CFF,#5B3BE8)";
        account.initials = initialsOf(account.name);
        account.passwordHash = hash;
        account.emailVerified = false;
        account.createdAt = Store::nowSeconds();
        // The list gets a copy; the local account stays valid for the lines below, whatever
        // happens to the vector's storage.
        state.accounts.push_back(account);
        userId = account.id;
        // The result is a reference, so it is read at once while the lock is still held.
        const Challenge &challenge = m_service.newChallengeLocked("email", account.id, account.email);
        resp->set_email_verification_required(true);
        resp->set_pending_token(challenge.id + "|" + challenge.code);
        *resp->mutable_user() = userView(account);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// Works in two locked steps with the slow password check between them: the first copies the hash,
// the second confirms that the account is still as it was and signs in.
AuthServiceImpl::Reactor *AuthServiceImpl::Login(
    Context *ctx, const talvik::LoginRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/Login", [&](std::string &userId) {
        if (req->email().empty() || req->password().empty())
            return invalid("email and password are required");
        // The upper bound keeps oversized input away from the slow check. The password rules of
        // Register are not applied, so a short password simply fails as a wrong one.
        if (req->email().size() > limits::kEmail || req->password().size() > 1024)
            return invalid("email or password is too long");
        std::string hash;
        {
            // Only the hash is copied out. The account pointer must not outlive this block, since
            // another call may change the account list once the lock is gone.
            const std::lock_guard lock(m_service.store().mutex());
            if (const Account *account = m_service.store().state().accountByEmail(req->email()))
                hash = account->passwordHash;
        }
        // The slow check runs outside the lock; an unknown e-mail answers like a wrong password.
        if (hash.empty() || !secrets::checkPassword(req->password(), hash))
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid email or password");
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        const Account *account = state.accountByEmail(req->email());
        // While the lock was free the account may have been deleted or given a new password.
        // Comparing the hash catches both, so a password that was right a moment ago does not open
        // a session after it was replaced.
        if (!account || account->passwordHash != hash)
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid email or password");
        userId = account->id;
        // Tested after the password, so the ban is told only to a caller who knows the password.
        if (account->bannedForever)
            return permanentlyBanned();
        // The status is OK but no session is made: the answer carries a new pending token, and the
        // client goes on to VerifyEmail as it does after Register.
        if (!account->emailVerified) {
            const Challenge &challenge = m_service.newChallengeLocked("email", account->id, account->email);
            resp->set_email_verification_required(true);
            resp->set_pending_token(challenge.id + "|" + challenge.code);
            m_service.store().changed();
            return grpc::Status::OK;
        }
        *resp = m_service.signInLocked(*account, ctx);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::VerifyTotp(
    Context *ctx, const talvik::VerifyTotpRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/VerifyTotp", [&](std::string &userId) {
        if (auto s = checkField("code", req->code(), 16); !s.ok())
            return s;
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        Challenge challenge;
        // An account that has been deleted since the challenge was made counts as a wrong code
        // instead of being dereferenced.
        const auto matches = [&](const Challenge &c) {
            const Account *account = state.account(c.userId);
            return account && secrets::checkTotp(account->totpSecret, req->code(), Store::nowSeconds());
        };
        const grpc::Status status = takeChallenge(state, req->pending_token(), "totp", matches, challenge);
        // Comes before the status test because a failed attempt also edits the state, by raising
        // the counter or erasing the challenge.
        m_service.store().changed();
        if (!status.ok())
            return status;
        const Account *account = state.account(challenge.userId);
        if (!account)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "account not found");
        userId = account->id;
        // Clearing the secret on the stored account would switch two-factor sign-in off for good,
        // since an empty totpSecret means "off" elsewhere. The copy lets signInLocked see no
        // second factor for this one call.
        Account copy = *account;
        copy.totpSecret.clear(); // the second factor is done: sign in
        *resp = m_service.signInLocked(copy, ctx);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::VerifyEmail(
    Context *ctx, const talvik::VerifyEmailRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/VerifyEmail", [&](std::string &userId) {
        if (auto s = checkField("code", req->code(), 16); !s.ok())
            return s;
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        Challenge challenge;
        // The code compared is the request's own field; of the pending token takeChallenge uses
        // only the id.
        const auto matches = [&](const Challenge &c) { return secrets::equalSecret(c.code, req->code()); };
        const grpc::Status status = takeChallenge(state, req->pending_token(), "email", matches, challenge);
        m_service.store().changed();
        if (!status.ok())
            return status;
        Account *account = state.account(challenge.userId);
        if (!account)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "account not found");
        userId = account->id;
        // Set under the same lock as the sign-in. Login reads this flag, and later sign-ins by
        // password no longer ask for an e-mail code.
        account->emailVerified = true;
        *resp = m_service.signInLocked(*account, ctx);
        return grpc::Status::OK;
    });
}

// Swaps a stored e-mail challenge for a new one, so the old pending token stops working. Expiry is
// not tested: a challenge whose code ran out can still be renewed as long as it is in the list.
AuthServiceImpl::Reactor *AuthServiceImpl::ResendEmailCode(
    Context *ctx, const talvik::ResendEmailCodeRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/ResendEmailCode", [&](std::string &userId) {
        const std::string id = challengeId(req->pending_token());
        if (id.empty() || id.size() > limits::kId)
            return invalid("pending_token is required");
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        const auto it = std::find_if(state.challenges.begin(), state.challenges.end(),
            [&](const Challenge &c) { return c.id == id && c.kind == "email"; });
        if (it == state.challenges.end())
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "unknown or used challenge");
        // Copied because the erase on the next line destroys the challenge that holds it.
        const std::string owner = it->userId;
        state.challenges.erase(it);
        const Account *account = state.account(owner);
        if (!account)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "account not found");
        userId = owner;
        const Challenge &challenge = m_service.newChallengeLocked("email", owner, account->email);
        resp->set_email_verification_required(true);
        resp->set_pending_token(challenge.id + "|" + challenge.code);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// The account is dereferenced without a test, as in other handlers here that take a Caller. They
// rely on a caller having an account, which DeleteAccount upholds by removing sessions and account
// under one lock.
AuthServiceImpl::Reactor *AuthServiceImpl::Me(Context *ctx, const talvik::MeRequest *, talvik::AuthResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/Me", [&](const Caller &caller, State &state) {
        *resp->mutable_user() = userView(*state.account(caller.userId));
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::Logout(Context *ctx, const talvik::LogoutRequest *, talvik::LogoutResponse *)
{
    return answerAs(m_service, ctx, "AuthService/Logout", [&](const Caller &caller, State &state) {
        auto &sessions = state.sessions;
        // Matches the one session that made the call; the user's other sessions stay signed in.
        std::erase_if(sessions, [&](const Session &s) { return s.id == caller.sessionId; });
        m_service.hub().endSession(caller.sessionId, unauthenticated());
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// The text goes out as it is stored, with no parsing. What UpdateSettings puts there has already
// been checked to be a JSON object.
AuthServiceImpl::Reactor *AuthServiceImpl::GetSettings(
    Context *ctx, const talvik::GetSettingsRequest *, talvik::SettingsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/GetSettings", [&](const Caller &caller, State &state) {
        resp->set_settings_json(state.account(caller.userId)->settingsJson);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::UpdateSettings(
    Context *ctx, const talvik::UpdateSettingsRequest *req, talvik::SettingsResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/UpdateSettings",
        [&] {
            // The size is tested before the parse, so an oversized text is refused without the
            // work of reading it.
            if (req->settings_json().size() > limits::kSettings)
                return invalid("settings_json is larger than 64 KiB");
            try {
                // The parsed value serves only as a check and is dropped. Arrays, numbers and
                // other valid JSON that is not an object are refused; malformed text throws and is
                // answered in the catch below.
                if (!parseJsonLimited(req->settings_json()).is_object())
                    return invalid("settings_json must be a JSON object");
            } catch (const std::exception &) {
                return invalid("settings_json is not valid JSON");
            }
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // Replaces the whole text with the request's own, not a re-serialised form, so key
            // order and spacing survive. Settings left out of the request are lost, not merged.
            state.account(caller.userId)->settingsJson = req->settings_json();
            resp->set_settings_json(req->settings_json());
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// The ids come in the list's own order, in which SetBlocked puts the latest block last.
AuthServiceImpl::Reactor *AuthServiceImpl::ListBlocked(
    Context *ctx, const talvik::ListBlockedRequest *, talvik::BlockedResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListBlocked", [&](const Caller &caller, State &state) {
        for (const auto &id : state.account(caller.userId)->blocked)
            resp->add_user_ids(id);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::SetBlocked(
    Context *ctx, const talvik::SetBlockedRequest *req, talvik::BlockedResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/SetBlocked",
        [&] {
            if (auto s = checkField("user_id", req->user_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // An unknown id and the caller's own id get the same answer, so nobody can block
            // themselves.
            if (!state.account(req->user_id()) || req->user_id() == caller.userId)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            auto &blocked = state.account(caller.userId)->blocked;
            // Removing first keeps the list free of duplicates: blocking someone twice leaves one
            // entry, moved to the end, and unblocking someone who is not in it changes nothing.
            std::erase(blocked, req->user_id());
            if (req->blocked())
                blocked.push_back(req->user_id());
            for (const auto &id : blocked)
                resp->add_user_ids(id);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

namespace {

// Shared by ListSessions and RevokeSession, so both answer in the same form. The state holds the
// sessions of all users, hence the filter on the owner.
void listSessions(State &state, const Caller &caller, talvik::SessionsResponse *resp)
{
    for (const auto &s : state.sessions) {
        if (s.userId != caller.userId)
            continue;
        auto *info = resp->add_sessions();
        info->set_id(s.id);
        info->set_device(s.device);
        info->set_platform(s.platform);
        info->set_app_version(s.appVersion);
        info->set_created_at(s.createdAt);
        info->set_last_seen(s.lastSeen);
        // A fixed loopback address; sessions are not asked for one of their own.
        info->set_ip("127.0.0.1");
        // Marks the session that made this call, so a client can tell its own entry from the
        // others.
        info->set_current(s.id == caller.sessionId);
    }
}

} // namespace

AuthServiceImpl::Reactor *AuthServiceImpl::ListSessions(
    Context *ctx, const talvik::ListSessionsRequest *, talvik::SessionsResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/ListSessions", [&](const Caller &caller, State &state) {
        listSessions(state, caller, resp);
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::RevokeSession(
    Context *ctx, const talvik::RevokeSessionRequest *req, talvik::SessionsResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/RevokeSession",
        [&] {
            if (auto s = checkField("id", req->id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            auto &sessions = state.sessions;
            // The owner is part of the match: the id of another user's session removes nothing and
            // is answered just like an unknown id.
            const auto removed = std::erase_if(
                sessions, [&](const Session &s) { return s.id == req->id() && s.userId == caller.userId; });
            if (removed == 0)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "session not found");
            // Reached only once the session is known to be the caller's, so the hub is not told to
            // end somebody else's.
            m_service.hub().endSession(req->id(), unauthenticated());
            // Must follow the erase, so that the answer no longer lists the revoked session. A
            // caller who revokes its own session gets a list in which none is current.
            listSessions(state, caller, resp);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Only prepares a reset: the old password and the open sessions stay as they are until
// ConfirmPasswordReset accepts the code.
AuthServiceImpl::Reactor *AuthServiceImpl::RequestPasswordReset(
    Context *ctx, const talvik::RequestPasswordResetRequest *req, talvik::RequestPasswordResetResponse *resp)
{
    return answer(m_service, ctx, "AuthService/RequestPasswordReset", [&](std::string &userId) {
        if (auto s = checkEmail(req->email()); !s.ok())
            return s;
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        const Account *account = state.accountByEmail(req->email());
        if (!account)
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "no account with this email");
        userId = account->id;
        // The kind "reset" is what ConfirmPasswordReset asks takeChallenge for; the two strings
        // must stay the same.
        const Challenge &challenge = m_service.newChallengeLocked("reset", account->id, account->email);
        resp->set_pending_token(challenge.id + "|" + challenge.code);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// Sets a new password by means of a reset code and signs the caller in. The format checks come
// first, so a malformed request neither costs a hash nor uses up an attempt.
AuthServiceImpl::Reactor *AuthServiceImpl::ConfirmPasswordReset(
    Context *ctx, const talvik::ConfirmPasswordResetRequest *req, talvik::AuthResponse *resp)
{
    return answer(m_service, ctx, "AuthService/ConfirmPasswordReset", [&](std::string &userId) {
        if (auto s = checkPassword(req->new_password()); !s.ok())
            return s;
        if (auto s = checkField("code", req->code(), 16); !s.ok())
            return s;
        // Hashed before the lock is taken and before the code is known to be right, so other calls
        // do not wait for the slow work.
        const std::string hash = secrets::hashPassword(req->new_password());
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        Challenge challenge;
        const auto matches = [&](const Challenge &c) { return secrets::equalSecret(c.code, req->code()); };
        const grpc::Status status = takeChallenge(state, req->pending_token(), "reset", matches, challenge);
        m_service.store().changed();
        if (!status.ok())
            return status;
        Account *account = state.account(challenge.userId);
        if (!account)
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "account not found");
        userId = account->id;
        account->passwordHash = hash;
        // A new password ends every session of the account.
        for (const auto &s : state.sessions) {
            // The hub is told while the sessions are still in the list, since the erase below
            // takes their ids away.
            if (s.userId == account->id)
                m_service.hub().endSession(s.id, unauthenticated());
        }
        // Has to come before signInLocked: done afterwards, it would also remove the session just
        // made for this caller.
        std::erase_if(state.sessions, [&](const Session &s) { return s.userId == account->id; });
        *resp = m_service.signInLocked(*account, ctx);
        return grpc::Status::OK;
    });
}

// Starts a QR sign-in: the client shows the token and asks PollQrLogin until someone confirms it.
// The caller need not be signed in, so no user id is filled in.
AuthServiceImpl::Reactor *AuthServiceImpl::GenerateQrLogin(
    Context *ctx, const talvik::GenerateQrLoginRequest *, talvik::GenerateQrLoginResponse *resp)
{
    return answer(m_service, ctx, "AuthService/GenerateQrLogin", [&](std::string &) {
        const std::string token = secrets::randomHex(16);
        const std::int64_t expiresAt = Store::nowSeconds() + kQrLifetime;
        {
            // Covers only the QR table; the block ends before the command below runs, so this
            // handler does not hold the lock during it.
            const std::lock_guard lock(m_service.qrMutex);
            // Each new code clears out the expired ones, so codes that nobody polls again do not
            // pile up.
            std::erase_if(
                m_service.qrLogins, [](const auto &entry) { return entry.second.expiresAt < Store::nowSeconds(); });
            // The empty user id means "not confirmed yet"; PollQrLogin answers PENDING while it
            // stays empty.
            m_service.qrLogins[token] = {expiresAt, {}};
            m_service.newestQr = token;
        }
        resp->set_qr_token(token);
        resp->set_expire_at(isoTime(expiresAt));
        // With an e-mail configured the code is confirmed straight away through the same "qr"
        // command that a person would otherwise type.
        if (!m_service.options().qrConfirmEmail.empty())
            printLine(m_service.command("qr " + m_service.options().qrConfirmEmail));
        else
            printLine("QR sign-in waiting: type \"qr <email>\" to confirm it");
        return grpc::Status::OK;
    });
}

// The client calls this repeatedly. PENDING leaves the entry in place for the next poll, while
// EXPIRED and CONFIRMED remove it, so a further poll with that token gets NOT_FOUND.
AuthServiceImpl::Reactor *AuthServiceImpl::PollQrLogin(
    Context *ctx, const talvik::PollQrLoginRequest *req, talvik::PollQrLoginResponse *resp)
{
    return answer(m_service, ctx, "AuthService/PollQrLogin", [&](std::string &userId) {
        if (auto s = checkField("qr_token", req->qr_token(), limits::kId); !s.ok())
            return s;
        std::string confirmed;
        {
            // Released before the store's mutex is taken. The two are not nested here, so this
            // handler adds no lock order that others would have to follow.
            const std::lock_guard lock(m_service.qrMutex);
            const auto it = m_service.qrLogins.find(req->qr_token());
            if (it == m_service.qrLogins.end())
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown QR code");
            if (it->second.expiresAt < Store::nowSeconds()) {
                m_service.qrLogins.erase(it);
                resp->set_status("EXPIRED");
                return grpc::Status::OK;
            }
            // Copied out, because the entry is erased inside this block and the id is needed after
            // it.
            confirmed = it->second.confirmedUserId;
            if (confirmed.empty()) {
                resp->set_status("PENDING");
                return grpc::Status::OK;
            }
            m_service.qrLogins.erase(it); // one sign-in per code
        }
        const std::lock_guard lock(m_service.store().mutex());
        const Account *account = m_service.store().state().account(confirmed);
        // The confirmed account may have been deleted before this poll. The code is already used
        // up, so the client is told EXPIRED and can ask for a new one.
        if (!account) {
            resp->set_status("EXPIRED");
            return grpc::Status::OK;
        }
        userId = account->id;
        resp->set_status("CONFIRMED");
        *resp->mutable_auth() = m_service.signInLocked(*account, ctx);
        return grpc::Status::OK;
    });
}

// Finds the caller and checks the password with the store unlocked during the slow part. It takes
// the mutex itself, so it must not be called with that mutex held, and the account may be gone by
// the time it returns: callers look it up again.
grpc::Status AuthServiceImpl::checkOwnPassword(Context *ctx, const std::string &password, std::string &userId)
{
    if (password.empty() || password.size() > 1024)
        return invalid("password is required");
    std::string hash;
    {
        const std::lock_guard lock(m_service.store().mutex());
        const auto caller = m_service.callerLocked(ctx);
        if (!caller)
            return unauthenticated();
        // Filled in before the password check, so userId is set for the caller even when the
        // answer is "wrong password".
        userId = caller->userId;
        hash = m_service.store().state().account(caller->userId)->passwordHash;
    }
    if (!secrets::checkPassword(password, hash))
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "wrong password");
    return grpc::Status::OK;
}

// First half of switching two-factor sign-in on. The new secret waits in totpPending, and
// totpSecret stays empty until ConfirmTotp has seen a right code, so a user who breaks off the
// set-up is not locked out.
AuthServiceImpl::Reactor *AuthServiceImpl::EnrollTotp(
    Context *ctx, const talvik::EnrollTotpRequest *, talvik::EnrollTotpResponse *resp)
{
    return answerAs(m_service, ctx, "AuthService/EnrollTotp", [&](const Caller &caller, State &state) {
        Account *account = state.account(caller.userId);
        if (!account->totpSecret.empty())
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "two-factor sign-in is on already");
        // Calling this again before confirming replaces the pending secret, and codes from the one
        // shown earlier no longer fit.
        account->totpPending = secrets::randomBase32(20);
        resp->set_secret(account->totpPending);
        resp->set_otpauth_url(
            "otpauth://totp/Zelmor:" + account->email + "?secret=" + account->totpPending + "&issuer=Zelmor");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

AuthServiceImpl::Reactor *AuthServiceImpl::ConfirmTotp(
    Context *ctx, const talvik::ConfirmTotpRequest *req, talvik::AuthResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/ConfirmTotp", [&] { return checkField("code", req->code(), 16); },
        [&](const Caller &caller, State &state) {
            Account *account = state.account(caller.userId);
            if (account->totpPending.empty())
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "start the set-up first");
            // A right code proves that the user's authenticator holds the secret. A wrong one
            // leaves totpPending alone, so the user can try again without a new enrolment.
            if (!secrets::checkTotp(account->totpPending, req->code(), Store::nowSeconds()))
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid code");
            account->totpSecret = std::move(account->totpPending);
            // A moved-from string has an unspecified value, and the test for an unfinished set-up
            // above relies on this field being empty.
            account->totpPending.clear();
            *resp->mutable_user() = userView(*account);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

AuthServiceImpl::Reactor *AuthServiceImpl::DisableTotp(
    Context *ctx, const talvik::DisableTotpRequest *req, talvik::AuthResponse *resp)
{
    return answerAs(
        m_service, ctx, "AuthService/DisableTotp", [&] { return checkField("code", req->code(), 16); },
        [&](const Caller &caller, State &state) {
            Account *account = state.account(caller.userId);
            if (account->totpSecret.empty())
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "two-factor sign-in is off");
            // Being signed in is not enough to switch the second factor off; the caller must also
            // show a current code from it.
            if (!secrets::checkTotp(account->totpSecret, req->code(), Store::nowSeconds()))
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid code");
            account->totpSecret.clear();
            *resp->mutable_user() = userView(*account);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Replaces the whole profile: every field is overwritten from the request, so a client must send
// the values it wants to keep. "@anna" is stored as "anna". The lambdas hold username by
// reference, so they must not outlive this call.
AuthServiceImpl::Reactor *AuthServiceImpl::UpdateProfile(
    Context *ctx, const talvik::UpdateProfileRequest *req, talvik::AuthResponse *resp)
{
    // The editor sends the handle with its at sign.
    const std::string username = req->username().starts_with('@') ? req->username().substr(1) : req->username();
    return answerAs(
        m_service, ctx, "AuthService/UpdateProfile",
        [&] {
            static const std::regex usernamePattern("^[A-Za-z0-9_]{3,32}$");
            if (auto s = checkField("name", req->name(), limits::kName); !s.ok())
                return s;
            // An empty tag is allowed and removes the one the account had. A lone "@" also ends up
            // here as empty.
            if (!username.empty() && !std::regex_match(username, usernamePattern))
                return invalid("username must be 3 to 32 letters, digits or underscores");
            for (const std::string *field : {&req->avatar(), &req->initials(), &req->avatar_url(), &req->banner_url(),
                     &req->banner(), &req->profile_accent()}) {
                if (auto s = checkField("profile field", *field, limits::kText, false); !s.ok())
                    return s;
            }
            return checkField("bio", req->bio(), limits::kDescription, false);
        },
        [&](const Caller &caller, State &state) {
            for (const auto &a : state.accounts) {
                // The caller's own account is skipped, so saving with the same tag, or with only
                // its case changed, is not a clash.
                if (a.id != caller.userId && !username.empty() && lower(a.username) == lower(username))
                    return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "tag already taken");
            }
            Account *account = state.account(caller.userId);
            account->name = req->name();
            account->avatar = req->avatar();
            // The one field with a fallback: empty initials are worked out from the new name, as
            // Register does.
            account->initials = req->initials().empty() ? initialsOf(req->name()) : req->initials();
            account->bio = req->bio();
            account->username = username;
            account->avatarUrl = req->avatar_url();
            account->bannerUrl = req->banner_url();
            account->banner = req->banner();
            account->accent = req->profile_accent();
            *resp->mutable_user() = userView(*account);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Uses answer() and not answerAs(), since checkOwnPassword identifies the caller itself and needs
// the lock free during the slow check. The new password is tested first because that costs next to
// nothing.
AuthServiceImpl::Reactor *AuthServiceImpl::ChangePassword(
    Context *ctx, const talvik::ChangePasswordRequest *req, talvik::ChangePasswordResponse *)
{
    return answer(m_service, ctx, "AuthService/ChangePassword", [&](std::string &userId) {
        if (auto s = checkPassword(req->new_password()); !s.ok())
            return s;
        if (auto s = checkOwnPassword(ctx, req->old_password(), userId); !s.ok())
            return s;
        const std::string hash = secrets::hashPassword(req->new_password()); // slow: outside the lock
        const std::lock_guard lock(m_service.store().mutex());
        // Looked up anew: the lock was free while both passwords were processed, and the account
        // may have been deleted meanwhile.
        Account *account = m_service.store().state().account(userId);
        if (!account)
            return unauthenticated();
        account->passwordHash = hash;
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// Removes the account and what hangs on it in one locked step, so no other holder of the lock sees
// a session or a vault whose account is missing.
AuthServiceImpl::Reactor *AuthServiceImpl::DeleteAccount(
    Context *ctx, const talvik::DeleteAccountRequest *req, talvik::DeleteAccountResponse *)
{
    return answer(m_service, ctx, "AuthService/DeleteAccount", [&](std::string &userId) {
        if (auto s = checkOwnPassword(ctx, req->password(), userId); !s.ok())
            return s;
        const std::lock_guard lock(m_service.store().mutex());
        State &state = m_service.store().state();
        if (!state.account(userId))
            return unauthenticated();
        // Its sessions end; its messages stay, shown as a deleted account's.
        for (const auto &s : state.sessions) {
            // Done before the erase below, while the ids of the sessions can still be read.
            if (s.userId == userId)
                m_service.hub().endSession(s.id, unauthenticated());
        }
        std::erase_if(state.sessions, [&](const Session &s) { return s.userId == userId; });
        // Pending sign-in and reset codes go too, so none of them can be redeemed for an account
        // that no longer exists.
        std::erase_if(state.challenges, [&](const Challenge &c) { return c.userId == userId; });
        std::erase_if(state.vaults, [&](const Vault &v) { return v.id == userId; });
        // Counts a change to the vaults, and is raised even if the user had none.
        ++state.vaultChanges;
        for (auto &chat : state.chats) {
            // Chats with an empty kind keep their member entry for the deleted user; from all
            // others the user is removed.
            if (!chat.kind.empty())
                std::erase_if(chat.members, [&](const Member &m) { return m.userId == userId; });
        }
        std::erase_if(state.accounts, [&](const Account &a) { return a.id == userId; });
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

} // namespace localservice
