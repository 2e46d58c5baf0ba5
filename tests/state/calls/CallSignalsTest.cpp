// Call signalling of the main window: the ring protocol it sends, the call window it opens, the mirror the call
// window's reports feed, the ending with its final signal and sound, incoming rings with their mute windows, and
// the admin right of a group call's window learnt after it opened.
#include "AppStateFixture.h"
#include "FakeAdmin.h"

#include "state/admin/AdminState.h"
#include "state/calls/CallSignals.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"

#include <QPromise>
#include <QSignalSpy>

#include <qcorofuture.h>

namespace {

// Records what the call signalling asks of the window. Opening, ending, closing, focusing and
// admin changes go to one log, so tests can compare their order across calls.
struct FakeCallWindow : state::CallWindowPort
{
    QList<state::CallWindowRequest> opened;
    // Runs parallel to the opened requests: the token at an index belongs to the request at the
    // same index.
    QStringList tokens;
    QStringList log;
    void open(const state::CallWindowRequest &r, const QString &token) override
    {
        opened << r;
        tokens << token;
        log << QStringLiteral("open ") + r.chatId;
    }
    void end() override { log << QStringLiteral("end"); }
    void close() override { log << QStringLiteral("close"); }
    void focus() override { log << QStringLiteral("focus"); }
    // Left out of the log so that the exact comparisons of the log do not depend on it.
    void meta(quint32) override { }
    void admin(const QString &chatId, bool admin) override
    {
        log << QStringLiteral("admin %1 %2").arg(chatId, admin ? QStringLiteral("yes") : QStringLiteral("no"));
    }
};

// The admin states are asked for at once and answer when the test lets them, with the role set by then.
class HeldAdmin : public FakeAdmin
{
public:
    // One gate for each load still waiting. The list and the suspended coroutine share ownership,
    // so a gate outlives its removal from the list.
    std::vector<std::shared_ptr<QPromise<void>>> held;
    QCoro::Task<Result<model::ChatAdminState>> adminState(QString c) override
    {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        held.push_back(gate);
        // Recorded before the wait, so a test can see that the load was asked for without letting
        // it answer.
        calls << QStringLiteral("adminState ") + c;
        co_await gate->future();
        // The failure switch and the role are read after the gate opens. A test can therefore set
        // them between the request and the release, and the answer reflects the later values.
        if (failing.contains(QStringLiteral("adminState")))
            co_return Result<model::ChatAdminState>::failure(services::Status::Offline, QStringLiteral("down"));
        co_return Result<model::ChatAdminState>::success(state);
    }
    void release()
    {
        // The list is emptied before the gates are finished, so a load started by one of the
        // answers gets a gate in the fresh list instead of growing the one being walked.
        for (auto &gate : std::exchange(held, {}))
            gate->finish();
        // Finishing a gate only queues the continuation. Several passes let the answer travel
        // through the coroutines that wait on one another.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Starts, stops and the end sound share one log, with "ringback" for our own call and "ring" for
// an incoming one, so the last entry tells what was asked for most recently.
struct FakeCallSounds : state::CallSoundPort
{
    QStringList log;
    void startOutgoingRing() override { log << QStringLiteral("ringback"); }
    void startIncomingRing() override { log << QStringLiteral("ring"); }
    void stopRing() override { log << QStringLiteral("stop"); }
    void playEnd() override { log << QStringLiteral("end"); }
};

// The scripted service with a refusal of the "ring" signal on demand.
class RingBackend : public FakeBackend
{
public:
    // Zero means no refusal. The code also travels in the failure beside the status made from it.
    int ringFailCode = 0;
    QString ringFailText;
    QCoro::Task<services::VoidResult> ring(QString c, QString k, QString m) override
    {
        // Only the "ring" kind is refused; accept, decline, cancel and the rest still reach the
        // scripted service. The refused attempt is recorded in the same form as the others, so the
        // list of signals stays complete.
        if (ringFailCode && k == QLatin1String("ring")) {
            calls << QStringLiteral("ring %1 %2 %3").arg(c, k, m);
            co_return services::VoidResult::failure(
                services::statusFromGrpcCode(ringFailCode), ringFailText, ringFailCode);
        }
        co_return co_await FakeBackend::ring(c, k, m);
    }
};

// Builds the whole application state on fakes and drives only its call signalling. User actions,
// window reports and remote rings go in; the fakes' logs, the toast and the call's phase come out.
// Time moves only when a test advances the clock.
class CallSignalsTest : public AppStateTest
{
protected:
    FakeCallWindow window;
    FakeCallSounds callSounds;
    RingBackend ringBackend;
    HeldAdmin admin;

    void SetUp() override
    {
        state::AppState::Ports ports;
        ports.backend = &ringBackend;
        ports.snapshots = &snapshots;
        ports.notifier = &notifier;
        ports.sounds = &sounds;
        ports.account = &account;
        ports.clock = &clock;
        app = std::make_unique<state::AppState>(ports);
        // The admin backend and the call ports are not part of the constructor's ports, so they
        // are set on the finished state, before any chat is loaded.
        app->admin()->setBackend(&admin);
        calls()->setCallPorts(&window, &callSounds);
        calls()->setSessionToken([] { return QStringLiteral("session-token"); });
        auto g = chat(QStringLiteral("g1"), {}, true);
        auto saved = chat(QStringLiteral("saved"));
        saved.saved = true;
        auto channel = chat(QStringLiteral("news"));
        channel.kind = QStringLiteral("channel");
        auto off = chat(QStringLiteral("quiet"), {}, true);
        off.callsDisabled = true;
        // Two one-to-one chats with peers u2 and u3, a group that allows calls, and three chats
        // that must refuse them, each for a different reason.
        ringBackend.chats = {chat(QStringLiteral("c1"), QStringLiteral("u2")),
            chat(QStringLiteral("c2"), QStringLiteral("u3")), g, saved, channel, off};
        auto loading = app->chatList()->loadFromServer();
        // Lets the list arrive, since starting a call depends on the chat's kind and flags.
        QCoreApplication::processEvents();
    }

    // A load the test never let answer would stay suspended past the state: it answers before the state goes.
    void TearDown() override
    {
        admin.release();
        AppStateTest::TearDown();
    }

    state::CallSignals *calls() { return app->calls(); }
    // "none" is this helper's own word for no call at all; an ended call still has a phase until
    // it is cleared.
    QString phase() { return calls()->call() ? calls()->call()->phase : QStringLiteral("none"); }
    // Returns signals of every kind, not just "ring": the prefix is the name of the service call,
    // followed by chat, kind and mode.
    QStringList rings() { return ringBackend.callsStartingWith(QStringLiteral("ring ")); }
    void report(
        const QString &chatId, bool connected, QList<model::Participant> parts, qint64 sec = 0, bool muted = false)
    {
        // The report takes its fields in another order than this helper: seconds, muted,
        // connected, participants.
        calls()->onCallWindowState(state::CallWindowReport{chatId, sec, muted, connected, parts});
    }
    // The default caller is u2 for any chat. Our own id is u1, so a ring from ourselves has to
    // name its caller.
    void ringIn(const QString &chatId, const QString &kind, const QString &mode = QStringLiteral("audio"),
        const QString &caller = QStringLiteral("u2"))
    {
        calls()->onRemoteRing(chatId, kind, mode, QStringLiteral("Boris"), caller);
    }
};

TEST_F(CallSignalsTest, RefusedChatsShowTheirToastAndStartNothing)
{
    const std::pair<const char *, const char *> cases[] = {{"saved", "Нельзя позвонить в Избранное"},
        {"news", "В канале нет звонков"}, {"quiet", "Звонки отключены в этой группе"}};
    // The reason is checked per chat, while the window and the signals are checked after the loop,
    // where anything sent by any of the three would show.
    for (const auto &[id, toast] : cases) {
        calls()->startCall(QString::fromLatin1(id), false);
        EXPECT_EQ(app->toast(), QString::fromUtf8(toast));
        EXPECT_FALSE(calls()->inCall());
    }
    EXPECT_TRUE(window.opened.isEmpty());
    EXPECT_TRUE(rings().isEmpty());
}

TEST_F(CallSignalsTest, AnUnansweredCallTimesOutAfterThirtySecondsWithoutACancel)
{
    calls()->startCall(QStringLiteral("c1"), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(rings(), QStringList{QStringLiteral("ring c1 ring audio")});
    ASSERT_EQ(window.opened.size(), 1);
    const auto &r = window.opened[0];
    EXPECT_EQ(r.selfId, QStringLiteral("u1"));
    // Our own one-to-one call opens with the microphone unpublished and no lobby. Group calls and
    // accepted calls differ, as the tests below show.
    EXPECT_FALSE(r.publishMic);
    EXPECT_FALSE(r.lobby);
    EXPECT_EQ(r.chatName, QStringLiteral("Chat c1"));
    EXPECT_EQ(window.tokens, QStringList{QStringLiteral("session-token")});
    EXPECT_EQ(callSounds.log, QStringList{QStringLiteral("ringback")});
    EXPECT_EQ(phase(), QStringLiteral("outgoing"));

    // 29,999 ms is one short of the limit, so the next millisecond lands exactly on 30,000 and
    // must already end the call.
    clock.advance(29999);
    EXPECT_EQ(phase(), QStringLiteral("outgoing"));
    clock.advance(1);
    EXPECT_EQ(app->toast(), QStringLiteral("Не отвечает"));
    EXPECT_EQ(phase(), QStringLiteral("ended"));
    // The "timeout" signal takes the place of the "cancel" that a hang-up would send; the other
    // side gets one final signal, not two.
    EXPECT_EQ(rings(), (QStringList{QStringLiteral("ring c1 ring audio"), QStringLiteral("ring c1 timeout audio")}));
    EXPECT_EQ(window.log.mid(1), (QStringList{QStringLiteral("end"), QStringLiteral("close")}));
    EXPECT_EQ(callSounds.log.last(), QStringLiteral("end"));
    // The ended call stays readable for 1,100 ms (1,099 + 1) so that its ending can be shown, and
    // then it is cleared.
    clock.advance(1099);
    EXPECT_TRUE(calls()->inCall());
    clock.advance(1);
    EXPECT_FALSE(calls()->inCall());
}

TEST_F(CallSignalsTest, EndingSendsCancelOrEndOnceByPhase)
{
    // Still ringing: "cancel"; a second hang-up sends nothing more.
    calls()->startCall(QStringLiteral("c1"), true);
    calls()->endCall();
    // The call is still held here in its ended phase, so this second hang-up does find a call and
    // must recognise that it is over.
    calls()->endCall();
    EXPECT_EQ(rings(), (QStringList{QStringLiteral("ring c1 ring video"), QStringLiteral("ring c1 cancel video")}));
    // Past the 1,100 ms clear-up, so the next call starts from nothing.
    clock.advance(2000);

    // Answered: the callee's tile makes the call active and stops the ringback; hanging up sends "end".
    calls()->startCall(QStringLiteral("c2"), false);
    report(QStringLiteral("c2"), true, {{QStringLiteral("u1"), QStringLiteral("Anna"), true, false}});
    EXPECT_EQ(phase(), QStringLiteral("outgoing")); // alone in the room
    report(QStringLiteral("c2"), true,
        {{QStringLiteral("u1"), QStringLiteral("Anna"), true, false},
            {QStringLiteral("u3"), QStringLiteral("V"), true, true}});
    EXPECT_EQ(phase(), QStringLiteral("active"));
    EXPECT_EQ(callSounds.log.last(), QStringLiteral("stop"));
    // The window reports our own tile by user id; the mirror renames it.
    EXPECT_EQ(calls()->call()->participants[0].id, QStringLiteral("me"));
    // Here the window ends the call first and the hang-up comes second. One "end" goes out
    // whichever side starts the ending.
    calls()->onCallWindowEnded(QStringLiteral("c2"), 17, QStringLiteral("hangup"));
    calls()->endCall();
    EXPECT_EQ(rings().mid(2), (QStringList{QStringLiteral("ring c2 ring audio"), QStringLiteral("ring c2 end audio")}));
    // The window's final 17 seconds are kept on the ended call, still readable because the clock
    // has not moved.
    EXPECT_EQ(calls()->call()->sec, 17);
}

TEST_F(CallSignalsTest, GroupCallsHaveALobbyNoTimeOutAndNoRingback)
{
    calls()->startCall(QStringLiteral("g1"), false);
    ASSERT_EQ(window.opened.size(), 1);
    EXPECT_TRUE(window.opened[0].group);
    EXPECT_TRUE(window.opened[0].lobby);
    EXPECT_TRUE(window.opened[0].publishMic);
    EXPECT_TRUE(callSounds.log.isEmpty());
    // Twice the 30 seconds after which a one-to-one call gives up.
    clock.advance(60000);
    EXPECT_EQ(phase(), QStringLiteral("outgoing"));
    // A group call is active on connecting, even alone.
    report(QStringLiteral("g1"), true, {{QStringLiteral("u1"), QStringLiteral("Anna"), true, false}});
    EXPECT_EQ(phase(), QStringLiteral("active"));
}

TEST_F(CallSignalsTest, ARefusedRingEndsTheCallWithTheRoomText)
{
    // In gRPC 7 is PERMISSION_DENIED. The toast is the application's own wording, not the
    // service's text.
    ringBackend.ringFailCode = 7;
    ringBackend.ringFailText = QStringLiteral("user blocked you");
    calls()->startCall(QStringLiteral("c1"), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->toast(), QStringLiteral("Вы не можете позвонить этому пользователю"));
    EXPECT_EQ(phase(), QStringLiteral("ended"));
    // The callee was never rung, so there is nothing to cancel.
    EXPECT_EQ(rings(), QStringList{QStringLiteral("ring c1 ring audio")}); // no "cancel"
}

TEST_F(CallSignalsTest, StaleTimersOfAnEndedCallLeaveTheNextOneAlone)
{
    // The times, counted from this call: c1 ends at 0 and c2 starts at 500. The clock then stands
    // at 1,200, past c1's clear-up at 1,100, and finally at 30,200, past c1's no-answer limit of
    // 30,000 but short of c2's at 30,500. A timer that did not check which call it belongs to
    // would end or clear c2.
    calls()->startCall(QStringLiteral("c1"), false);
    calls()->endCall();
    clock.advance(500);
    calls()->startCall(QStringLiteral("c2"), false);
    clock.advance(700); // c1's clear-up time passes
    ASSERT_TRUE(calls()->inCall());
    EXPECT_EQ(calls()->call()->chatId, QStringLiteral("c2"));
    clock.advance(29000); // c1's no-answer time passes, c2's has not
    EXPECT_EQ(phase(), QStringLiteral("outgoing"));
    EXPECT_EQ(ringBackend.callsStartingWith(QStringLiteral("ring c1 timeout")).size(), 0);
}

TEST_F(CallSignalsTest, TheMirrorCountsFromTheConnectionAndRedrawsOnlyOnChange)
{
    calls()->startCall(QStringLiteral("g1"), false);
    // The spies are attached after the start, so the counts cover only what the reports cause.
    QSignalSpy changed(calls(), &state::CallSignals::callChanged);
    QSignalSpy seconds(calls(), &state::CallSignals::callSecondsChanged);
    const QList<model::Participant> parts{{QStringLiteral("u1"), QStringLiteral("Anna"), true, false}};
    // The first connected report sets the base of the count at 5 seconds.
    report(QStringLiteral("g1"), true, parts, 5);
    EXPECT_EQ(calls()->callSeconds(), 5);
    EXPECT_EQ(changed.count(), 1);
    clock.advance(3000);
    // Three seconds on the clock give 5 + 3 = 8; the 99 in this report is ignored. The only other
    // difference is the speaking flag.
    report(QStringLiteral("g1"), true, {{QStringLiteral("u1"), QStringLiteral("Anna"), true, true}}, 99);
    EXPECT_EQ(calls()->callSeconds(), 8); // counted from the connection, not the report
    EXPECT_EQ(changed.count(), 1); // speaking alone needs no redraw
    // A report for a chat other than the call's own must leave the mirror untouched.
    report(QStringLiteral("other"), true, parts, 1);
    EXPECT_EQ(calls()->callSeconds(), 8);
    // The mute flag is a visible change, so this report does cause a second redraw.
    report(QStringLiteral("g1"), true, parts, 8, true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_GE(seconds.count(), 2);
}

TEST_F(CallSignalsTest, IncomingRingsTimeOutAndMuteAfterDeclineAndAccept)
{
    ringIn(QStringLiteral("c1"), QStringLiteral("ring"), QStringLiteral("video"));
    ASSERT_TRUE(calls()->ringing());
    EXPECT_EQ(callSounds.log, QStringList{QStringLiteral("ring")});
    // An incoming ring lasts 40 seconds, ten more than our own call waits for an answer.
    clock.advance(40000);
    EXPECT_FALSE(calls()->ringing());
    // Muted for 4 s after the time-out.
    ringIn(QStringLiteral("c1"), QStringLiteral("ring"));
    EXPECT_FALSE(calls()->ringing());
    // The mute runs from 40,000 to 44,000 and its end is open: a ring exactly at 44,000 gets
    // through. The ring dropped in between did not extend it.
    clock.advance(4000);
    ringIn(QStringLiteral("c1"), QStringLiteral("ring"));
    ASSERT_TRUE(calls()->ringing());

    // A decline that names another chat is ignored, so a late tap on an old ring cannot dismiss
    // the current one. Without a name it applies to whatever is ringing.
    calls()->declineIncoming(QStringLiteral("other"));
    EXPECT_TRUE(calls()->ringing());
    calls()->declineIncoming();
    EXPECT_FALSE(calls()->ringing());
    QCoreApplication::processEvents();
    // The exact list also shows that neither the time-out nor the muted ring sent anything.
    EXPECT_EQ(rings(), QStringList{QStringLiteral("ring c1 decline audio")});
    // The same 4 second mute follows a decline, checked one millisecond before its end and then at
    // it.
    clock.advance(3999);
    ringIn(QStringLiteral("c1"), QStringLiteral("ring"));
    EXPECT_FALSE(calls()->ringing());
    clock.advance(1);
    ringIn(QStringLiteral("c1"), QStringLiteral("ring"), QStringLiteral("video"));
    ASSERT_TRUE(calls()->ringing());

    calls()->acceptIncoming();
    EXPECT_FALSE(calls()->ringing());
    ASSERT_TRUE(calls()->inCall());
    EXPECT_TRUE(calls()->call()->video);
    ASSERT_FALSE(window.opened.isEmpty());
    // The user has answered, so the microphone is published from the start, unlike in our own
    // one-to-one call.
    EXPECT_TRUE(window.opened.last().publishMic);
    QCoreApplication::processEvents();
    EXPECT_EQ(rings().last(), QStringLiteral("ring c1 accept video")); // and no "ring" of our own
    EXPECT_EQ(ringBackend.callsStartingWith(QStringLiteral("ring c1 ring")).size(), 0);
}

TEST_F(CallSignalsTest, AcceptingWhileAnotherCallRunsEndsThatCallFirst)
{
    // The ring has to come before our own call: one that arrives during a call is answered with
    // "busy" and could not be accepted.
    ringIn(QStringLiteral("c2"), QStringLiteral("ring"));
    calls()->startCall(QStringLiteral("c1"), false);
    calls()->acceptIncoming(QStringLiteral("c2"));
    QCoreApplication::processEvents();
    // c1 was never answered, so its final signal is "cancel", and it goes out before c2 is
    // accepted.
    EXPECT_EQ(rings(),
        (QStringList{QStringLiteral("ring c1 ring audio"), QStringLiteral("ring c1 cancel audio"),
            QStringLiteral("ring c2 accept audio")}));
    ASSERT_TRUE(calls()->inCall());
    EXPECT_EQ(calls()->call()->chatId, QStringLiteral("c2"));
    // The port's end and close name no chat, so c1's window must be finished before c2's opens, or
    // they would hit the new one.
    EXPECT_EQ(window.log,
        (QStringList{
            QStringLiteral("open c1"), QStringLiteral("end"), QStringLiteral("close"), QStringLiteral("open c2")}));
}

TEST_F(CallSignalsTest, InvitesJoinTheNamedChatAndABareInviteRingsTheChatItself)
{
    // The ring arrives in c2 but asks us into g1, and accepting goes by the chat to join, not the
    // chat it came through.
    ringIn(QStringLiteral("c2"), QStringLiteral("invite:g1"));
    ASSERT_TRUE(calls()->ringing());
    EXPECT_EQ(calls()->incoming()->joinChatId, QStringLiteral("g1"));
    calls()->acceptIncoming(QStringLiteral("g1"));
    ASSERT_TRUE(calls()->inCall());
    EXPECT_EQ(calls()->call()->chatId, QStringLiteral("g1"));
    calls()->endCall();
    // Long enough for the clear-up and for any mute left by the accepted ring.
    clock.advance(30000);

    // "invite:" with nothing after it is not an invitation to another chat.
    ringIn(QStringLiteral("c1"), QStringLiteral("invite:"));
    EXPECT_FALSE(calls()->ringing());
}

TEST_F(CallSignalsTest, ARingDuringAnotherCallGetsBusyAndOwnRingsAreIgnored)
{
    // Two kinds of ring meet this call: one from a person is answered with "busy", one from a
    // group is not answered at all.
    calls()->startCall(QStringLiteral("c1"), false);
    ringIn(QStringLiteral("c2"), QStringLiteral("ring"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(calls()->ringing());
    EXPECT_EQ(rings().last(), QStringLiteral("ring c2 busy audio"));
    // A group's ring is ignored without an answer.
    ringIn(QStringLiteral("g1"), QStringLiteral("ring"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ringBackend.callsStartingWith(QStringLiteral("ring g1")).size(), 0);
    calls()->endCall();
    clock.advance(2000);
    // Nothing else could stop this ring: the call is cleared, so it is dropped because the caller
    // is our own id.
    ringIn(QStringLiteral("c2"), QStringLiteral("ring"), QStringLiteral("audio"), QStringLiteral("u1"));
    EXPECT_FALSE(calls()->ringing());
}

TEST_F(CallSignalsTest, AGroupCallAnsweredByTheRingLearnsTheRightOnceTheChatsAdminStateLoads)
{
    // The second value is the line the window log must gain, or null where the role brings no
    // right and the window is told nothing.
    const std::pair<const char *, const char *> cases[]
        = {{"owner", "admin g1 yes"}, {"admin", "admin g1 yes"}, {"member", nullptr}};
    for (const auto &[role, told] : cases) {
        SCOPED_TRACE(role);
        // Without this the role loaded in the previous round would still be known, the window
        // would open with it and no load would be made.
        app->chatStore()->adminStates().remove(QStringLiteral("g1"));
        admin.calls.clear();
        window.log.clear();
        ringIn(QStringLiteral("g1"), QStringLiteral("ring"));
        calls()->acceptIncoming();
        // The window opens at once and without the right; it does not wait for the admin state.
        ASSERT_EQ(window.log, QStringList{QStringLiteral("open g1")});
        EXPECT_FALSE(window.opened.last().admin);
        EXPECT_EQ(admin.calls, QStringList{QStringLiteral("adminState g1")});
        // Set after the request went out, which works because the held load reads the role when it
        // is released.
        admin.state.myRole = QString::fromLatin1(role);
        admin.release();
        EXPECT_EQ(window.log.mid(1), told ? QStringList{QString::fromLatin1(told)} : QStringList{});
        // Another load with the same answer tells the window nothing new.
        app->nav()->requestAdminState(QStringLiteral("g1"));
        admin.release();
        // Two entries are the opening and the one admin line, one entry the opening alone; the
        // repeated answer must add nothing.
        EXPECT_EQ(window.log.size(), told ? 2 : 1);
        calls()->endCall();
        // Lets the ended call clear and any mute on g1 run out, or the ring of the next round
        // could be dropped.
        clock.advance(30000);
    }
}

TEST_F(CallSignalsTest, AKnownRightOpensTheWindowWithItAndALaterChangeFollows)
{
    model::ChatAdminState owner;
    owner.myRole = QStringLiteral("owner");
    // Placed straight in the store, as an earlier load would have left it, so the start of the
    // call has no need to ask the service.
    app->chatStore()->adminStates().insert(QStringLiteral("g1"), owner);
    calls()->startCall(QStringLiteral("g1"), false);
    ASSERT_EQ(window.opened.size(), 1);
    EXPECT_TRUE(window.opened[0].admin);
    EXPECT_TRUE(admin.calls.isEmpty());

    // Demoted during the call: the live event's reload takes the entries away.
    admin.state.myRole = QStringLiteral("member");
    app->nav()->requestAdminState(QStringLiteral("g1"));
    admin.release();
    // Only the change is reported: the window already had the right from its request, so no "yes"
    // line comes first.
    EXPECT_EQ(window.log, (QStringList{QStringLiteral("open g1"), QStringLiteral("admin g1 no")}));
    calls()->endCall();
    clock.advance(2000);

    // A one-to-one call has no admin right to load.
    admin.calls.clear();
    calls()->startCall(QStringLiteral("c1"), false);
    EXPECT_TRUE(admin.calls.isEmpty());
}

TEST_F(CallSignalsTest, AnAnswerAfterTheCallOrAFailedLoadTellsNoWindow)
{
    calls()->startCall(QStringLiteral("g1"), false);
    // The load asked for by the call is still held when the call ends, so its answer finds a call
    // in the ended phase.
    calls()->endCall();
    admin.state.myRole = QStringLiteral("owner");
    admin.release();
    EXPECT_FALSE(window.log.join(u' ').contains(QStringLiteral("admin")));
    clock.advance(2000);

    // The next call finds the right loaded; a failed load keeps what the window has.
    calls()->startCall(QStringLiteral("g1"), false);
    // The late answer was stored even though no window was told, so this call gets the right in
    // its opening request and the log has no admin line.
    EXPECT_TRUE(window.opened.last().admin);
    admin.failing.insert(QStringLiteral("adminState"));
    app->nav()->requestAdminState(QStringLiteral("g1"));
    admin.release();
    // The failed load must not be taken as a lost right, which would show here as an "admin g1 no"
    // entry.
    EXPECT_FALSE(window.log.join(u' ').contains(QStringLiteral("admin")));
}

} // namespace
