// The local service's chat administration: rights it enforces itself (whatever a client shows),
// restrictions with their end, bans, default permissions, invite links with their limits, ownership and the
// recent actions log, the chat photo, clearing the history, a chat's tag and a link's expiry. A refused or
// malformed request changes nothing.
#include "LocalServiceFixture.h"

#include "localservice/Secrets.h"
#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {

// Runs the event loop until the task finishes, so the requests of a test reach the service
// strictly one after another.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Milliseconds since the epoch, the unit that restriction ends and link expiries are sent in.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Anna's new group with Boris and Vera, and a raw client per account.
class AdminService : public ::testing::Test
{
protected:
    // Each test gets its own service over its own temporary directory, so nothing carries over.
    // Anna (u1) creates the group and is therefore its owner; Boris is u2 and Vera u3, both plain
    // members until a test promotes them. The chat id is kept for the helpers, which all act on
    // this one group.
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
        a = localtest::rawClients(service, anna->token);
        b = localtest::rawClients(service, boris->token);
        v = localtest::rawClients(service, veraToken());
        wire::CreateGroupRequest r;
        r.set_name("Админка");
        r.add_member_ids("u2");
        r.add_member_ids("u3");
        r.set_kind("group");
        const auto made = await(a.chat->createGroup(r));
        ASSERT_TRUE(made.ok());
        chat = made.value.chat().id();
    }

    // Vera signs in with her second factor.
    QString veraToken()
    {
        const auto anonymous = localtest::rawClients(service, QString());
        wire::LoginRequest login;
        login.set_email("vera@zelmor.local");
        login.set_password("vera-local-3");
        // The password alone gives Vera only a pending token; verifyTotp exchanges it, with a
        // code, for the session token.
        const auto challenged = await(anonymous.auth->login(login));
        wire::VerifyTotpRequest totp;
        totp.set_pending_token(challenged.value.pending_token());
        // The code depends on the current time, so it is computed just before it is sent.
        totp.set_code(
            localservice::secrets::totpCode("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI", QDateTime::currentSecsSinceEpoch()));
        const auto signedIn = await(anonymous.auth->verifyTotp(totp));
        EXPECT_TRUE(signedIn.ok());
        return QString::fromStdString(signedIn.value.token());
    }

    // Like the other helpers that return int, this gives the status code for the test to judge. In
    // these tests 0 is success, 3 a malformed request, 5 something that is not there and 7 a
    // caller who may not do it. With admin false the same request demotes.
    int promote(const localtest::RawClients &by, const std::string &user, qint64 rights, bool admin = true)
    {
        wire::SetMemberRoleRequest r;
        r.set_chat_id(chat);
        r.set_user_id(user);
        r.set_admin(admin);
        r.mutable_rights()->set_rights(rights);
        r.mutable_rights()->set_title("Модератор");
        return await(by.chat->setMemberRole(r)).code();
    }
    // perms is what the member may still do, so 0 silences them. An until of 0 means no end; only
    // lift removes the restriction early.
    int restrict(
        const localtest::RawClients &by, const std::string &user, qint64 perms, qint64 until, bool lift = false)
    {
        wire::RestrictMemberRequest r;
        r.set_chat_id(chat);
        r.set_user_id(user);
        r.set_perms(perms);
        r.set_until(until);
        r.set_lift(lift);
        return await(by.chat->restrictMember(r)).code();
    }
    int ban(const localtest::RawClients &by, const std::string &user, bool unban = false)
    {
        if (unban) {
            wire::UnbanMemberRequest r;
            r.set_chat_id(chat);
            r.set_user_id(user);
            return await(by.chat->unbanMember(r)).code();
        }
        wire::BanMemberRequest r;
        r.set_chat_id(chat);
        r.set_user_id(user);
        return await(by.chat->banMember(r)).code();
    }
    int setDefaults(const localtest::RawClients &by, qint64 perms)
    {
        wire::SetDefaultPermissionsRequest r;
        r.set_chat_id(chat);
        r.set_perms(perms);
        return await(by.chat->setDefaultPermissions(r)).code();
    }
    wire::ChatAdminState adminState(const localtest::RawClients &by)
    {
        wire::ChatIdRequest r;
        r.set_chat_id(chat);
        const auto got = await(by.chat->getChatAdminState(r));
        EXPECT_TRUE(got.ok());
        return got.value;
    }
    // Copied into a vector because the response is local to this helper.
    std::vector<wire::ChatMember> members(const localtest::RawClients &by, const std::string &filter)
    {
        wire::GetChatMembersRequest r;
        r.set_chat_id(chat);
        r.set_filter(filter);
        const auto got = await(by.chat->getChatMembers(r));
        EXPECT_TRUE(got.ok()) << got.code();
        return {got.value.members().begin(), got.value.members().end()};
    }
    // id is written even when the send was refused, so check the returned code before using it.
    int send(const localtest::RawClients &by, const std::string &text, std::string *id = nullptr)
    {
        wire::SendRequest r;
        r.set_chat_id(chat);
        r.set_text(text);
        const auto sent = await(by.chat->sendMessage(r));
        if (id)
            *id = sent.value.id();
        return sent.code();
    }
    int pin(const localtest::RawClients &by, const std::string &messageId)
    {
        wire::PinMessageRequest r;
        r.set_chat_id(chat);
        r.set_message_id(messageId);
        return await(by.chat->pinMessage(r)).code();
    }
    // Flattens each entry to "action:target" for easy comparison. Pass code when a refusal
    // matters, since the list alone does not tell a refused request from an empty log.
    std::vector<std::string> actions(const localtest::RawClients &by, int *code = nullptr)
    {
        wire::ChatIdRequest r;
        r.set_chat_id(chat);
        const auto got = await(by.chat->getRecentActions(r));
        if (code)
            *code = got.code();
        std::vector<std::string> out;
        for (const auto &e : got.value.actions())
            out.push_back(e.action() + ":" + e.target());
        return out;
    }
    // Membership is inferred from whether the service answers this request; any failure reads as
    // "not a member".
    bool isMember(const localtest::RawClients &by)
    {
        wire::ChatIdRequest r;
        r.set_chat_id(chat);
        return await(by.chat->getChatAdminState(r)).ok();
    }

    // Order matters: service is built from dir.path(), so dir must come first. Destruction runs
    // backwards, so the sessions go before the service and the service before its directory.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna, boris;
    localtest::RawClients a, b, v;
    std::string chat;
};

} // namespace

TEST_F(AdminService, RightsAreCheckedByTheServiceWhateverTheClientShows)
{
    std::string messageId;
    ASSERT_EQ(send(a, "Привет", &messageId), 0);

    // Without "pin" in the defaults a member cannot pin; an admin without right 8 cannot either.
    ASSERT_EQ(setDefaults(a, 255 & ~64), 0);
    // 1 | 2 | 4 | 16 is 23, the low five rights without 8, so Boris is an admin who still cannot
    // pin.
    ASSERT_EQ(promote(a, "u2", 1 | 2 | 4 | 16), 0);
    EXPECT_EQ(pin(b, messageId), 7);
    EXPECT_EQ(pin(v, messageId), 7);
    // The owner pins although the defaults no longer allow it: default permissions do not bind
    // her.
    EXPECT_EQ(pin(a, messageId), 0);

    const wire::ChatAdminState borisState = adminState(b);
    EXPECT_EQ(borisState.my_role(), "admin");
    EXPECT_EQ(borisState.my_rights(), 1 | 2 | 4 | 16);
    EXPECT_EQ(borisState.default_perms(), 255 & ~64);
    EXPECT_EQ(adminState(a).my_rights(), 255) << "the owner holds every right";

    // An admin without the right to appoint appoints nobody; the owner's grant of it to a non-owner's
    // admin is the owner's alone.
    EXPECT_EQ(promote(b, "u3", 31), 7);
    // 32 is the right to appoint. With 31 | 32 = 63 Boris can now promote others, which was
    // refused one step earlier.
    ASSERT_EQ(promote(a, "u2", 31 | 32), 0);
    // Boris asks for 63 for Vera and the call succeeds, but the list below shows 31: the right he
    // cannot hand on is dropped, not answered with an error.
    EXPECT_EQ(promote(b, "u3", 31 | 32), 0);
    const auto admins = members(a, "admins");
    // The owner counts among the admins: Anna, Boris and Vera.
    ASSERT_EQ(admins.size(), 3u);
    for (const auto &m : admins) {
        if (m.id() == "u3") {
            EXPECT_EQ(m.admin().rights(), 31) << "a non-owner cannot hand on the right to appoint";
        }
        if (m.id() == "u1") {
            EXPECT_EQ(m.role(), "owner");
        }
    }
    EXPECT_EQ(promote(b, "u3", 0, false), 7) << "only the owner changes an admin someone else made";
    EXPECT_EQ(promote(b, "u1", 0, false), 7) << "nobody demotes the owner";
    EXPECT_EQ(ban(b, "u1"), 7);

    // Malformed requests change nothing.
    EXPECT_EQ(promote(a, "u3", 256), 3);
    // 255 has all eight bits set, so 256 is the first value out of range; negative masks are
    // refused too.
    EXPECT_EQ(setDefaults(a, 256), 3);
    EXPECT_EQ(setDefaults(a, -1), 3);
    EXPECT_EQ(promote(a, "u9", 1), 5);
    // Still 191, the value set at the start, so neither refused mask was stored.
    EXPECT_EQ(adminState(a).default_perms(), 255 & ~64);
}

TEST_F(AdminService, RestrictionsEndAndAForeverRestrictionIsNeverReportedAsNone)
{
    ASSERT_EQ(send(v, "до ограничения"), 0);
    // 86'400'000 ms is one day.
    ASSERT_EQ(restrict(a, "u3", 0, nowMs() + 86'400'000), 0);
    EXPECT_GT(adminState(v).my_restricted_until(), nowMs());
    EXPECT_EQ(send(v, "после"), 7);

    ASSERT_EQ(restrict(a, "u3", 0, 0), 0) << "no end";
    // A restriction without end is reported as a moment over a hundred years ahead, because 0
    // already means "not restricted" to the reader. 100LL keeps the product, about 3.15 trillion,
    // in 64 bits; it would overflow a 32-bit int.
    EXPECT_GT(adminState(v).my_restricted_until(), nowMs() + 100LL * 365 * 86'400'000);
    EXPECT_EQ(send(v, "навсегда"), 7);

    ASSERT_EQ(restrict(a, "u3", 0, 0, true), 0);
    EXPECT_EQ(adminState(v).my_restricted_until(), 0);
    EXPECT_EQ(send(v, "снова можно"), 0);

    // An ended restriction reads 0.
    ASSERT_EQ(restrict(a, "u3", 0, nowMs() + 1200), 0);
    // This read has to reach the service within the 1200 ms, while the restriction still holds.
    EXPECT_NE(adminState(v).my_restricted_until(), 0);
    // 1500 ms outlasts the 1200 ms restriction by 300 ms. Nobody lifts it: passing time alone ends
    // it.
    QThread::msleep(1500);
    EXPECT_EQ(adminState(v).my_restricted_until(), 0);
    EXPECT_EQ(send(v, "кончилось"), 0);

    EXPECT_EQ(restrict(a, "u3", 0, nowMs() - 1000), 3) << "an end in the past";
    EXPECT_EQ(restrict(a, "u3", 512, 0), 3);
    EXPECT_EQ(restrict(b, "u3", 0, 0), 7) << "a plain member restricts nobody";
    EXPECT_EQ(restrict(a, "u1", 0, 0), 7) << "not oneself";
    // Vera was free before these four refusals, so 0 here shows that none of them left a
    // restriction behind.
    EXPECT_EQ(adminState(v).my_restricted_until(), 0);
}

TEST_F(AdminService, BansKeepTheUserOutUntilUnbanned)
{
    ASSERT_EQ(ban(a, "u3"), 0);
    EXPECT_FALSE(isMember(v));
    const auto banned = members(a, "banned");
    ASSERT_EQ(banned.size(), 1u);
    EXPECT_EQ(banned[0].id(), "u3");
    EXPECT_EQ(banned[0].role(), "banned");

    wire::JoinByInviteRequest join;
    // The chat's id serves as the token here, so Vera needs no invite link to try to come back.
    join.set_token(chat);
    EXPECT_EQ(await(v.chat->joinByInvite(join)).code(), 7) << "a banned user does not join again";

    EXPECT_EQ(ban(a, "u3", true), 0);
    EXPECT_TRUE(members(a, "banned").empty());
    // The ban is already gone, so there is nothing left to lift.
    EXPECT_EQ(ban(a, "u3", true), 5);
    // Unbanning only permits a return; it does not restore membership, so Vera has to join again.
    EXPECT_EQ(await(v.chat->joinByInvite(join)).code(), 0);
    EXPECT_TRUE(isMember(v));
}

TEST_F(AdminService, InviteLinksHonourTheirUsageLimitAndRevocation)
{
    // Boris leaves so that there is somebody to invite twice.
    ASSERT_EQ(ban(a, "u2"), 0);
    // A ban followed by an unban leaves the user outside the group but free to join, which is the
    // state the links need. Anna is then the only member.
    ASSERT_EQ(ban(a, "u2", true), 0);
    ASSERT_EQ(ban(a, "u3"), 0);
    ASSERT_EQ(ban(a, "u3", true), 0);

    wire::CreateInviteLinkRequest create;
    create.set_chat_id(chat);
    create.set_usage_limit(1);
    const auto link = await(a.chat->createInviteLink(create));
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(link.value.usage_limit(), 1);
    // A non-member gets 5, whereas a plain member asking about links further down gets 7.
    EXPECT_EQ(await(b.chat->createInviteLink(create)).code(), 5) << "Boris is no member now";

    wire::PreviewInviteRequest preview;
    preview.set_token(link.value.token());
    const auto seen = await(b.chat->previewInvite(preview));
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value.chat().id(), chat);
    // Only Anna is counted: previewing a link neither joins Boris nor uses the link up, as his
    // join below still works.
    EXPECT_EQ(seen.value.member_count(), 1);
    EXPECT_FALSE(seen.value.already_member());

    wire::JoinByInviteRequest join;
    join.set_token(link.value.token());
    ASSERT_TRUE(await(b.chat->joinByInvite(join)).ok());
    // Boris took the single use, so Vera is refused at the join and at the preview alike.
    EXPECT_EQ(await(v.chat->joinByInvite(join)).code(), 5) << "the one use is spent";
    EXPECT_EQ(await(v.chat->previewInvite(preview)).code(), 5);

    wire::ChatIdRequest list;
    list.set_chat_id(chat);
    const auto links = await(a.chat->listInviteLinks(list));
    ASSERT_TRUE(links.ok());
    // A spent link stays in the list with its count of uses, although it no longer opens anything.
    ASSERT_EQ(links.value.links_size(), 1);
    EXPECT_EQ(links.value.links(0).uses(), 1);
    EXPECT_EQ(await(b.chat->listInviteLinks(list)).code(), 7) << "a plain member manages no links";

    create.set_usage_limit(0);
    const auto open = await(a.chat->createInviteLink(create));
    ASSERT_TRUE(open.ok());
    wire::RevokeInviteLinkRequest revoke;
    revoke.set_chat_id(chat);
    revoke.set_token(open.value.token());
    ASSERT_TRUE(await(a.chat->revokeInviteLink(revoke)).ok());
    join.set_token(open.value.token());
    // Nobody has used this link, so the refusal comes from the revocation and not from a usage
    // limit.
    EXPECT_EQ(await(v.chat->joinByInvite(join)).code(), 5) << "a revoked link opens nothing";

    create.set_expires_at(nowMs() - 1);
    EXPECT_EQ(await(a.chat->createInviteLink(create)).code(), 3);
    // The request object is reused, so the expiry is cleared first; the negative limit is then the
    // only thing wrong with it.
    create.set_expires_at(0);
    create.set_usage_limit(-1);
    EXPECT_EQ(await(a.chat->createInviteLink(create)).code(), 3);
}

TEST_F(AdminService, OwnershipMovesAndTheLogListsEveryStepNewestFirst)
{
    ASSERT_EQ(promote(a, "u2", 31), 0);
    ASSERT_EQ(restrict(a, "u3", 0, nowMs() + 60'000), 0);
    ASSERT_EQ(ban(a, "u3"), 0);
    ASSERT_EQ(ban(a, "u3", true), 0);

    wire::TransferOwnershipRequest transfer;
    transfer.set_chat_id(chat);
    transfer.set_user_id("u2");
    EXPECT_EQ(await(b.chat->transferOwnership(transfer)).code(), 7) << "only the owner transfers";
    ASSERT_TRUE(await(a.chat->transferOwnership(transfer)).ok());
    EXPECT_EQ(adminState(b).my_role(), "owner");
    // The former owner stays on as an admin, and that is not enough to transfer the group again.
    EXPECT_EQ(adminState(a).my_role(), "admin");
    EXPECT_EQ(await(a.chat->transferOwnership(transfer)).code(), 7);

    int code = -1;
    const auto log = actions(b, &code);
    ASSERT_EQ(code, 0);
    // The steps above in reverse, with targets given by display name instead of id. The two
    // refused transfers must leave no entry, or the list would not match from its first item.
    const std::vector<std::string> expected = {"transfer:Борис Ковалёв", "unban:Вера Лебедева", "ban:Вера Лебедева",
        "restrict:Вера Лебедева", "promote:Борис Ковалёв"};
    // Older entries may follow, so only the first five are compared; the size check comes first
    // because the range below would otherwise run past the end.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + std::ptrdiff_t(expected.size())), expected);

    // Vera was unbanned but is still outside. She is added back so that the refusal below concerns
    // a plain member and not a stranger.
    wire::AddMembersRequest add;
    add.set_chat_id(chat);
    add.add_user_ids("u3");
    ASSERT_TRUE(await(b.chat->addMembers(add)).ok());
    actions(v, &code);
    EXPECT_EQ(code, 7) << "a plain member does not read the log";
}

TEST_F(AdminService, WithoutASessionOnlyAPublicTagShowsItsCard)
{
    const auto anonymous = localtest::rawClients(service, QString());
    const auto ask = [&](const std::string &token) {
        wire::PreviewInviteRequest preview;
        preview.set_token(token);
        return await(anonymous.chat->previewInvite(preview));
    };
    const auto card = ask("ZELMOR_NEWS");
    ASSERT_TRUE(card.ok());
    EXPECT_EQ(card.value.chat().name(), "Новости Zelmor");
    EXPECT_EQ(card.value.member_count(), 3);
    EXPECT_FALSE(card.value.already_member());
    // An id and an unknown name get the same answer, so a caller without a session cannot tell
    // them apart.
    EXPECT_EQ(ask("c5").code(), 16) << "ids are for signed-in callers";
    EXPECT_EQ(ask("nothing_here").code(), 16);
    // The overlong token gets 3 and not 16, so its form is judged before the missing session.
    EXPECT_EQ(ask(std::string(5000, 'x')).code(), 3) << "a bad request is refused as such";
}

TEST_F(AdminService, PhotoHistoryTagAndLinkExpiryAreCheckedByTheService)
{
    // Reads the group as it appears in one member's chat list; if it is not listed, the result is
    // an empty record.
    const auto record = [&](const localtest::RawClients &by) {
        wire::Chat out;
        const auto got = await(by.chat->getChats({}));
        for (const auto &c : got.value.chats())
            if (c.id() == chat)
                out = c;
        return out;
    };
    // The photo: a stored upload set by an admin; a member's or a foreign address changes nothing.
    const auto photo = [&](const localtest::RawClients &by, const std::string &url) {
        wire::SetChatAvatarRequest r;
        r.set_chat_id(chat);
        r.set_avatar_url(url);
        return await(by.chat->setChatAvatar(r)).code();
    };
    // The address itself has an acceptable form, so what fails here is Vera's role.
    EXPECT_EQ(photo(v, "/media/vera.png"), 7);
    EXPECT_EQ(photo(a, "https://elsewhere.example/x.png"), 3);
    // Starting with /media/ is not enough: a path that climbs out with ".." is refused as
    // malformed.
    EXPECT_EQ(photo(a, "/media/../state.json"), 3);
    EXPECT_EQ(record(b).avatar_url(), "");
    ASSERT_EQ(photo(a, "/media/group.png"), 0);
    // Read through Boris's list to show that the photo Anna set reaches the other members.
    EXPECT_EQ(record(b).avatar_url(), "/media/group.png");

    // The shared history is cleared only by who may delete others' messages.
    ASSERT_EQ(send(b, "первое"), 0);
    // Counts at most 50 messages, far more than this test sends, so equal counts mean that nothing
    // was removed.
    const auto history = [&](const localtest::RawClients &by) {
        wire::HistoryRequest r;
        r.set_chat_id(chat);
        r.set_limit(50);
        return await(by.chat->getHistory(r)).value.messages_size();
    };
    const int before = history(a);
    // Without a message to begin with, the zero after clearing would prove nothing.
    ASSERT_GT(before, 0);
    wire::ClearHistoryRequest clear;
    clear.set_chat_id(chat);
    EXPECT_EQ(await(v.chat->clearHistory(clear)).code(), 7);
    EXPECT_EQ(history(b), before);
    ASSERT_TRUE(await(a.chat->clearHistory(clear)).ok());
    // Boris sees no messages either: Anna's clearing applies to every member, not just to her own
    // view.
    EXPECT_EQ(history(b), 0);

    // A chat's own tag is free for it and for nothing else; a person's name is never free for a chat.
    wire::SetChatUsernameRequest tag;
    tag.set_chat_id(chat);
    tag.set_username("admin_club");
    ASSERT_TRUE(await(a.chat->setChatUsername(tag)).ok());
    // Asks whether the name is available to one particular chat; "admin_club" is free for its
    // holder and taken for "g4".
    const auto free = [&](const std::string &name, const std::string &forChat) {
        wire::CheckUsernameRequest r;
        r.set_username(name);
        r.set_chat_id(forChat);
        return await(a.auth->checkUsername(r)).value.available();
    };
    EXPECT_TRUE(free("admin_club", chat));
    EXPECT_FALSE(free("admin_club", "g4"));
    EXPECT_FALSE(free("boris", chat));
    EXPECT_TRUE(free("admin_club_two", chat));

    // A link whose time has passed lets nobody in.
    ASSERT_EQ(ban(a, "u3"), 0);
    // Vera has to be outside the group, or the final membership check could not tell whether the
    // expired link let her in.
    ASSERT_EQ(ban(a, "u3", true), 0);
    wire::CreateInviteLinkRequest create;
    create.set_chat_id(chat);
    // The end must lie in the future, as a past one is refused at creation; the wait below then
    // lets it pass.
    create.set_expires_at(nowMs() + 1200);
    const auto link = await(a.chat->createInviteLink(create));
    ASSERT_TRUE(link.ok());
    QThread::msleep(1500);
    wire::PreviewInviteRequest preview;
    preview.set_token(link.value.token());
    // An expired link answers with the same code as a spent or revoked one.
    EXPECT_EQ(await(v.chat->previewInvite(preview)).code(), 5);
    wire::JoinByInviteRequest join;
    join.set_token(link.value.token());
    EXPECT_EQ(await(v.chat->joinByInvite(join)).code(), 5);
    EXPECT_FALSE(isMember(v));
}
