/*
 * Follows a call room from its token request through joining, media changes and lost connections
 * to its shutdown, against a fake room that records calls and can be told to fail or hold.
 * Constructing a LiveKitRoom creates its fake and enters it in the session; connect() then fetches
 * a token, joins and publishes the microphone, at once or when someone else arrives. Tests act as
 * the far side by adding participants or emitting the fake's signals, then read the phase, the
 * error texts and the recorded calls. Operations are coroutines, so they are awaited before
 * checking unless the test is about interrupting them.
 */
#include "features/calls/LiveKitRoom.h"

#include "support/SpinUntil.h"
#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using calls::LiveKitRoom;
using calls::LkPhase;
using calls::LkToken;
using rtcfake::FakeParticipant;
using rtcfake::FakePublication;
using rtcfake::FakeRoom;

namespace {

// Tests take options(), change what they need and pass the result to make(). The factory, session
// and preferences are shared by all rooms of one test.
struct RoomFixture : ::testing::Test
{
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    int ringStops = 0;
    QHash<QString, bool> prefs;

    // With true the microphone goes out as soon as the room has joined. With false it is held back
    // until another participant is there, as for an outgoing call that is still ringing.
    LiveKitRoom::Options options(bool publishMicImmediately = true)
    {
        LiveKitRoom::Options o;
        o.publishMicImmediately = publishMicImmediately;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.stopRing = [this] { ++ringStops; };
        o.initialize = [] { return true; };
        // Keeps "not stored" apart from a stored false, so a missing key falls back to the room's
        // default.
        o.readPref = [this](const QString &key) -> std::optional<bool> {
            if (!prefs.contains(key))
                return std::nullopt;
            return prefs.value(key);
        };
        o.tokenFetcher = []() -> QCoro::Task<services::Result<LkToken>> {
            co_return services::Result<LkToken>::success(LkToken{QStringLiteral("wss://rooms"), QStringLiteral("jwt")});
        };
        return o;
    }

    std::unique_ptr<LiveKitRoom> make(LiveKitRoom::Options o)
    {
        return std::make_unique<LiveKitRoom>(
            QStringLiteral("Anna"), QStringLiteral("u-anna"), QStringLiteral("talvik-c1"), std::move(o));
    }

    // Refers to the newest fake, so it is usable only after make(), and a reference taken from it
    // belongs to that room alone.
    FakeRoom &fake() { return *rooms.last; }
    // The local participant exists only once the room has joined. Calling this before connect()
    // has finished would dereference a null pointer.
    FakeParticipant &local() { return *fake().local(); }
};

TEST(CallErrorTexts, FriendlyCallErrorFollowsTheTableInOrder)
{
    struct Case
    {
        int code;
        const char *message;
        const char *text;
    };
    // The numbers are gRPC status codes, and kNoGrpcCode marks errors that did not come from such
    // a call. Code 7 is refined by its message, ignoring case, while 8, 14 and 16 each have one
    // fixed text. The word "quota" matters only without a gRPC code: with code 13 it gives the
    // general text.
    const Case cases[] = {
        // The first matching row wins: "does not accept" comes before "block" and "disabled".
        {7, "User does not accept calls; blocked and disabled", "Пользователь не принимает звонки"},
        {7, "cannot ACCEPT CALL", "Пользователь не принимает звонки"},
        {7, "You are BLOCKED by this user (calls disabled)", "Вы не можете позвонить этому пользователю"},
        {7, "calls are disabled in this chat", "Звонки отключены в этой группе"},
        {7, "feature Disabled", "Звонки отключены в этой группе"},
        {7, "", "Звонок недоступен"},
        {8, "slow down", "Слишком много попыток. Попробуйте позже"},
        {14, "unavailable", "Нет связи с сервером. Проверьте соединение"},
        {16, "no token", "Войдите в аккаунт, чтобы звонить"},
        {13, "quota", "Не удалось начать звонок"},
        {services::kNoGrpcCode, "Monthly QUOTA reached",
            "Сервер звонков исчерпал лимит минут по тарифу. Звонки не будут работать, пока владелец проекта не "
            "продлит план."},
        {services::kNoGrpcCode, "rate Limit Exceeded",
            "Сервер звонков исчерпал лимит минут по тарифу. Звонки не будут работать, пока владелец проекта не "
            "продлит план."},
        {services::kNoGrpcCode, "please contact the project owner",
            "Сервер звонков исчерпал лимит минут по тарифу. Звонки не будут работать, пока владелец проекта не "
            "продлит план."},
        {services::kNoGrpcCode, "socket closed", "Не удалось связаться с сервером звонков. Проверьте соединение"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LiveKitRoom::friendlyCallError(c.code, QString::fromUtf8(c.message)), QString::fromUtf8(c.text))
            << c.code << " " << c.message;
    }
}

// Classes are recognised by fragments anywhere in the text, because the same cause is worded
// differently: by an error name, as in "NotAllowedError", or by a plain sentence, as in
// "Permission denied". Text that matches nothing gets the general message.
TEST(CallErrorTexts, MediaErrorsMapToTheFourClasses)
{
    const std::pair<const char *, const char *> cases[] = {
        {"NotAllowedError: refused",
            "Нет доступа к микрофону. Разрешите его в браузере и нажмите «Включить микрофон»."},
        {"pa_context: Permission denied",
            "Нет доступа к микрофону. Разрешите его в браузере и нажмите «Включить микрофон»."},
        {"NotFoundError: no source", "Микрофон не найден. Подключите его и нажмите «Включить микрофон»."},
        {"Requested device not found", "Микрофон не найден. Подключите его и нажмите «Включить микрофон»."},
        {"NotReadableError: busy", "Микрофон занят другим приложением."},
        {"TrackStartError", "Микрофон занят другим приложением."},
        // Permission wins over a later class in the same text.
        {"NotFoundError after Permission check",
            "Нет доступа к микрофону. Разрешите его в браузере и нажмите «Включить микрофон»."},
        {"something else", "Не удалось включить микрофон."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(LiveKitRoom::describeMediaError(QString::fromUtf8(error)), QString::fromUtf8(text)) << error;
}

TEST_F(RoomFixture, ConnectJoinsOncePublishesTheMicWithStoredChoicesAndSetsTheSession)
{
    prefs.insert(QStringLiteral("call_noise"), false);
    auto room = make(options());
    // Already current before connecting, so code that looks for a call finds this one while it is
    // still being set up.
    EXPECT_EQ(session.current(), room.get());
    EXPECT_TRUE(fake().options.dynacast);
    EXPECT_EQ(fake().options.camera.maxBitrate, 800000);
    // The first task is dropped without waiting, which does not cancel it. The second call arrives
    // while the room is connecting or connected and must not join again, so one connect is
    // counted.
    room->connect();
    wait(room->connect());
    EXPECT_EQ(room->phase(), LkPhase::Connected);
    EXPECT_EQ(fake().connectCalls, 1);
    EXPECT_EQ(fake().connectedUrl, QStringLiteral("wss://rooms"));
    // Publishing is a single call that already carries the stored choices: noise suppression is
    // off from the preference, and echo cancellation, with no entry, stays on.
    ASSERT_EQ(local().micCalls.size(), 1);
    EXPECT_TRUE(local().micCalls[0].on);
    EXPECT_FALSE(local().micCalls[0].options.noiseSuppression);
    EXPECT_TRUE(local().micCalls[0].options.echoCancellation);
    EXPECT_TRUE(local().micCalls[0].options.highPassFilter);
    EXPECT_EQ(ringStops, 1);
    EXPECT_TRUE(room->micEnabledOf(&local()));

    // Shutdown clears both the session and the room's own pointer, so nothing can reach the old
    // call through either.
    wait(room->shutdown());
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(room->room(), nullptr);
}

TEST_F(RoomFixture, DeferredMicKeepsTheWishUntilTheCalleeJoins)
{
    for (const bool wish : {true, false}) {
        SCOPED_TRACE(wish);
        // Both passes use one fixture, so the count of the first pass has to go before the second.
        ringStops = 0;
        auto room = make(options(false));
        wait(room->connect());
        ASSERT_EQ(room->phase(), LkPhase::Connected);
        EXPECT_TRUE(local().micCalls.isEmpty());
        // Having joined is not enough to stop the ring here: the callee has not arrived yet.
        EXPECT_EQ(ringStops, 0);
        // Shows on although nothing has been published, because while waiting the button reflects
        // what the user wants.
        EXPECT_TRUE(room->micEnabledOf(&local()));
        wait(room->setMicrophoneEnabled(wish));
        // Nobody else is here: only the wish is stored.
        EXPECT_TRUE(local().micCalls.isEmpty());
        EXPECT_EQ(room->micEnabledOf(&local()), wish);

        fake().addRemote(QStringLiteral("u-boris"));
        // Publishing is started by the participant's arrival, not by a call the test could await,
        // so the result is polled.
        ASSERT_TRUE(spinUntil([&] { return room->micPublished(); }, 2000));
        EXPECT_EQ(ringStops, 1);
        if (wish) {
            ASSERT_EQ(local().micCalls.size(), 1);
            EXPECT_TRUE(local().micCalls[0].on);
        } else {
            // micPublished() became true here without a single microphone call. It says that the
            // held-back step has been dealt with, not that a microphone is live.
            EXPECT_TRUE(local().micCalls.isEmpty());
            EXPECT_FALSE(room->micEnabledOf(&local()));
        }
    }
}

TEST_F(RoomFixture, MicFailureBecomesTheMediaErrorAndClears)
{
    auto room = make(options());
    wait(room->connect());
    // Queued for the next microphone call. The awaited call returns normally, and the failure
    // appears only as text in mediaError().
    local().micFailures << QStringLiteral("NotAllowedError: denied");
    wait(room->setMicrophoneEnabled(true));
    EXPECT_EQ(room->mediaError(),
        QStringLiteral("Нет доступа к микрофону. Разрешите его в браузере и нажмите «Включить микрофон»."));
    QSignalSpy changed(room.get(), &LiveKitRoom::changed);
    room->clearMediaError();
    EXPECT_TRUE(room->mediaError().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    // There is nothing left to clear, so no second signal is sent and listeners do not redraw for
    // nothing.
    room->clearMediaError();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RoomFixture, AMicrophoneTheRoomServiceMutesIsOffAndSaysWhyUntilTurnedOnAgain)
{
    auto room = make(options());
    wait(room->connect());
    fake().addRemote(QStringLiteral("u-boris"));
    FakePublication *mic = local().micPublication();
    ASSERT_TRUE(mic);

    // The user's own mute tells nothing.
    wait(room->setMicrophoneEnabled(false));
    emit fake().trackMuted(mic, &local());
    EXPECT_TRUE(room->mediaError().isEmpty());
    wait(room->setMicrophoneEnabled(true));

    // Muted by the service for an administrator: off, the wish follows, and the notice says who.
    QSignalSpy changed(room.get(), &LiveKitRoom::changed);
    // The flag is set before the signal, so a handler that asks the publication sees it as muted.
    // The wish is still on at this point, and that mismatch marks the mute as someone else's.
    mic->mutedFlag = true;
    emit fake().trackMuted(mic, &local());
    // At least one, since the number of notifications is not part of the rule.
    EXPECT_GE(changed.count(), 1);
    // The wish has to follow. If it stayed on, leaving the deafened state would switch the
    // microphone back on against the administrator.
    EXPECT_FALSE(room->micWanted());
    EXPECT_FALSE(room->micEnabledOf(&local()));
    EXPECT_EQ(room->mediaError(), QStringLiteral("Администратор выключил ваш микрофон."));
    // Deafening and undeafening keep it off.
    wait(room->setDeafened(true));
    wait(room->setDeafened(false));
    EXPECT_FALSE(room->micEnabledOf(&local()));

    // Turned on again by the user: live, and the notice goes.
    wait(room->setMicrophoneEnabled(true));
    EXPECT_TRUE(room->micEnabledOf(&local()));
    EXPECT_TRUE(room->mediaError().isEmpty());
}

TEST_F(RoomFixture, VolumesMuteForMeAndDeafenRoundTrip)
{
    auto room = make(options());
    wait(room->connect());
    FakeParticipant *boris = fake().addRemote(QStringLiteral("u-boris"));
    auto *voice = boris->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
    auto *screenSound = boris->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::ScreenShareAudio);

    // The chosen level is remembered as 1.7, but the track receives at most 1.0. Both values are
    // checked because a display reads the first and playback uses the second.
    wait(room->setParticipantVolume(boris, 1.7));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("u-boris")), 1.7);
    EXPECT_DOUBLE_EQ(voice->fakeTrack()->volume(), 1.0);
    EXPECT_DOUBLE_EQ(screenSound->fakeTrack()->volume(), 1.0);

    wait(room->setParticipantVolume(boris, 0.6));
    // Muting sets the level to 0 and keeps 0.6 aside; the second toggle brings 0.6 back to both
    // the stored level and the track.
    wait(room->toggleParticipantMuted(boris));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("u-boris")), 0.0);
    EXPECT_TRUE(room->isParticipantMuted(QStringLiteral("u-boris")));
    EXPECT_DOUBLE_EQ(voice->fakeTrack()->volume(), 0.0);
    wait(room->toggleParticipantMuted(boris));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("u-boris")), 0.6);
    EXPECT_DOUBLE_EQ(voice->fakeTrack()->volume(), 0.6);

    FakeParticipant *vera = fake().addRemote(QStringLiteral("u-vera"));
    // A level of 0 set directly counts as muted, so the toggle unmutes. She had no other chosen
    // level to return to, so the result is full volume, 1.0.
    wait(room->setParticipantVolume(vera, 0));
    wait(room->toggleParticipantMuted(vera));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("u-vera")), 1.0);

    // Deafening silences everyone and the own microphone; undeafening brings both back.
    wait(room->setDeafened(true));
    EXPECT_DOUBLE_EQ(voice->fakeTrack()->volume(), 0.0);
    EXPECT_FALSE(room->micEnabledOf(&local()));
    wait(room->setDeafened(false));
    // Returns to Boris's own 0.6, not to 1.0: deafening silences the track without forgetting the
    // level chosen for him.
    EXPECT_DOUBLE_EQ(voice->fakeTrack()->volume(), 0.6);
    EXPECT_TRUE(room->micEnabledOf(&local()));

    // A screen's sound has its own volume, applied also while deafened.
    wait(room->setScreenVolume(boris, 0.3));
    EXPECT_DOUBLE_EQ(screenSound->fakeTrack()->volume(), 0.3);
    EXPECT_DOUBLE_EQ(room->screenVolumeOf(QStringLiteral("u-boris")), 0.3);
}

TEST_F(RoomFixture, UndeafenNeverTurnsOnAMicTheUserHadOff)
{
    auto room = make(options());
    wait(room->connect());
    fake().addRemote(QStringLiteral("u-boris"));
    wait(room->setMicrophoneEnabled(false));

    // Off before deafening.
    local().micCalls.clear();
    // Calls that switch the microphone off are acceptable along the way, so the loop below rejects
    // only those with "on" set instead of demanding an empty list.
    wait(room->setDeafened(true));
    wait(room->setDeafened(false));
    for (const auto &call : local().micCalls)
        EXPECT_FALSE(call.on);
    EXPECT_FALSE(room->micEnabledOf(&local()));

    // On before deafening, switched off by the user while deafened: stays off.
    wait(room->setMicrophoneEnabled(true));
    wait(room->setDeafened(true));
    // Happens while deafened. Restoring the state remembered from before would be wrong here, so
    // the latest wish of the user has to win.
    wait(room->setMicrophoneEnabled(false));
    local().micCalls.clear();
    wait(room->setDeafened(false));
    for (const auto &call : local().micCalls)
        EXPECT_FALSE(call.on);
    EXPECT_FALSE(room->micEnabledOf(&local()));
}

TEST_F(RoomFixture, ShutdownDuringTheTokenRequestDropsTheAnswer)
{
    rtcfake::Gate tokenGate;
    auto o = options();
    // The lambda holds a copy of the gate while the test asks the original, so copies have to
    // share one state. The coroutine uses its capture again after resuming, so the lambda must
    // still exist by then.
    o.tokenFetcher = [tokenGate]() mutable -> QCoro::Task<services::Result<LkToken>> {
        co_await tokenGate;
        co_return services::Result<LkToken>::success(LkToken{QStringLiteral("wss://rooms"), QStringLiteral("jwt")});
    };
    auto room = make(std::move(o));
    // Becomes null when the fake is deleted, so the end of its life can be observed without
    // touching freed memory.
    QPointer<FakeRoom> fakeRoom = rooms.last;
    room->connect();
    // Makes sure the connect has really reached the token request. Otherwise the shutdown would be
    // tested against a room that had not begun.
    ASSERT_TRUE(tokenGate.waiting());
    wait(room->shutdown());
    // The answer arrives after shutdown and resumes the coroutine, which must stop without
    // joining, changing the phase or setting an error.
    tokenGate.release();
    EXPECT_EQ(room->phase(), LkPhase::Connecting);
    EXPECT_TRUE(room->error().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return fakeRoom.isNull(); }, 2000));
}

TEST_F(RoomFixture, ShutdownRightAfterTheRoomJoinedDisconnectsIt)
{
    // Holds the fake in the middle of joining, past the token, which is a later point of
    // interruption than in the test above.
    rtcfake::Gate connectGate;
    rooms.setUp = [&](FakeRoom &r) { r.holdConnect = &connectGate; };
    auto room = make(options());
    QPointer<FakeRoom> fakeRoom = rooms.last;
    room->connect();
    // Disposed while the join is pending, and nothing is awaited. The join then succeeds after
    // all, and this late success has to be undone or the user would stay in a call without a
    // window.
    room->dispose();
    connectGate.release();
    EXPECT_EQ(room->phase(), LkPhase::Connecting);
    // The fake must still exist at this moment so that its state can be read. Its deletion comes
    // later and is waited for separately.
    ASSERT_TRUE(fakeRoom);
    EXPECT_FALSE(fakeRoom->connected());
    ASSERT_TRUE(spinUntil([&] { return fakeRoom.isNull(); }, 2000));
}

TEST_F(RoomFixture, ShutdownGivesUpWaitingForAStuckDisconnect)
{
    rtcfake::Gate never;
    rooms.setUp = [&](FakeRoom &r) { r.holdDisconnect = &never; };
    auto o = options();
    // A short limit keeps the test quick. The 2000 ms given to wait() below is only the point at
    // which the test itself would fail.
    o.disconnectLimitMs = 50;
    auto room = make(std::move(o));
    wait(room->connect());
    wait(room->shutdown(), std::chrono::milliseconds(2000));
    // The room counts as ended although the disconnect has not finished, so a stuck server cannot
    // keep the window open.
    EXPECT_TRUE(room->ended());
    // Lets the held disconnect run to its end while the gate and the room still exist.
    never.release();
}

TEST_F(RoomFixture, FailuresAndAnUnconfiguredServiceSetThePhase)
{
    {
        auto o = options();
        // Without a fetcher the room uses tokenRequest, passing its name, its identity and a
        // getter that leads to tokenProvider.
        o.tokenFetcher = nullptr;
        o.tokenRequest = [](QString room, QString identity, QString,
                             std::function<QString()> token) -> QCoro::Task<services::Result<LkToken>> {
            EXPECT_EQ(room, QStringLiteral("talvik-c1"));
            EXPECT_EQ(identity, QStringLiteral("u-anna"));
            EXPECT_EQ(token(), QStringLiteral("session"));
            // A successful answer whose third value is false: the server replied, but has no call
            // service set up. This leads to a phase of its own instead of Failed, and no
            // connection is tried.
            co_return services::Result<LkToken>::success(LkToken{{}, {}, false});
        };
        o.tokenProvider = [] { return QStringLiteral("session"); };
        auto room = make(std::move(o));
        wait(room->connect());
        EXPECT_EQ(room->phase(), LkPhase::NotConfigured);
        EXPECT_EQ(room->error(), QStringLiteral("Настройте LiveKit: LIVEKIT_URL / API_KEY / API_SECRET на сервере."));
        EXPECT_EQ(rooms.last->connectCalls, 0);
    }
    {
        auto o = options();
        o.tokenFetcher = []() -> QCoro::Task<services::Result<LkToken>> {
            // The last argument is the gRPC code that picks the text. The message "slow" is not
            // shown.
            co_return services::Result<LkToken>::failure(services::Status::RateLimited, QStringLiteral("slow"), 8);
        };
        auto room = make(std::move(o));
        wait(room->connect());
        EXPECT_EQ(room->phase(), LkPhase::Failed);
        EXPECT_EQ(room->error(), QStringLiteral("Слишком много попыток. Попробуйте позже"));
    }
    {
        // Carries no gRPC code, so it gets the general text about the call server.
        rooms.setUp = [](FakeRoom &r) { r.connectFailure = QStringLiteral("could not establish signal connection"); };
        auto room = make(options());
        wait(room->connect());
        EXPECT_EQ(room->phase(), LkPhase::Failed);
        EXPECT_EQ(room->error(), QStringLiteral("Не удалось связаться с сервером звонков. Проверьте соединение"));
        // A failed room may be connected again.
        rooms.last->connectFailure.clear();
        wait(room->connect());
        EXPECT_EQ(room->phase(), LkPhase::Connected);
        EXPECT_TRUE(room->error().isEmpty());
        // The failed attempt counts as well. Unlike a second connect() on a live room, one after a
        // failure really tries again.
        EXPECT_EQ(rooms.last->connectCalls, 2);
    }
}

TEST_F(RoomFixture, RoomEventsDriveReconnectingAndDisconnected)
{
    auto room = make(options());
    wait(room->connect());
    emit fake().reconnecting();
    // A flag beside the phase, which stays Connected, so code that checks only the phase keeps
    // treating the call as running during a short interruption.
    EXPECT_TRUE(room->reconnecting());
    EXPECT_EQ(room->phase(), LkPhase::Connected);
    emit fake().reconnected();
    EXPECT_FALSE(room->reconnecting());
    fake().dropConnection();
    EXPECT_EQ(room->phase(), LkPhase::Disconnected);
}

// A track that was out before a reconnection and could not go out again says which, and a lost microphone is
// off for the button as well; a shared window that closed says that instead.
TEST_F(RoomFixture, ATrackThatDoesNotComeBackAfterAReconnectionSaysSo)
{
    const QString missing = QStringLiteral("NotFoundError: Requested device not found");
    // For the camera the source picks the text. A screen share looks at the reason as well, to
    // tell a closed window from a failed restart, and the microphone uses the same texts as other
    // microphone errors.
    const struct
    {
        rtc::TrackSource source;
        QString reason;
        const char *text;
    } cases[] = {
        {rtc::TrackSource::Camera, missing, "Камера не включилась после переподключения. Включите её снова."},
        {rtc::TrackSource::ScreenShare, missing, "Показ экрана прервался при переподключении. Начните его снова."},
        {rtc::TrackSource::Microphone, missing, "Микрофон не найден. Подключите его и нажмите «Включить микрофон»."},
        {rtc::TrackSource::ScreenShare, QStringLiteral("NotFoundError: the shared window closed"),
            "Показ окна остановлен: окно закрыли."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A new room for each row, so the message and wish left by the row before cannot affect
        // this one.
        auto room = make(options());
        wait(room->connect());
        // Starts from a wish that is on; otherwise the check at the end could not show that losing
        // the microphone switched it off.
        ASSERT_TRUE(room->micWanted());
        QSignalSpy changed(room.get(), &LiveKitRoom::changed);
        emit fake().localTrackLost(c.source, c.reason);
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(room->mediaError(), QString::fromUtf8(c.text));
        // True for camera and screen rows: losing those must leave the microphone alone.
        EXPECT_EQ(room->micWanted(), c.source != rtc::TrackSource::Microphone);
    }
}

TEST_F(RoomFixture, ParticipantsComeLocalFirstThenByJoinTime)
{
    auto room = make(options());
    wait(room->connect());
    const QDateTime base = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00Z"), Qt::ISODate);
    // Added out of order, with the one that has no join time in the middle, so the order of
    // arrival cannot pass for the right result. Sorting gives one second, five seconds, then the
    // unknown time last.
    fake().addRemote(QStringLiteral("late"), base.addSecs(5));
    fake().addRemote(QStringLiteral("unknown"));
    fake().addRemote(QStringLiteral("early"), base.addSecs(1));
    QStringList order;
    for (auto *p : room->participants())
        order << p->identity();
    // "self" is the identity the fake gives its local participant, not the "u-anna" passed to the
    // room.
    EXPECT_EQ(order,
        (QStringList{
            QStringLiteral("self"), QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("unknown")}));
}

TEST_F(RoomFixture, HidingQualityAndTrackLookup)
{
    auto room = make(options());
    wait(room->connect());
    FakeParticipant *boris = fake().addRemote(QStringLiteral("u-boris"));
    auto *cam = boris->addPublication(rtc::TrackKind::Video, rtc::TrackSource::Camera);
    auto *screen = boris->addPublication(rtc::TrackKind::Video, rtc::TrackSource::ScreenShare);
    EXPECT_EQ(room->cameraTrackOf(boris), cam->track());
    EXPECT_EQ(room->screenTrackOf(boris), screen->track());
    EXPECT_EQ(room->anyScreenSharer(), boris);

    // While a screen is shared the quality applies to it and not to the camera. "auto" asks for
    // High and "720" for Medium.
    wait(room->setStreamQuality(boris, QStringLiteral("auto")));
    wait(room->setStreamQuality(boris, QStringLiteral("720")));
    EXPECT_EQ(screen->qualityCalls, (QList<rtc::VideoQuality>{rtc::VideoQuality::High, rtc::VideoQuality::Medium}));
    EXPECT_TRUE(cam->qualityCalls.isEmpty());

    wait(room->setVideoHidden(boris, true));
    // Hiding works by unsubscribing, so the video is no longer received at all, and the shared
    // screen of the same person is left as it was.
    EXPECT_EQ(cam->subscribeCalls, QList<bool>{false});
    EXPECT_TRUE(screen->subscribeCalls.isEmpty());
    EXPECT_TRUE(room->hiddenVideos().contains(QStringLiteral("u-boris")));
    // Makes the unsubscribe fail. The screen must still be listed as hidden, because the set holds
    // the user's choice and not the outcome of the call.
    screen->failCalls = true;
    wait(room->setScreenHidden(boris, true));
    EXPECT_TRUE(room->hiddenScreens().contains(QStringLiteral("u-boris")));

    // A muted or disallowed track is not shown.
    cam->mutedFlag = true;
    EXPECT_EQ(room->cameraTrackOf(boris), nullptr);
    screen->allowed = false;
    EXPECT_EQ(room->screenTrackOf(boris), nullptr);
    // Follows the same rule as the track lookup: someone whose screen may not be shown does not
    // count as sharing.
    EXPECT_EQ(room->anyScreenSharer(), nullptr);
}

TEST_F(RoomFixture, NoNotificationsAfterDispose)
{
    auto room = make(options());
    wait(room->connect());
    QSignalSpy changed(room.get(), &LiveKitRoom::changed);
    room->dispose();
    // Operations on a disposed room must still finish when awaited, but stay silent, since a
    // listener may already be on its way out.
    wait(room->setMicrophoneEnabled(false));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(session.current(), nullptr);
}

} // namespace
