// The administration calls answered from memory, for the state's and the views' tests.
#pragma once

#include "FakeBackend.h"
#include "state/admin/AdminPorts.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace {

using services::Result;
using services::VoidResult;

// Every call is listed in order.
class FakeAdmin : public state::AdminBackend
{
public:
    // An entry is the method name followed by arguments, separated by blanks, so tests can compare
    // whole strings. Failed calls are listed as well.
    QStringList calls;
    // Holds bare method names such as "banMember". setChatUsername, checkChatUsername and
    // createGroup do not look here; they have their own ways to set the answer.
    QSet<QString> failing; // call names that fail
    model::ChatAdminState state;
    std::vector<model::ChatMember> memberList;
    QList<model::InviteLink> links;
    // While this is empty createGroup fails with createFailure; once set, it succeeds with this
    // chat.
    std::optional<model::Chat> created;
    Result<model::Chat> createFailure = Result<model::Chat>::failure(services::Status::Internal, QStringLiteral("x"));

    // Lists the call first and then looks up its first word in `failing`: "banMember g u2" is
    // matched as "banMember". A failure made here is Refused, whereas answer() gives Offline.
    VoidResult done(const QString &call)
    {
        calls << call;
        const QString name = call.section(u' ', 0, 0);
        return failing.contains(name) ? VoidResult::failure(services::Status::Refused, QStringLiteral("no"))
                                      : VoidResult::success({});
    }
    // The counterpart of done() for calls that return data. The value is passed by copy and moved
    // into the result, so later changes to the fake's fields do not reach an answer already given.
    template <typename T> Result<T> answer(const QString &call, T value)
    {
        calls << call;
        if (failing.contains(call.section(u' ', 0, 0)))
            return Result<T>::failure(services::Status::Offline, QStringLiteral("down"));
        return Result<T>::success(std::move(value));
    }

    QCoro::Task<Result<model::ChatAdminState>> adminState(QString c) override
    {
        co_return answer(QStringLiteral("adminState ") + c, state);
    }
    QCoro::Task<Result<std::vector<model::ChatMember>>> members(QString c, QString filter) override
    {
        co_return answer(QStringLiteral("members %1 %2").arg(c, filter), memberList);
    }
    QCoro::Task<VoidResult> addMembers(QString c, QStringList ids) override
    {
        co_return done(QStringLiteral("addMembers %1 %2").arg(c, ids.join(u',')));
    }
    // Flags are written as 1 or 0: an admin with rights 5, title "Mod" and no anonymity is listed
    // as "setMemberRole g u2 1 5 Mod 0".
    QCoro::Task<VoidResult> setMemberRole(
        QString c, QString u, bool admin, qint64 rights, QString title, bool anon) override
    {
        co_return done(
            QStringLiteral("setMemberRole %1 %2 %3 %4 %5 %6").arg(c, u).arg(admin).arg(rights).arg(title).arg(anon));
    }
    QCoro::Task<VoidResult> restrictMember(QString c, QString u, qint64 perms, qint64 until, bool lift) override
    {
        co_return done(QStringLiteral("restrictMember %1 %2 %3 %4 %5").arg(c, u).arg(perms).arg(until).arg(lift));
    }
    QCoro::Task<VoidResult> banMember(QString c, QString u) override
    {
        co_return done(QStringLiteral("banMember %1 %2").arg(c, u));
    }
    QCoro::Task<VoidResult> unbanMember(QString c, QString u) override
    {
        co_return done(QStringLiteral("unbanMember %1 %2").arg(c, u));
    }
    QCoro::Task<VoidResult> setDefaultPermissions(QString c, qint64 perms) override
    {
        co_return done(QStringLiteral("setDefaultPermissions %1 %2").arg(c).arg(perms));
    }
    QCoro::Task<VoidResult> transferOwnership(QString c, QString u) override
    {
        co_return done(QStringLiteral("transferOwnership %1 %2").arg(c, u));
    }
    // Only the slow mode seconds of the settings are listed; a test cannot see the other settings
    // from here.
    QCoro::Task<VoidResult> setChatSettings(QString c, state::AdminChatSettings s) override
    {
        co_return done(QStringLiteral("setChatSettings %1 %2").arg(c).arg(s.slowmodeSeconds));
    }
    // The last argument is not listed, so a test sees just the chat and the new name.
    QCoro::Task<VoidResult> setChatInfo(QString c, QString name, QString) override
    {
        co_return done(QStringLiteral("setChatInfo %1 %2").arg(c, name));
    }
    // Driven by tagCode alone. A failure carries both the status derived from the code and the raw
    // code, so tests can reach handling that depends on either; 6, for example, is ALREADY_EXISTS
    // in gRPC.
    QCoro::Task<VoidResult> setChatUsername(QString c, QString tag) override
    {
        calls << QStringLiteral("setChatUsername %1 %2").arg(c, tag);
        co_return tagCode == 0
            ? VoidResult::success({})
            : VoidResult::failure(services::statusFromGrpcCode(tagCode), QStringLiteral("no"), tagCode);
    }
    // Answers wait until released, in any order.
    std::vector<std::pair<QString, std::shared_ptr<SendGate>>> tagChecks;
    // A tag with no entry gets a default-built answer, not a failure.
    QHash<QString, state::TagCheck> tagAnswers;
    // Each check waits on a gate of its own, even when its answer is already known. The answer is
    // looked up after the gate opens, so a test may still fill tagAnswers while the check is
    // pending.
    QCoro::Task<Result<state::TagCheck>> checkChatUsername(QString c, QString tag) override
    {
        calls << QStringLiteral("checkChatUsername %1 %2").arg(c, tag);
        // Shared between the list and the suspended call, so the gate stays alive for whichever of
        // them needs it longer.
        auto gate = std::make_shared<SendGate>();
        tagChecks.emplace_back(tag, gate);
        co_await qCoro(gate.get(), &SendGate::opened);
        co_return Result<state::TagCheck>::success(tagAnswers.value(tag));
    }
    // Releases the checks for this tag and leaves the others waiting, which lets a test deliver
    // the answer for an older tag after that for a newer one. Entries stay in the list; opening
    // the gate of a finished check wakes nobody.
    void releaseCheck(const QString &tag)
    {
        for (auto &[t, gate] : tagChecks)
            if (t == tag)
                gate->open();
    }
    // The tag write answers with this gRPC code (0: stored).
    int tagCode = 0;
    // The address depends on the extension alone: "jpg" gives "/media/a.jpg", whatever the bytes
    // are.
    QCoro::Task<Result<QString>> uploadBytes(QByteArray, QString ext) override
    {
        co_return answer(QStringLiteral("uploadBytes ") + ext, QStringLiteral("/media/a.") + ext);
    }
    QCoro::Task<VoidResult> setChatAvatar(QString c, QString path) override
    {
        co_return done(QStringLiteral("setChatAvatar %1 %2").arg(c, path));
    }
    QCoro::Task<VoidResult> setDiscussionGroup(QString c, QString g) override
    {
        co_return done(QStringLiteral("setDiscussionGroup %1 %2").arg(c, g));
    }
    QCoro::Task<Result<QList<model::InviteLink>>> inviteLinks(QString c) override
    {
        co_return answer(QStringLiteral("inviteLinks ") + c, links);
    }
    std::shared_ptr<SendGate> createGate; // holds link creations while set
    // The call is listed only after the gate has opened, so a held creation does not show in
    // `calls` yet.
    QCoro::Task<Result<model::InviteLink>> createInviteLink(QString c, qint64 expiresAt, int limit) override
    {
        // The local copy keeps the gate alive while the call is suspended, even if the test resets
        // createGate in the meantime.
        if (auto gate = createGate)
            co_await qCoro(gate.get(), &SendGate::opened);
        model::InviteLink link;
        link.token = QStringLiteral("new");
        link.expiresAt = expiresAt;
        link.usageLimit = limit;
        auto result = answer(QStringLiteral("createInviteLink %1 %2 %3").arg(c).arg(expiresAt).arg(limit), link);
        // Only a successful creation joins the list, so a later inviteLinks() shows it as the
        // service would. Each link made here has the same token, "new".
        if (result.ok())
            links.append(link);
        co_return result;
    }
    QCoro::Task<VoidResult> revokeInviteLink(QString c, QString token) override
    {
        co_return done(QStringLiteral("revokeInviteLink %1 %2").arg(c, token));
    }
    // The log always holds a single "ban" entry, independent of the bans a test has made.
    QCoro::Task<Result<QList<model::AdminActionEntry>>> recentActions(QString c) override
    {
        model::AdminActionEntry e;
        e.action = QStringLiteral("ban");
        co_return answer(QStringLiteral("recentActions ") + c, QList<model::AdminActionEntry>{e});
    }
    model::InvitePreview previewAnswer;
    QCoro::Task<Result<model::InvitePreview>> previewInvite(QString code) override
    {
        co_return answer(QStringLiteral("previewInvite ") + code, previewAnswer);
    }
    std::shared_ptr<SendGate> joinGate; // holds joins while set
    // Listing and the check of `failing` come after the gate, so a test can still decide the
    // outcome of a held join. Success gives a group with the id "g9" for any code.
    QCoro::Task<Result<model::Chat>> joinByInvite(QString code) override
    {
        if (auto gate = joinGate)
            co_await qCoro(gate.get(), &SendGate::opened);
        model::Chat chat;
        chat.id = QStringLiteral("g9");
        chat.group = true;
        co_return answer(QStringLiteral("joinByInvite ") + code, chat);
    }
    // The second argument is not listed. The outcome comes from `created` and createFailure, so
    // putting "createGroup" into `failing` has no effect.
    QCoro::Task<Result<model::Chat>> createGroup(QString name, QString, QStringList ids, QString kind) override
    {
        calls << QStringLiteral("createGroup %1 %2 %3").arg(name, ids.join(u','), kind);
        co_return created ? Result<model::Chat>::success(*created) : createFailure;
    }
    QCoro::Task<VoidResult> clearHistory(QString c) override { co_return done(QStringLiteral("clearHistory ") + c); }
};

} // namespace
