#include "AppStateFixture.h"

#include "state/StateContext.h"
#include "state/composer/ComposerState.h"
#include "state/live/ChatLabels.h"

#include <QDateTime>
#include <QSignalSpy>

// ---- the state object ----

TEST_F(AppStateTest, ToastLastsItsOwnFullTime)
{
    // The second toast appears at 1000 ms and must last its own 2400 ms, so it is still there at
    // 3399 and gone at 3400. A timer left over from the first toast would clear it at 2400
    // instead.
    app->showToast("one");
    clock.advance(1000);
    app->showToast("two");
    clock.advance(2399);
    EXPECT_EQ(app->toast(), QStringLiteral("two"));
    clock.advance(1);
    EXPECT_TRUE(app->toast().isEmpty());
}

TEST_F(AppStateTest, LocalDateAndTimeArePadded)
{
    // The moment is built from local date and time, so the expected strings hold in whatever time
    // zone the test runs. Single-digit month, day, hour and minute all need the leading zero.
    clock.setNow(QDateTime(QDate(2025, 1, 9), QTime(7, 5)).toMSecsSinceEpoch());
    EXPECT_EQ(app->nowDate(), QStringLiteral("2025-01-09"));
    EXPECT_EQ(app->nowTime(), QStringLiteral("07:05"));
}

// ---- sync ----

TEST_F(AppStateTest, FirstLoadTakesTheServiceListAndStartsThePoll)
{
    // The list repeats "a" and holds a direct chat of u1 with u1, the signed-in user. The repeat
    // is dropped, leaving two chats, and the chat with oneself is flagged as saved.
    loadChats({chat("a"), chat("dm_u1_u1", "u1"), chat("a")});
    const auto &chats = app->chatList()->chats();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_TRUE(chats[1].saved);
    EXPECT_TRUE(app->chatList()->chatsLoaded());
    EXPECT_TRUE(app->chatList()->autoSyncRunning());
    // The order matters here, not just the presence of the calls: the user id is set before keys
    // are published and the stream connected, and the chats are fetched after that.
    EXPECT_EQ(backend.calls.mid(0, 4), (QStringList{"setMyUserId u1", "publishE2eeKeys", "reconnect", "fetchChats"}));

    // The poll runs every 5 s.
    backend.calls.clear();
    clock.advance(5000);
    EXPECT_EQ(backend.callsStartingWith("fetchChats").size(), 1);
    clock.advance(5000);
    EXPECT_EQ(backend.callsStartingWith("fetchChats").size(), 2);
    // In the background the poll stops: the next 20 s would have held four more fetches at the 5 s
    // pace, and the count stays at 2.
    app->setAppForeground(false);
    clock.advance(20000);
    EXPECT_EQ(backend.callsStartingWith("fetchChats").size(), 2);
}

TEST_F(AppStateTest, PollThatChangesNothingIsNotAppliedAndNewChatsComeFirst)
{
    loadChats({chat("a"), chat("b")});
    // The revision counter tells listeners that the list changed. An identical answer must leave
    // it alone, or each poll would cause a pointless redraw.
    const quint64 rev = app->chatsRev();
    auto t1 = app->chatList()->refreshChats();
    EXPECT_EQ(app->chatsRev(), rev);
    backend.chats = {chat("c"), chat("b"), chat("a")};
    auto t2 = app->chatList()->refreshChats();
    QStringList ids;
    for (const auto &c : app->chatList()->chats())
        ids << c.id;
    // The service answered c, b, a. The unknown chat goes to the front, while the known ones keep
    // their local order a, b instead of taking the service's.
    EXPECT_EQ(ids, (QStringList{"c", "a", "b"}));
}

TEST_F(AppStateTest, ABurstOfPreviewChangesWritesOneSnapshot)
{
    loadChats({chat("a"), chat("b")});
    // Lets a snapshot write left pending by the load finish first, so that the baseline count
    // taken next covers it and the test measures the preview changes alone.
    clock.advance(2000);
    const int before = snapshots.chatWrites;
    for (int i = 0; i < 5; ++i) {
        app->chatList()->bumpPreview("a", QStringLiteral("text %1").arg(i), false);
        clock.advance(500);
    }
    // The changes fall at 0, 500, 1000, 1500 and 2000 ms, and by 2500 ms nothing has been written.
    // The single write for all five has to land within the next 2 s.
    EXPECT_EQ(snapshots.chatWrites, before);
    clock.advance(2000);
    EXPECT_EQ(snapshots.chatWrites, before + 1);
}

TEST_F(AppStateTest, DiskRestoreNeverOverwritesAServerAnswerThatCameFirst)
{
    loadChats({chat("server")});
    // The disk copy is put in place after the service has answered, so the restore that follows
    // runs late and would bring back an outdated list if it were applied.
    snapshots.storedChats = std::vector<model::Json>{chat("disk").toJson()};
    auto t = app->chatList()->restoreChatsFromDisk();
    ASSERT_EQ(app->chatList()->chats().size(), 1u);
    EXPECT_EQ(app->chatList()->chats()[0].id, QStringLiteral("server"));
}

// ---- history ----

TEST_F(AppStateTest, FailedFirstPagesOfTheOpenChatRetryWithGrowingDelays)
{
    loadChats({chat("a")});
    // Eight failures are enough for the fetch made on opening and the six retries watched below,
    // so no successful page cuts the series short.
    for (int i = 0; i < 8; ++i)
        backend.scriptedPages.push_back(
            services::Result<state::HistoryPageResult>::failure(services::Status::Offline, "down", 14));
    open("a");
    QStringList when;
    // Measured from the opening, where the first fetch has already failed. The fetch count is also
    // taken after it, so the loop records retries alone.
    const qint64 start = clock.nowMs();
    int fetches = backend.callsStartingWith("fetchHistory a").size();
    // Steps of 100 ms divide every expected delay evenly, so a retry is seen at its exact time.
    // The 24 s limit lies just past the sixth retry at 23500 ms and ends the loop if retries stop
    // coming.
    for (int step = 0; step < 24000 && when.size() < 6; step += 100) {
        clock.advance(100);
        const int now = backend.callsStartingWith("fetchHistory a").size();
        if (now != fetches) {
            when << QString::number(clock.nowMs() - start);
            fetches = now;
        }
    }
    // 500, +1000, +2000, +4000, +8000, +8000
    EXPECT_EQ(when, (QStringList{"500", "1500", "3500", "7500", "15500", "23500"}));
}

TEST_F(AppStateTest, EmptyPagesBeforeASnapshotAreRetriedSixTimesThenTheSnapshotStands)
{
    loadChats({chat("a")});
    // The snapshot holds two messages while the service claims the chat is empty. That
    // disagreement is what makes an empty page suspicious and worth asking for again.
    snapshots.storedHistory.insert("a", {message("m1", 1).toJson(), message("m2", 2).toJson()});
    for (int i = 0; i < 10; ++i)
        backend.scriptedPages.push_back(services::Result<state::HistoryPageResult>::success({}));
    open("a");
    clock.advance(60000);
    // One fetch on opening plus six retries makes seven, although ten empty pages were scripted
    // and a full minute passed. The retries therefore stop by themselves.
    EXPECT_EQ(backend.callsStartingWith("fetchHistory a").size(), 7);
    EXPECT_EQ(rowCountOf("a"), 2);
    EXPECT_TRUE(app->history()->isLoaded("a"));
    // After the last retry the stored rows count as the real history, loaded and no longer stale,
    // instead of being replaced by nothing.
    EXPECT_FALSE(app->history()->isStale("a"));
}

TEST_F(AppStateTest, HiddenMessagesNeverComeBack)
{
    loadChats({chat("a")});
    backend.history["a"] = {message("m1", 1), message("m2", 2)};
    open("a");
    // Two separate steps: hiding remembers the id, removing takes the row away. Removal alone
    // would not stop a later page or stream copy from adding the message again.
    app->history()->hideMsgLocally("a", "m1");
    app->history()->removeMessage("a", "m1");
    auto t = app->history()->ensureHistory("a"); // loaded and fresh: no fetch
    // Forgetting drops the loaded list, so the next ensureHistory has to fetch. The service still
    // returns m1 and m2, and m1 must be filtered out by its remembered id.
    app->history()->forget("a");
    auto t2 = app->history()->ensureHistory("a");
    EXPECT_EQ(rowCountOf("a"), 1);
    // The same filter has to hold on the stream's path, which does not go through a history page.
    app->live()->ingestRemote("a", message("m1", 1));
    EXPECT_EQ(rowCountOf("a"), 1);
}

TEST_F(AppStateTest, OlderPagesPrependOnlyNewMessages)
{
    loadChats({chat("a")});
    for (int i = 1; i <= 150; ++i)
        backend.history["a"].push_back(message(QStringLiteral("m%1").arg(i), i));
    open("a");
    // Opening brings the newest 60 of the 150 messages. The three older loads below bring in the
    // other 90.
    EXPECT_EQ(rowCountOf("a"), 60);
    EXPECT_TRUE(app->history()->hasMoreHistory("a"));
    auto t1 = app->history()->loadOlderMessages("a");
    auto t2 = app->history()->loadOlderMessages("a");
    auto t3 = app->history()->loadOlderMessages("a");
    EXPECT_EQ(rowCountOf("a"), 150);
    EXPECT_FALSE(app->history()->hasMoreHistory("a"));
    EXPECT_EQ(app->history()->model()->count(), 150);
    // With the count at exactly 150, a first row of seq 1 shows that older pages went in front of
    // the loaded ones and that no overlap was added twice.
    EXPECT_EQ(app->history()->model()->messages().front()->seq, 1);
}

// ---- sending ----

TEST_F(AppStateTest, SendShowsTheEchoThenTheServerIdentity)
{
    loadChats({chat("a")});
    open("a");
    app->composer()->setDraft("  hello  ");
    app->composer()->send();
    // One row, not two: the echo shown at once takes over the id and seq from the service's answer
    // instead of being joined by a second message.
    ASSERT_EQ(rowCountOf("a"), 1);
    const auto echo = app->history()->list("a")->back();
    EXPECT_EQ(echo->id, QStringLiteral("srv-100"));
    EXPECT_EQ(echo->seq, 100);
    // The spaces around the draft are trimmed before sending, and the trimmed text is what the row
    // and the chat preview show.
    EXPECT_EQ(echo->text, QStringLiteral("hello"));
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    EXPECT_EQ(sounds.sent, 1);
    EXPECT_EQ(app->chatList()->find("a")->prev, QStringLiteral("Ты: hello"));
    // The expected string ends right after the space because the draft sent is empty: sending also
    // clears the draft kept on the service.
    EXPECT_EQ(backend.callsStartingWith("setDraft a").last(), QStringLiteral("setDraft a "));
}

TEST_F(AppStateTest, ASendThatCannotReachTheServiceWaitsPendingAndGoesOnceTheStreamIsBack)
{
    loadChats({chat("a")});
    open("a");
    struct Case
    {
        const char *name;
        bool streamComesBack; // else the wait runs out
    };
    for (const Case c : {Case{"the stream is back", true}, Case{"the wait runs out", false}}) {
        SCOPED_TRACE(c.name);
        app->history()->forget("a");
        backend.calls.clear();
        // Three failures cover the two immediate attempts and the first one after the wait, so the
        // fourth attempt is the one that gets stored.
        backend.sendFailures = 3;
        app->context()->setOnline(false);
        app->composer()->setDraft("wait for me");
        app->composer()->send();
        // Sent at once and once more; then it waits, shown pending, and nothing goes back into the composer.
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 2);
        ASSERT_EQ(rowCountOf("a"), 1);
        const auto echo = app->history()->list("a")->back();
        // A row without an id is one the service has not confirmed. It must not be marked failed
        // either, since the app is still going to send it by itself.
        EXPECT_FALSE(echo->id);
        EXPECT_NE(echo->uploadStatus(), QStringLiteral("failed"));
        EXPECT_TRUE(app->composer()->draftText().isEmpty());
        EXPECT_TRUE(app->toast().isEmpty());
        EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), state::ChatLabels::kMarksPending);
        // Stops one millisecond short of the wait, so that the next step alone, either the
        // stream's return or the last millisecond, can be what triggers the third attempt.
        clock.advance(state::ComposerState::kOfflineRetryMs - 1);
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 2);
        if (c.streamComesBack)
            app->context()->setOnline(true);
        else
            clock.advance(1);
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 3); // still down
        // Going online and letting a full wait pass covers both cases: when the stream was already
        // back, this call changes nothing and the wait running out has to start the fourth
        // attempt.
        app->context()->setOnline(true);
        clock.advance(state::ComposerState::kOfflineRetryMs);
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 4);
        // Every attempt under the one client id, so the service keeps one message.
        const QStringList ids = backend.sentClientIds.mid(backend.sentClientIds.size() - 4);
        // The log of client ids is not cleared between the two cases, so just the last four
        // entries belong to this one. Reduced to a set, they must leave a single id.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 1);
        ASSERT_EQ(rowCountOf("a"), 1);
        // The echo pointer was taken while the row was pending. Finding the id on it now shows
        // that the same message object was updated, not replaced.
        EXPECT_TRUE(echo->id);
        EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), 1);
        EXPECT_TRUE(app->toast().isEmpty());
    }
}

TEST_F(AppStateTest, ARefusedSendStaysFailedWithTheReasonAndGoesAgainOnRetry)
{
    loadChats({chat("a")});
    struct Case
    {
        services::Status status;
        int code;
        const char *said;
        const char *shown;
    };
    // PermissionDenied with code 7 appears twice with different reasons shown, so the reason
    // depends on the service's text and not on the status alone. For an error with no known
    // wording the reason stays empty, but the send still counts as failed.
    const Case cases[] = {
        {services::Status::InvalidInput, 3, "text is longer than 4096 characters", "сообщение слишком длинное"},
        {services::Status::PermissionDenied, 7, "only admins can post in this channel", "нет права писать здесь"},
        {services::Status::PermissionDenied, 7, "you are timed out", "вы в тайм-ауте"},
        {services::Status::RateLimited, 8, "slowmode:30", "медленный режим"},
        {services::Status::Internal, 13, "boom", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        open("a");
        app->history()->forget("a");
        backend.calls.clear();
        // A single failure: the first attempt is refused, and the manual retry further down
        // succeeds.
        backend.sendFailures = 1;
        backend.sendFailStatus = c.status;
        backend.sendFailCode = c.code;
        backend.sendFailText = QString::fromUtf8(c.said);
        app->composer()->setDraft("refused");
        app->composer()->send();
        // Asked once: the service said no, and a repeat would not change that.
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 1);
        ASSERT_EQ(rowCountOf("a"), 1);
        const auto echo = app->history()->list("a")->back();
        EXPECT_EQ(echo->uploadStatus(), QStringLiteral("failed"));
        EXPECT_EQ(echo->uploadError(), QString::fromUtf8(c.shown));
        EXPECT_EQ(echo->text, QStringLiteral("refused"));
        EXPECT_EQ(app->toast(), QStringLiteral("Невозможно отправить сообщение"));
        EXPECT_TRUE(app->composer()->draftText().isEmpty()) << "the text is in its bubble, not the composer";
        EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), state::ChatLabels::kMarksFailed);

        // The retry works on the same row: it goes from failed to done, loses its error text and
        // gains an id, without a second row appearing.
        app->composer()->retryText(echo);
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 2);
        ASSERT_EQ(rowCountOf("a"), 1);
        EXPECT_EQ(echo->uploadStatus(), QStringLiteral("done"));
        EXPECT_TRUE(echo->uploadError().isEmpty());
        EXPECT_TRUE(echo->id);
        EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), 1);
        // The last two entries are the refused attempt and its retry. Keeping the client id lets
        // the service recognise both as one message.
        EXPECT_EQ(backend.sentClientIds.at(backend.sentClientIds.size() - 1),
            backend.sentClientIds.at(backend.sentClientIds.size() - 2));
        app->composer()->retryText(echo); // no longer failed: nothing
        EXPECT_EQ(backend.callsStartingWith("sendText").size(), 2);
    }
}

// One chat's texts go one at a time in the order sent, each once the one before it is answered (a refusal
// counts); another chat's texts do not wait for them.
TEST_F(AppStateTest, AChatsTextsGoOneAfterAnotherInTheOrderSent)
{
    loadChats({chat("a"), chat("b")});
    open("a");
    // Answers now wait at the gate, so the sends still out stay unanswered until it is opened.
    // That makes it visible which texts are waiting behind another.
    backend.holdSends = true;
    backend.sendFailures = 0;
    for (const char *text : {"t1", "t2", "t3"}) {
        app->composer()->setDraft(text);
        app->composer()->send();
    }
    EXPECT_EQ(backend.callsStartingWith("sendText"), QStringList{"sendText a t1"});
    open("b");
    app->composer()->setDraft("other");
    app->composer()->send();
    EXPECT_EQ(backend.callsStartingWith("sendText"), (QStringList{"sendText a t1", "sendText b other"}));

    // Each answer lets exactly the next one go: t1's (and the other chat's), then t2's refusal, then t3's.
    backend.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(
        backend.callsStartingWith("sendText"), (QStringList{"sendText a t1", "sendText b other", "sendText a t2"}));
    // Set while t2 is out but not yet answered, so the refusal falls on t2. It is used up there,
    // and t3 is stored normally.
    backend.sendFailures = 1;
    backend.sendFailStatus = services::Status::PermissionDenied;
    backend.sendFailCode = 7;
    backend.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith("sendText").size(), 4);
    EXPECT_EQ(backend.callsStartingWith("sendText").back(), QStringLiteral("sendText a t3"));
    backend.gate.open();
    QCoreApplication::processEvents();
    // Opening the gate for t3 adds no further call: the queue is empty, and the refused t2 is not
    // repeated without the user asking.
    EXPECT_EQ(backend.callsStartingWith("sendText").size(), 4);

    const auto *list = app->history()->list("a");
    ASSERT_EQ(list->size(), 3u);
    QStringList shown;
    for (const auto &m : *list)
        shown << m->text.value_or(QString()) + QLatin1Char('/')
                + (m->id ? QStringLiteral("stored") : m->uploadStatus());
    EXPECT_EQ(shown, (QStringList{"t1/stored", "t2/failed", "t3/stored"}));
    EXPECT_LT(list->at(0)->seq, list->at(2)->seq);
    // The mark follows the last own message, t3, which is stored. The failed t2 above it does not
    // turn the chat's mark into a failure.
    EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), 1);

    // Sent again, the refused one goes after what went since, here as on the service.
    backend.holdSends = false;
    app->composer()->retryText(list->at(1));
    list = app->history()->list("a");
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(list->back()->text, QStringLiteral("t2"));
    EXPECT_TRUE(list->back()->id);
    // The retried row moves: the order was t1, t2, t3 and becomes t1, t3, t2, in line with the
    // higher seq that t2 receives now.
    EXPECT_EQ(list->at(1)->text, QStringLiteral("t3"));
    EXPECT_GT(list->back()->seq, list->at(1)->seq);
    EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), 1);
}

TEST_F(AppStateTest, AnotherDevicesMessageWithTheSameTextStaysBesideTheSend)
{
    loadChats({chat("a")});
    open("a");
    for (const bool ownCopyFirst : {false, true}) {
        SCOPED_TRACE(ownCopyFirst ? "own copy before the answer" : "answer first");
        app->history()->forget("a");
        backend.holdSends = true;
        app->composer()->setDraft("ok");
        app->composer()->send();
        // Reads the number the backend will give to the held send, so its stream copy can be built
        // before the answer exists. The other device's message takes the number just below.
        const QString own = QStringLiteral("srv-%1").arg(backend.nextSeq);
        const qint64 ownSeq = backend.nextSeq;
        // The same account wrote the same text on another device while the send was out.
        app->live()->ingestRemote("a", message("dev2", ownSeq - 1, "ok", "u1"));
        // While the send is out, author and text are the same for both messages, so the newcomer
        // could be the send's own stored copy. It gets no second row until the ids settle the
        // matter.
        EXPECT_EQ(rowCountOf("a"), 1);
        if (ownCopyFirst)
            app->live()->ingestRemote("a", message(own, ownSeq, "ok", "u1"));
        backend.gate.open();
        QCoreApplication::processEvents();
        app->live()->ingestRemote("a", message(own, ownSeq, "ok", "u1")); // the stream copy (again)
        const auto *list = app->history()->list("a");
        // Once the own id is known, both messages stand, ordered by seq with the other device's
        // first. Matching on text alone would have swallowed one of them.
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(list->at(0)->id, QStringLiteral("dev2"));
        EXPECT_EQ(list->at(1)->id, own);
        EXPECT_EQ(app->history()->model()->count(), 2);
    }
}

TEST_F(AppStateTest, WriteBanAndBlankTextsSendNothing)
{
    loadChats({chat("a")});
    open("a");
    // The ban is an end time, here one minute ahead. The send is refused with a toast and the
    // draft stays in the composer, so the text is not lost.
    account.writeUntil = clock.nowMs() + 60000;
    app->composer()->setDraft("text");
    app->composer()->send();
    EXPECT_EQ(app->toast(), QStringLiteral("Писать пока нельзя"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("text"));
    account.writeUntil = 0;
    app->composer()->setDraft("   ");
    // The counter is connected after the blank draft is set, so it sees signals from send() alone.
    // A blank send must not even announce a change.
    int notified = 0;
    QObject::connect(app->composer(), &state::ComposerState::composerChanged, [&] { ++notified; });
    QObject::connect(app.get(), &state::AppState::msgsRevChanged, [&] { ++notified; });
    QObject::connect(app.get(), &state::AppState::chatsRevChanged, [&] { ++notified; });
    app->composer()->send();
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(rowCountOf("a"), 0);
}

TEST_F(AppStateTest, TheStoredCopyOfAnOwnSendIsShownOnceWhateverBringsItFirst)
{
    loadChats({chat("a")});
    open("a");
    // The stored message can reach the window by the stream, by a reloaded history page (after the service was
    // away) and by the send's answer, in any order; a repeat of the stream copy may follow.
    enum Step { Stream, Page, Answer };
    // Each order has one answer, placed differently among the copies. The echo has no id until
    // something supplies it, so whichever arrives first must claim the echo and the later ones
    // must find the id already there.
    const std::vector<std::vector<Step>> orders{
        {Stream, Answer, Stream},
        {Page, Stream, Answer, Stream},
        {Page, Answer, Stream},
        {Stream, Page, Answer},
    };
    for (const auto &order : orders) {
        std::string name;
        for (const Step step : order)
            name += step == Stream ? "stream " : step == Page ? "page " : "answer ";
        SCOPED_TRACE(name);
        app->history()->forget("a");
        backend.holdSends = true;
        app->composer()->setDraft("race");
        app->composer()->send();
        // Predicts the id the held send will get, so that the stream and page copies carry the
        // same identity as the answer.
        const QString id = QStringLiteral("srv-%1").arg(backend.nextSeq);
        auto copy = message(id, backend.nextSeq, "race", "u1");
        copy.out = true; // as a page of the service lists an own message
        for (const Step step : order) {
            if (step == Stream) {
                app->live()->ingestRemote("a", copy);
            } else if (step == Page) {
                // Hands the page straight to the history, without a fetch, so it can be placed at
                // an exact point between the other steps.
                app->history()->takePage("a", {std::make_shared<model::Message>(copy)});
            } else {
                backend.gate.open();
                QCoreApplication::processEvents();
            }
        }
        const auto *list = app->history()->list("a");
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->back()->id, id);
        EXPECT_EQ(app->history()->model()->count(), 1);
        EXPECT_EQ(app->labels()->lastOutgoingChecks("a"), 1);
    }
}

TEST_F(AppStateTest, TypingIsThrottledAndDraftsReachTheServiceAfterAPause)
{
    loadChats({chat("g", "", true)});
    open("g");
    backend.calls.clear();
    // Thirty keystrokes 100 ms apart, each making a new text, so the drafts keep changing from 0
    // to 2900 ms with no pause long enough to save one.
    for (int i = 0; i < 30; ++i) {
        app->composer()->setDraft(QString(i + 1, QLatin1Char('x')));
        clock.advance(100);
    }
    EXPECT_EQ(backend.callsStartingWith("sendTyping").size(), 2); // at 0 and 2000 ms
    EXPECT_TRUE(backend.callsStartingWith("setDraft").isEmpty());
    // The last keystroke was at 2900 ms and the loop ended at 3000, so this reaches 800 ms of
    // silence. One call then carries the draft instead of thirty.
    clock.advance(700);
    EXPECT_EQ(backend.callsStartingWith("setDraft g").size(), 1);
}

// ---- incoming ----

TEST_F(AppStateTest, IncomingMessagesTable)
{
    auto muted = chat("m");
    muted.mute = true;
    loadChats({chat("a"), chat("b"), muted});
    open("a");
    notifier.shown.clear();

    // The open chat in the foreground: read, not counted, not notified.
    app->live()->ingestRemote("a", message("x1", 1));
    // The same message delivered twice must count once, so the row, the read mark and the sound
    // checked below all stay at one.
    app->live()->ingestRemote("a", message("x1", 1));
    EXPECT_EQ(rowCountOf("a"), 1);
    EXPECT_EQ(app->chatList()->find("a")->unread, 0);
    EXPECT_EQ(backend.callsStartingWith("markRead a 1 1").size(), 1);
    EXPECT_TRUE(notifier.shown.isEmpty());
    EXPECT_EQ(sounds.incomingCount, 1);

    // Another chat: counted and notified.
    app->live()->ingestRemote("b", message("y1", 1, "news"));
    EXPECT_EQ(app->chatList()->find("b")->unread, 1);
    EXPECT_EQ(notifier.shown, QStringList{"Chat b|news|b"});
    // A new message also moves its chat to the top, ahead of "a", which is open.
    EXPECT_EQ(app->chatList()->chats().front().id, QStringLiteral("b"));

    // Muted: counted, silent.
    app->live()->ingestRemote("m", message("z1", 1));
    EXPECT_EQ(app->chatList()->find("m")->unread, 1);
    EXPECT_EQ(notifier.shown.size(), 1);
    // The second sound came from chat "b"; the muted chat added neither a sound nor a
    // notification.
    EXPECT_EQ(sounds.incomingCount, 2);

    // The open chat in the background: counted, notified, no sound.
    app->setAppForeground(false);
    app->live()->ingestRemote("a", message("x2", 2, "later"));
    EXPECT_EQ(app->chatList()->find("a")->unread, 1);
    EXPECT_EQ(notifier.shown.size(), 2);
    EXPECT_EQ(sounds.incomingCount, 2);

    // From this user's other device: out, no count.
    app->live()->ingestRemote("b", message("y2", 2, "mine", "u1"));
    EXPECT_EQ(app->chatList()->find("b")->unread, 1);
    EXPECT_EQ(app->chatList()->find("b")->prev, QStringLiteral("Ты: mine"));

    // Opening withdraws the chat's notifications.
    open("b");
    EXPECT_TRUE(notifier.cancelled.contains("b"));
}

TEST_F(AppStateTest, LiveEventHandlers)
{
    loadChats({chat("a")});
    open("a");
    auto quoted = message("q", 2);
    // This message quotes m1 by id and carries its own copy of the quoted text, which the delete
    // further down has to reach.
    quoted.reply = model::ReplyQuote{"Bob", "original", "m1"};
    app->live()->ingestRemote("a", message("m1", 1));
    app->live()->ingestRemote("a", quoted);

    // Typing lives 3 s after the last event.
    app->live()->onRemoteTyping("a", "Bob", "u2", "");
    clock.advance(2000);
    app->live()->onRemoteTyping("a", "Bob", "u2", "");
    // The second event at 2000 ms restarts the 3 s, so the line is still shown at 4999 and gone at
    // 5000. Counted from the first event it would have ended at 3000.
    clock.advance(2999);
    EXPECT_EQ(app->labels()->typingLine("a"), QStringLiteral("Bob печатает..."));
    clock.advance(1);
    EXPECT_TRUE(app->labels()->typingLine("a").isEmpty());
    app->live()->onRemoteTyping("a", "Anna", "", ""); // own name without id
    EXPECT_TRUE(app->labels()->typingLine("a").isEmpty());

    // Read positions only grow.
    app->live()->onRemoteReadReceipt("a", "u2", 5);
    // An older position arriving late must not take back what the peer has already read.
    app->live()->onRemoteReadReceipt("a", "u2", 3);
    EXPECT_EQ(app->chatList()->find("a")->peerReadSeq, 5);

    // Reactions merge across U+FE0F and keep the own mark.
    auto target = app->history()->findById("a", "m1");
    target->reacts = {{QStringLiteral("👍"), 1, true, {}}};
    // The update lists the thumb twice, with and without the variation selector, and neither entry
    // has the own mark. They merge into one reaction with 2 + 1 = 3, and the mark is carried over
    // from the local state.
    app->live()->onRemoteReact(
        "a", "m1", {{QStringLiteral("👍"), 2, false, {}}, {QStringLiteral("👍\uFE0F"), 1, false, {}}}, {});
    ASSERT_EQ(target->reacts.size(), 1);
    EXPECT_EQ(target->reacts[0].n, 3);
    EXPECT_TRUE(target->reacts[0].me);

    // A delete redacts quotes of the message.
    app->live()->onRemoteDelete("a", "m1");
    EXPECT_EQ(rowCountOf("a"), 1);
    // The quoting message itself stays; just the text inside its quote is replaced, so the deleted
    // words are not left readable there.
    EXPECT_EQ(app->history()->findById("a", "q")->reply->text, QStringLiteral("Сообщение удалено"));

    // "deleted" closes the chat.
    app->live()->onRemoteModeration("a", "", "deleted");
    EXPECT_EQ(app->nav()->active(), QString());
    EXPECT_EQ(app->chatList()->find("a"), nullptr);
}

TEST_F(AppStateTest, RemoteDraftTimings)
{
    loadChats({chat("g", "", true)});
    open("g");
    app->composer()->setDraft("mine");
    clock.advance(2000);
    // Two seconds after the local edit a remote draft is still ignored, so it cannot overwrite
    // what is being typed. At four seconds the same draft is accepted.
    app->live()->onRemoteDraft("g", "theirs");
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("mine"));
    clock.advance(2000);
    app->live()->onRemoteDraft("g", "theirs");
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("theirs"));

    app->composer()->send(); // "theirs" was sent
    clock.advance(3500);
    // "the" is the beginning of the text just sent, as a draft saved during typing and delivered
    // late would be. Accepting it would put part of a sent message back into the composer.
    app->live()->onRemoteDraft("g", "the");
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
}

TEST_F(AppStateTest, ReconnectCatchUpKeepsUnconfirmedHistoryAndNeverWipesOnAnEmptyPage)
{
    loadChats({chat("a"), chat("b"), chat("c")});
    app->live()->ingestRemote("b", message("b1", 1));
    app->live()->ingestRemote("c", message("c1", 1));
    // A message without an id stands for a send not yet answered. It exists in this list and
    // nowhere on the service, so dropping the list would lose it.
    auto echo = std::make_shared<model::Message>();
    echo->text = "sending";
    app->history()->append("c", echo);
    open("a");
    app->live()->ingestRemote("a", message("a1", 1));
    // Scripted after "a" was opened, so the empty page goes to the reconnect and not to the first
    // load.
    backend.scriptedPages.push_back(services::Result<state::HistoryPageResult>::success({}));
    auto t = app->live()->resyncAfterReconnect();
    // "b" is not open and holds confirmed messages only, so its list is dropped and can be fetched
    // anew. "c" keeps both rows because of its unconfirmed one, and the open "a" keeps its row
    // despite the empty page.
    EXPECT_EQ(app->history()->list("b"), nullptr);
    EXPECT_EQ(rowCountOf("c"), 2);
    EXPECT_EQ(rowCountOf("a"), 1);
}

TEST_F(AppStateTest, AnEditInAReconnectPageRedrawsTheRowAsALiveEditDoes)
{
    loadChats({chat("a")});
    open("a");
    app->live()->ingestRemote("a", message("a0", 1, "first"));
    app->live()->ingestRemote("a", message("a1", 2, "old"));
    state::MessageListModel *model = app->history()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    app->live()->onRemoteEdit("a", "a1", "live");
    ASSERT_EQ(changed.count(), 1);
    // Taking the entry out also empties the spy, so the count after the reconnect starts from
    // zero. The stored arguments are the reference for the comparison below.
    const QList<QVariant> live = changed.takeFirst();

    auto edited = message("a1", 2, "from the page");
    edited.edited = true;
    state::HistoryPageResult page;
    // The page repeats a0 unchanged and brings a1 edited. A signal for row 0 would mean that rows
    // are redrawn without a difference.
    page.messages = {message("a0", 1, "first"), edited};
    backend.scriptedPages.push_back(services::Result<state::HistoryPageResult>::success(page));
    auto t = app->live()->resyncAfterReconnect();
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1) << "only the edited row";
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    // Argument 2 of dataChanged is the list of roles. If the page's edit announced fewer than a
    // live edit, a view could keep showing outdated parts of the row.
    EXPECT_EQ(changed.at(0).at(2), live.at(2)) << "the roles a live edit announces";
    EXPECT_EQ(model->data(model->index(1), state::MessageListModel::TextRole).toString(), "from the page");
}

TEST_F(AppStateTest, OpeningAnotherChatLeavesSelectionMode)
{
    loadChats({chat("a"), chat("b")});
    app->live()->ingestRemote("b", message("b1", 1));
    open("a");
    app->live()->ingestRemote("a", message("a1", 1));
    app->live()->ingestRemote("a", message("a2", 2));
    app->actions()->toggleSelect(0);
    app->actions()->toggleSelect(1);
    ASSERT_TRUE(app->overlays()->selecting());
    open("b");
    EXPECT_FALSE(app->overlays()->selecting());
    EXPECT_TRUE(app->overlays()->selectedKeys().isEmpty());
    state::MessageListModel *model = app->history()->model();
    ASSERT_EQ(model->count(), 1);
    // The one model now shows chat "b", and its row 0 has the position of a row selected in "a".
    // Both roles must read false, or the selection would seem to carry over to another chat's
    // message.
    EXPECT_FALSE(model->data(model->index(0), state::MessageListModel::SelectingRole).toBool());
    EXPECT_FALSE(model->data(model->index(0), state::MessageListModel::SelectedRole).toBool());
}

TEST_F(AppStateTest, AChatDeletedByModerationClosesOnlyItsOwnDialog)
{
    struct Case
    {
        const char *deleted;
        const char *modal; // "profile" opens the profile of u2, whose direct chat is "d"
        bool closes;
    };
    // Deleting the group leaves the profile of u2 open, deleting the direct chat with u2 closes
    // it, and the compose dialog belongs to no chat and so stays.
    const Case cases[] = {
        {"g", "profile", false},
        {"d", "profile", true},
        {"d", "compose", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deleted) + " / " + c.modal);
        // Loaded anew for each case, because the case before has deleted one of these chats.
        loadChats({chat("g", "", true), chat("d", "u2")});
        if (QLatin1String(c.modal) == QLatin1String("profile"))
            app->nav()->openProfile("Bob", "u2");
        else
            app->nav()->openCompose();
        app->live()->onRemoteModeration(c.deleted, QString(), "deleted");
        EXPECT_EQ(app->chatList()->find(c.deleted), nullptr);
        EXPECT_EQ(app->nav()->modal(), c.closes ? QString() : QString::fromUtf8(c.modal));
        app->nav()->closeModal();
    }
}

// ---- labels ----

TEST(ChatLabelsStatic, RussianPlurals)
{
    // The last digit picks the form, except that numbers ending in 11 to 14 take the third one. So
    // 21 follows 1 and 22 follows 2, while 11, 12 and 111 go with 5.
    const std::pair<int, const char *> cases[]
        = {{1, "1 участник"}, {2, "2 участника"}, {5, "5 участников"}, {11, "11 участников"}, {12, "12 участников"},
            {21, "21 участник"}, {22, "22 участника"}, {111, "111 участников"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(state::ChatLabels::plural(n, "участник", "участника", "участников"), QString::fromUtf8(text)) << n;
}

TEST_F(AppStateTest, SubtitlesAndTicks)
{
    auto group = chat("g", "", true);
    group.memberCount = 10;
    group.onlineCount = 3;
    loadChats({group, chat("d", "u2")});
    EXPECT_EQ(app->labels()->subtitleFor("g"), QStringLiteral("10 участников, 3 в сети"));
    EXPECT_EQ(app->labels()->subtitleFor("d"), QString());
    app->live()->onRemoteTyping("g", "Bob", "u2", "");
    app->live()->onRemoteTyping("g", "Eve", "u3", "record_voice");
    // Typing takes the place of the member count. With two people active the line joins their
    // names under the common verb, even though one of them is recording a voice message.
    EXPECT_EQ(app->labels()->subtitleFor("g"), QStringLiteral("Bob, Eve печатают..."));
    EXPECT_TRUE(app->labels()->subtitleIsTyping("g"));

    open("d");
    backend.holdSends = true;
    app->composer()->setDraft("x");
    app->composer()->send();
    // Not acknowledged yet: the clock, never a tick.
    EXPECT_EQ(app->labels()->lastOutgoingChecks("d"), state::ChatLabels::kMarksPending);
    backend.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->labels()->lastOutgoingChecks("d"), 1);
    // 100 is the seq the backend gives to a test's first send, so the peer's read position just
    // reaches this message and the second tick appears.
    app->live()->onRemoteReadReceipt("d", "u2", 100);
    EXPECT_EQ(app->labels()->lastOutgoingChecks("d"), 2);

    // While the stream is down the header says it is connecting.
    app->context()->setOnline(false);
    EXPECT_EQ(app->labels()->subtitleFor("g"), QStringLiteral("Соединение…"));
    app->context()->setOnline(true);
    // The clock has not moved since the typing events, so they are still alive. Being offline
    // covered the typing line without discarding it.
    EXPECT_EQ(app->labels()->subtitleFor("g"), QStringLiteral("Bob, Eve печатают..."));
}

// ---- call signals ----

TEST_F(AppStateTest, RingTable)
{
    loadChats({chat("d", "u2"), chat("g", "", true)});
    auto *calls = app->calls();
    // The ring comes from u1, the signed-in user, so it is the user's own call heard back and must
    // not ring here.
    calls->onRemoteRing("d", "ring", "audio", "Bob", "u1"); // own
    EXPECT_FALSE(calls->ringing());
    calls->onRemoteRing("d", "ring", "video", "Bob", "u2");
    EXPECT_TRUE(calls->ringing());
    EXPECT_EQ(sounds.rings, 1);
    clock.advance(30000);
    // If the repeat restarted the count, the ringing would go on until 70 s. It ends at 40 s,
    // counted from the first ring.
    calls->onRemoteRing("d", "ring", "video", "Bob", "u2"); // repeat: the 40 s keep counting
    clock.advance(10000);
    EXPECT_FALSE(calls->ringing());
    calls->onRemoteRing("d", "ring", "video", "Bob", "u2"); // muted for 4 s after the time-out
    EXPECT_FALSE(calls->ringing());
    clock.advance(4000);
    calls->onRemoteRing("d", "ring", "video", "Bob", "u2");
    EXPECT_TRUE(calls->ringing());
    calls->onRemoteRing("d", "cancel", "video", "Bob", "u2");
    EXPECT_FALSE(calls->ringing());

    // During a call: direct rings are answered busy, group rings ignored.
    model::CallState call;
    call.chatId = "x";
    call.phase = "active";
    calls->setCall(call);
    // Longer than the 4 s mute, so what keeps the next rings quiet is the call in progress and not
    // a mute left from before.
    clock.advance(5000);
    backend.calls.clear();
    calls->onRemoteRing("d", "ring", "audio", "Bob", "u2");
    calls->onRemoteRing("g", "ring", "audio", "Bob", "u2");
    // The direct caller gets one busy reply. The group gets none, since others there may still
    // answer.
    EXPECT_EQ(backend.callsStartingWith("ring"), QStringList{"ring d busy audio"});
    EXPECT_FALSE(calls->ringing());

    // "busy" ends the own outgoing direct call.
    call.chatId = "d";
    call.phase = "outgoing";
    calls->setCall(call);
    calls->onRemoteRing("d", "busy", "audio", "Bob", "u2");
    EXPECT_EQ(app->toast(), QStringLiteral("Занят"));
    // The ended call stays visible for a moment, without a "cancel" of its own.
    ASSERT_TRUE(calls->inCall());
    EXPECT_EQ(calls->call()->phase, QStringLiteral("ended"));
    // The peer has already turned the call down, so sending a cancel back would be pointless.
    EXPECT_EQ(backend.callsStartingWith("ring d cancel"), QStringList{});
    // By 1100 ms the ended call has been cleared, after which inCall() no longer reports one.
    clock.advance(1100);
    EXPECT_FALSE(calls->inCall());
}
