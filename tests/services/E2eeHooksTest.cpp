/*
 * Runs the encryption hooks against a scripted service, a clock moved by hand and a key store the
 * tests can read. Live envelopes go in through handleItem and come out later in m_dispatched, so a
 * test waits with waitDispatched before it looks; history pages are changed in place by decrypt.
 * The order of set-up matters: startSession gives the m_header that a first ciphertext carries,
 * storeVaultKey must come before publish if the set-up is to read the vault, and the sender's
 * numbers count up from 0. The first two tests check the job queue alone, and others call the
 * static helpers directly.
 */
#include "E2eeHooksFixture.h"

#include "services/E2eeOpenQueue.h"

using namespace e2eetest;

namespace {

TEST(E2eeOpenQueue, RunsInOrderAndAFailedJobDoesNotBlockTheNext)
{
    auto queue = std::make_shared<services::E2eeOpenQueue>();
    QTimer release;
    release.setSingleShot(true);
    release.start(60s); // running, so the first job has something to wait for
    QStringList log;
    // The jobs capture the timer and the log by reference, so both are declared before the tasks
    // and outlive them.
    auto first = queue->run([&] { return failWhenReleased(&release, &log); });
    auto second = queue->run([&] { return record(&log, QStringLiteral("second")); });
    auto third = queue->run([&] { return record(&log, QStringLiteral("third")); });
    // Empty for the first job too: it writes its entry only after the release.
    EXPECT_TRUE(log.isEmpty()); // the others wait behind the first

    // Restarting the timer replaces the 60 s wait. It fires once the event loop runs, which
    // happens inside the waitFor below.
    release.start(0);
    // errorOf turns a thrown error into its text, and std::nullopt means the job ended without
    // one. The task is moved in because a coroutine task has a single owner.
    EXPECT_EQ(QCoro::waitFor(errorOf(std::move(first))), std::optional<std::string>("boom"));
    EXPECT_EQ(QCoro::waitFor(errorOf(std::move(second))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(errorOf(std::move(third))), std::nullopt);
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST(E2eeOpenQueue, CloseRefusesWaitingJobsAndLetsTheRunningOneEnd)
{
    auto queue = std::make_shared<services::E2eeOpenQueue>();
    QTimer release;
    release.setSingleShot(true);
    release.start(60s);
    QStringList log;
    auto running = queue->run([&] { return failWhenReleased(&release, &log); });
    auto waiting = queue->run([&] { return record(&log, QStringLiteral("waiting")); });
    queue->close();
    // run() after close() still returns a task; the refusal shows up as an error when that task is
    // awaited.
    auto late = queue->run([&] { return record(&log, QStringLiteral("late")); });
    // Both refused tasks are awaited before the release, which shows that a refusal does not wait
    // for the running job to end. Otherwise these lines would sit out the 60 s timer.
    EXPECT_TRUE(QCoro::waitFor(errorOf(std::move(waiting))));
    EXPECT_TRUE(QCoro::waitFor(errorOf(std::move(late))));
    release.start(0);
    EXPECT_EQ(QCoro::waitFor(errorOf(std::move(running))), std::optional<std::string>("boom"));
    // The refused jobs left no entry, so their bodies were never entered.
    EXPECT_EQ(log, QStringList{QStringLiteral("first")});
}

TEST_F(E2eeHooksTest, HistoryPageOpensInSequenceOrder)
{
    startSession();
    publish();
    // Only the oldest carries the session header: any other order leaves the later ones unopenable.
    const QString five = v1(m_sender.encrypt("five", 0), m_header);
    // The e2j: prefix marks a JSON payload instead of bare text: "b" is the body and "r" the
    // quoted reply text, as the checks below show.
    const QString six = v1(m_sender.encrypt(R"(e2j:{"b":"six","r":"quoted"})", 1));
    const QString seven = v1(m_sender.encrypt("seven", 2));
    // The page is given in the order 7, 5, 6. Opening has to follow the sequence numbers 5, 6, 7,
    // yet each result stays at the index its message came in.
    std::vector<model::Message> page{incoming(QStringLiteral("m7"), 7, seven), incoming(QStringLiteral("m5"), 5, five),
        incoming(QStringLiteral("m6"), 6, six)};
    decrypt(page);

    EXPECT_EQ(page[0].text, QStringLiteral("seven"));
    EXPECT_EQ(page[1].text, QStringLiteral("five"));
    EXPECT_EQ(page[2].text, QStringLiteral("six"));
    ASSERT_TRUE(page[2].reply);
    EXPECT_EQ(page[2].reply->text, QStringLiteral("quoted"));
    EXPECT_TRUE(m_keys->items.contains(QStringLiteral("e2ee.encon.peer"))); // encryption marked as established

    // A reload takes the texts from the cache: the consumed ratchet keys are never needed again.
    std::vector<model::Message> again{incoming(QStringLiteral("m6"), 6, six)};
    decrypt(again);
    EXPECT_EQ(again[0].text, QStringLiteral("six"));
}

TEST_F(E2eeHooksTest, LiveEnvelopesOpenInQueueOrderAndTwoTextsMakeOneVaultPush)
{
    startSession();
    // The key has to be there before publish(): the set-up reads the vault only when it finds one,
    // and without it the count below would be 0.
    storeVaultKey();
    publish();
    ASSERT_EQ(m_service.callsTo(kGet).size(), 1u); // the restore read

    // False leaves a plain envelope to the caller. True means the hooks have taken it over and
    // will dispatch it themselves, so "p1" does not appear in m_dispatched and "one" is at index
    // 0.
    EXPECT_FALSE(handleItem(liveMessage(QStringLiteral("p1"), QStringLiteral("plain"))));
    const wire::Envelope first = liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("one", 0), m_header));
    EXPECT_TRUE(handleItem(first));
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("m2"), v1(m_sender.encrypt("two", 1)))));
    // rfind with position 0 can match only at the start, so this is a starts-with test for the
    // marker of an encrypted text.
    EXPECT_EQ(first.message().text().rfind("\u0001TLKE1:", 0), 0u); // the caller's envelope is untouched
    ASSERT_TRUE(waitDispatched(2));
    EXPECT_EQ(m_dispatched[0].message().text(), "one");
    EXPECT_EQ(m_dispatched[1].message().text(), "two");

    EXPECT_EQ(m_clock.nextDueIn(), E2eeHooks::kPushDelayMs); // one upload for both
    m_clock.advance(E2eeHooks::kPushDelayMs);
    ASSERT_TRUE(m_service.waitForCalls(kPut, 1));
    // Compared as a map, so the order of the entries inside the request does not matter.
    EXPECT_EQ(putEntries(0),
        (std::map<QString, QString>{
            {QStringLiteral("m1"), QStringLiteral("one")}, {QStringLiteral("m2"), QStringLiteral("two")}}));

    // Entries already pushed are not sent again.
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("m3"), v1(m_sender.encrypt("three", 2)))));
    // Wait for the dispatch before moving the clock: the push is armed once the text is opened,
    // and a clock moved too early would leave that push still pending.
    ASSERT_TRUE(waitDispatched(3));
    m_clock.advance(E2eeHooks::kPushDelayMs);
    ASSERT_TRUE(m_service.waitForCalls(kPut, 2));
    EXPECT_EQ(putEntries(1), (std::map<QString, QString>{{QStringLiteral("m3"), QStringLiteral("three")}}));
}

TEST_F(E2eeHooksTest, CachedLiveTextIsDispatchedWithoutVaultTraffic)
{
    startSession();
    storeVaultKey();
    publish();
    // Counted after publish(), because the set-up makes calls of its own.
    const auto callsBefore = m_service.calls().size();
    QCoro::waitFor(m_hooks->messageCache().put(QStringLiteral("m1"), QStringLiteral("hello")));

    // The body "{}" holds nothing that could be opened, so "hello" can only come from the cache
    // entry stored under the same id.
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("m1"), v1(QStringLiteral("{}")))));
    ASSERT_TRUE(waitDispatched(1));
    EXPECT_EQ(m_dispatched[0].message().text(), "hello");
    EXPECT_EQ(m_clock.pending(), 0); // neither a push nor a refetch
    EXPECT_EQ(m_service.calls().size(), callsBefore);
}

TEST_F(E2eeHooksTest, EncryptedEditOfAnOpenedMessageShowsTheNewText)
{
    startSession();
    publish();
    // The draft has to go first: it carries the header that sets up the session, and the edit,
    // number 1 of the same chain, has none.
    ASSERT_TRUE(handleItem(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("draft", 0), m_header))));
    wire::Envelope edit;
    edit.set_type("edit");
    edit.set_chat_id("dm_me_peer");
    edit.set_message_id("m1");
    // An edit carries its ciphertext in edit_text and has no message part; the opened text comes
    // back in that same field.
    edit.set_edit_text(v1(m_sender.encrypt("final", 1)).toStdString());
    ASSERT_TRUE(handleItem(edit));
    ASSERT_TRUE(waitDispatched(2));
    EXPECT_EQ(m_dispatched[0].message().text(), "draft");
    EXPECT_EQ(m_dispatched[1].edit_text(), "final");
    // A later history load shows the edited text too.
    EXPECT_EQ(QCoro::waitFor(m_hooks->messageCache().get(QStringLiteral("m1"), QString())), QStringLiteral("final"));
}

TEST_F(E2eeHooksTest, RepeatedEncryptedEditIsRecognised)
{
    startSession();
    publish();
    ASSERT_TRUE(handleItem(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("draft", 0), m_header))));
    wire::Envelope edit;
    edit.set_type("edit");
    edit.set_chat_id("dm_me_peer");
    edit.set_message_id("m1");
    edit.set_edit_text(v1(m_sender.encrypt("final", 1)).toStdString());
    ASSERT_TRUE(handleItem(edit));
    ASSERT_TRUE(handleItem(edit)); // delivered again: its ratchet key is spent
    ASSERT_TRUE(waitDispatched(3));
    EXPECT_EQ(m_dispatched[1].edit_text(), "final");
    EXPECT_EQ(m_dispatched[2].edit_text(), "final");
    EXPECT_EQ(m_clock.nextDueIn(), E2eeHooks::kPushDelayMs); // no refetch: nothing failed

    // Another message's id does not borrow it.
    edit.set_message_id("m2");
    // The ciphertext is the same and its key is spent, so a match by ciphertext alone would show
    // "final" here. The remembered text has to be tied to the message id as well.
    ASSERT_TRUE(handleItem(edit));
    ASSERT_TRUE(waitDispatched(4));
    EXPECT_EQ(QString::fromStdString(m_dispatched[3].edit_text()), kPlaceholder);
}

TEST_F(E2eeHooksTest, EncryptedEditOpensOnlyFromThisChatsPeer)
{
    // No shared session is started: each case builds its own sender, so none depends on the
    // ratchet state another one left behind.
    publish();
    // The copy must name this very device, and the sender must start from this device's public
    // keys. With other values the placeholder could come from a copy that does not fit, and the
    // sender check would go untested.
    const QString device = QCoro::waitFor(m_hooks->e2ee().keys().ensureDeviceId());
    crypto::E2eeKeyManager &keys = m_hooks->e2ee().keys();
    const auto identity = QCoro::waitFor(keys.ensureIdentity());
    const auto spk = QCoro::waitFor(keys.signedPreKeyPair(identity));
    const struct
    {
        const char *from;
        QString shown;
    } cases[] = {{"peer", QStringLiteral("fixed")}, {"mallory", kPlaceholder}};
    // Runs on over the cases: it makes the ids e1 and e2, and it is also the total to wait for,
    // since m_dispatched is not cleared in between.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        TestSender sender;
        const Json header = sender.initiate(identity.dh.publicKey, spk.publicKey);
        const Json copy{
            {"u", "me"}, {"d", device.toStdString()}, {"m", sender.encrypt("fixed").toStdString()}, {"x3dh", header}};
        // This envelope names no sender, so the peer has to follow from the chat id. In dm_me_peer
        // the user "me" talks to "peer"; a copy from "mallory" is sealed in the same way and must
        // still not open.
        wire::Envelope edit;
        edit.set_type("edit");
        edit.set_chat_id("dm_me_peer");
        edit.set_message_id("e" + std::to_string(++n));
        edit.set_edit_text(
            wrap(Json{{"v", 2}, {"from", {{"u", c.from}, {"d", "dev1"}}}, {"copies", {copy}}}).toStdString());
        ASSERT_TRUE(handleItem(edit));
        ASSERT_TRUE(waitDispatched(std::size_t(n)));
        EXPECT_EQ(QString::fromStdString(m_dispatched.back().edit_text()), c.shown);
    }
}

TEST_F(E2eeHooksTest, WorkInFlightEndsQuietlyWhenTheClientGoes)
{
    startSession();
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("g1"), v1(QStringLiteral("{}")))));
    ASSERT_TRUE(waitDispatched(1)); // before any set-up: the placeholder, and a repaint is owed

    storeVaultKey();
    // The 200 ms delay keeps the restore read open while the lines below queue more work and
    // destroy the hooks.
    m_service.script(kGet, Outcome{grpc::StatusCode::OK, {}, {}, 200ms});
    auto run = m_hooks->publishE2eeKeys();
    // This one waits in the queue for the set-up; the page waits for the restore, then for the queue.
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("g2"), v1(m_sender.encrypt("late", 0), m_header))));
    std::vector<model::Message> page{incoming(QStringLiteral("q1"), 1, v1(m_sender.encrypt("later", 1)))};
    // The task works on the page through a pointer, so the page must stay alive until the task has
    // been awaited below.
    auto pageTask = m_hooks->decryptList(&page);
    // Three things are unfinished here: the set-up, the queued "g2" and the page.
    m_hooks.reset();

    // The set-up finishes on its own without calling back into the client; queued work is refused.
    QCoro::waitFor(std::move(run));
    QCoro::waitFor(std::move(pageTask));
    EXPECT_EQ(page[0].text, kPlaceholder); // never the raw ciphertext
    // "g1" was dispatched earlier. "g2" may end as a dispatch or as a refusal, so the two counters
    // are added; what matters is that it does not hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dispatched.size() + std::size_t(m_refused) == 2; }, 5000));
    // The repaint owed since "g1" is dropped with the client, although the set-up itself still
    // runs to its end.
    EXPECT_EQ(m_reconnects, 0);
    EXPECT_EQ(m_clock.pending(), 0);
}

TEST_F(E2eeHooksTest, UndecryptableIdIsNotOpenedAgain)
{
    startSession();
    publish();
    std::vector<model::Message> page{incoming(QStringLiteral("u1"), 1, v1(m_sender.encrypt("lost", 0)))};
    decrypt(page); // no session and no header
    EXPECT_EQ(page[0].text, kPlaceholder);

    // This text does open, as "u2" shows below, even though number 0 before it was never opened.
    // The placeholder for "u1" therefore comes from the remembered id and not from the ciphertext.
    const QString openable = v1(m_sender.encrypt("fine", 1), m_header);
    std::vector<model::Message> retry{incoming(QStringLiteral("u1"), 1, openable)};
    decrypt(retry);
    EXPECT_EQ(retry[0].text, kPlaceholder);
    EXPECT_TRUE(m_keys->items.keys().filter(QStringLiteral("e2ee.sess.")).isEmpty()); // never tried

    std::vector<model::Message> other{incoming(QStringLiteral("u2"), 2, openable)};
    decrypt(other);
    EXPECT_EQ(other[0].text, QStringLiteral("fine"));
}

TEST_F(E2eeHooksTest, UndecryptableSetIsEmptiedAbove2000)
{
    startSession();
    publish();
    const QString broken = v1(QStringLiteral("{}"));
    const QString openable = v1(m_sender.encrypt("fine", 0), m_header);
    // Runs a page of one message and returns its text, so that single ids can be probed after the
    // bulk page.
    const auto page = [&](const QString &id, const QString &text) {
        std::vector<model::Message> one{incoming(id, 1, text)};
        decrypt(one);
        return one[0].text.value_or(QString());
    };
    std::vector<model::Message> failing;
    // The bound is inclusive: a limit of 2000 gives the ids "0" to "2000", 2001 in all. The set is
    // emptied only when it already holds more than the limit, so the last id still joins the 2000
    // before it.
    for (int i = 0; i <= E2eeHooks::kUndecryptableLimit; ++i)
        failing.push_back(incoming(QString::number(i), i + 1, broken));
    decrypt(failing);
    EXPECT_EQ(page(QStringLiteral("0"), openable), kPlaceholder); // 2001 held: "0" is not tried again
    EXPECT_EQ(page(QStringLiteral("next"), broken), kPlaceholder); // the set is emptied before it joins
    // "0" is no longer held, so the same ciphertext is tried and opens. Its key is still unused
    // because the refused attempt above never reached the ratchet.
    EXPECT_EQ(page(QStringLiteral("0"), openable), QStringLiteral("fine"));
}

TEST_F(E2eeHooksTest, TwoRefetchRequestsWithin12sMakeOneRead)
{
    startSession();
    publish(); // no vault key yet: no restore read
    ASSERT_TRUE(m_service.callsTo(kGet).empty());
    storeVaultKey();
    wire::E2eeBackupResponse vault;
    *vault.add_history() = sealed(QStringLiteral("v1"), QStringLiteral("from the vault"), m_vaultKey);
    m_service.script(kGet, Outcome::reply(vault));

    // Neither a header nor a session exists for this text, so opening fails, and that failure is
    // what asks for a refetch.
    std::vector<model::Message> page{incoming(QStringLiteral("x1"), 1, v1(m_sender.encrypt("a", 0)))};
    decrypt(page);
    EXPECT_EQ(page[0].text, kPlaceholder);
    EXPECT_EQ(m_clock.nextDueIn(), E2eeHooks::kRefetchDelayMs);
    m_clock.advance(E2eeHooks::kRefetchDelayMs);
    ASSERT_TRUE(m_service.waitForCalls(kGet, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reconnects == 1; }, 5000)); // a text was added

    std::vector<model::Message> later{incoming(QStringLiteral("x2"), 2, v1(m_sender.encrypt("b", 1)))};
    decrypt(later);
    EXPECT_EQ(later[0].text, kPlaceholder);
    EXPECT_EQ(m_clock.pending(), 0); // within 12 s of the last one
    EXPECT_EQ(m_service.callsTo(kGet).size(), 1u);

    // The gap runs from the first request, not from the read it led to. The clock has already
    // moved by the refetch delay, so moving it by the rest makes exactly the minimum gap since
    // "x1" failed.
    m_clock.advance(E2eeHooks::kRefetchMinGapMs - E2eeHooks::kRefetchDelayMs);
    std::vector<model::Message> third{incoming(QStringLiteral("x3"), 3, v1(m_sender.encrypt("c", 2)))};
    decrypt(third);
    EXPECT_EQ(m_clock.pending(), 1); // 12 s on: the next read is armed
    EXPECT_EQ(
        QCoro::waitFor(m_hooks->messageCache().get(QStringLiteral("v1"), QString())), QStringLiteral("from the vault"));
}

TEST_F(E2eeHooksTest, OldCiphertextShowsThePlaceholder)
{
    startSession();
    publish();
    // A text starting with the lock sign counts as ciphertext and not as words to show. This holds
    // for a cached text, as here, and for one that has just been opened, as with "l1" below.
    QCoro::waitFor(m_hooks->messageCache().put(QStringLiteral("h1"), QStringLiteral("🔒 sealed before")));
    std::vector<model::Message> page{incoming(QStringLiteral("h1"), 1, v1(QStringLiteral("{}")))};
    decrypt(page);
    EXPECT_EQ(page[0].text, kPlaceholder);

    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("l1"), v1(m_sender.encrypt("🔒 legacy", 0), m_header))));
    ASSERT_TRUE(waitDispatched(1));
    EXPECT_EQ(QString::fromStdString(m_dispatched[0].message().text()), kPlaceholder);
}

TEST_F(E2eeHooksTest, OpenedTextOntoWireMessage)
{
    // Each case works on a copy of this message, so the checks can tell the fields that get
    // replaced from those that must stay, such as the quoted name and the option ids.
    wire::Message base;
    base.set_text("cipher");
    base.mutable_reply()->set_name("Ann");
    auto *poll = base.mutable_poll();
    poll->set_question("?");
    poll->add_options()->set_id("a");
    poll->add_options()->set_id("b");

    struct Case
    {
        const char *name;
        QString opened;
        std::function<void(const wire::Message &)> check;
    } cases[] = {
        {"plain", QStringLiteral("hi"), [](const wire::Message &m) { EXPECT_EQ(m.text(), "hi"); }},
        {"lock", QStringLiteral("🔒x"),
            [](const wire::Message &m) {
                // With a locked text only the text is swapped for the placeholder; the poll keeps
                // its question.
                EXPECT_EQ(QString::fromStdString(m.text()), kPlaceholder);
                EXPECT_EQ(m.poll().question(), "?");
            }},
        {"placeholder", kPlaceholder,
            [](const wire::Message &m) { EXPECT_EQ(QString::fromStdString(m.text()), kPlaceholder); }},
        {"empty body clears the text", QStringLiteral(R"(e2j:{"b":""})"),
            [](const wire::Message &m) { EXPECT_FALSE(m.has_text()); }},
        {"reply keeps the quoted name", QStringLiteral(R"(e2j:{"b":"x","r":"said"})"),
            [](const wire::Message &m) {
                // The payload supplies only the quoted words; the name stays the one already on
                // the message.
                EXPECT_EQ(m.reply().text(), "said");
                EXPECT_EQ(m.reply().name(), "Ann");
            }},
        {"poll texts by option id",
            QStringLiteral(R"(e2j:{"b":"x","p":{"q":"Q","o":[{"i":"b","t":"B"},{"i":"z","t":"Z"}]}})"),
            [](const wire::Message &m) {
                // Options are matched by id and not by position. "b" is first in the payload but
                // second in the poll and gets "B" there, "a" has no entry and stays without text,
                // and "z" fits no option.
                EXPECT_EQ(m.poll().question(), "Q");
                EXPECT_EQ(m.poll().options(0).text(), "");
                EXPECT_EQ(m.poll().options(1).text(), "B");
            }},
        {"forward without id", QStringLiteral(R"(e2j:{"b":"x","f":{"n":"Bob"}})"),
            [](const wire::Message &m) {
                // The payload gives no id, yet from_id is set to an empty string and not left out,
                // so presence and content are checked separately.
                EXPECT_EQ(m.forwarded().from_name(), "Bob");
                EXPECT_TRUE(m.forwarded().has_from_id());
                EXPECT_EQ(m.forwarded().from_id(), "");
            }},
        {"empty forward name is ignored", QStringLiteral(R"(e2j:{"b":"x","f":{"n":""}})"),
            [](const wire::Message &m) { EXPECT_FALSE(m.has_forwarded()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        wire::Message message = base;
        E2eeHooks::applyOpenedToProto(message, c.opened);
        c.check(message);
    }

    // Without a reply on the message one is created to hold the quoted text, and its name stays
    // unset.
    wire::Message bare;
    E2eeHooks::applyOpenedToProto(bare, QStringLiteral(R"(e2j:{"b":"x","r":"only"})"));
    EXPECT_EQ(bare.reply().text(), "only");
    EXPECT_FALSE(bare.reply().has_name());
}

TEST_F(E2eeHooksTest, BeforeTheRestoreTextsWaitOrRepaint)
{
    startSession();
    // No set-up run yet: the placeholder at once, and one refresh once a run ends.
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("r1"), v1(QStringLiteral("{}")))));
    ASSERT_TRUE(waitDispatched(1));
    EXPECT_EQ(QString::fromStdString(m_dispatched[0].message().text()), kPlaceholder);
    EXPECT_EQ(m_reconnects, 0);

    // Two set-ups at once run once; a live text arriving meanwhile waits for the run and then opens.
    storeVaultKey();
    // The delay keeps the first run open, so the second call really meets a run in progress.
    m_service.script(kGet, Outcome{grpc::StatusCode::OK, {}, {}, 200ms});
    auto firstRun = m_hooks->publishE2eeKeys();
    auto secondRun = m_hooks->publishE2eeKeys();
    EXPECT_TRUE(handleItem(liveMessage(QStringLiteral("r2"), v1(m_sender.encrypt("after", 0), m_header))));
    // The second call is awaited first: a caller that joins a run has to finish as well, not only
    // the one that started it.
    QCoro::waitFor(std::move(secondRun));
    QCoro::waitFor(std::move(firstRun));
    EXPECT_EQ(m_service.callsTo(kGet).size(), 1u);
    EXPECT_EQ(m_reconnects, 1); // the owed repaint, once
    ASSERT_TRUE(waitDispatched(2));
    EXPECT_EQ(m_dispatched[1].message().text(), "after");
}

TEST_F(E2eeHooksTest, RestoreImportsIdentityAndHistoryOnlyWithTheRightKey)
{
    const QByteArray wrongKey(32, 'w');
    // The seeds are 32-byte keys, as a device writes them.
    const QString signSeed = QString::fromLatin1(QByteArray(32, 's').toBase64());
    const std::string identity = R"({"sign":")" + signSeed.toStdString() + R"(","dh":")"
        + QByteArray(32, 'd').toBase64().toStdString() + "\"}";
    // identityKey seals the identity blob only, while the entry to be kept is sealed with the
    // vault key in each case. So "wrong key" and "bundle without dh" show that an identity that
    // does not open, or lacks a part, also keeps out a history entry that would have opened.
    struct Case
    {
        const char *name;
        QByteArray identityKey;
        std::string identityJson;
        // The user the key record is stored for. The client runs as "me", so a record for "other"
        // counts as no key at all.
        QString storedFor;
        bool imported;
        // Kept apart from imported because the last case splits them: the history comes in while
        // the identity is turned down.
        bool identityTaken;
    } cases[] = {
        {"right key", m_vaultKey, identity, QStringLiteral("me"), true, true},
        {"wrong key", wrongKey, identity, QStringLiteral("me"), false, false},
        {"bundle without dh", m_vaultKey, R"({"sign":"c2lnbg=="})", QStringLiteral("me"), false, false},
        {"key of another user", m_vaultKey, identity, QStringLiteral("other"), false, false},
        // Texts that are no keys: the history opens, the identity is not taken (it would end the stored one).
        {"seeds that are no keys", m_vaultKey, R"({"sign":"c2lnbg==","dh":"ZGg="})", QStringLiteral("me"), true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Keys and hooks are renewed for each case; a seed or a cached text left over from "right
        // key" would hide a refused import in the next one.
        m_keys->items.clear();
        makeHooks();
        storeVaultKey(c.storedFor);
        const QString id = QStringLiteral("v%1").arg(++n);
        wire::E2eeBackupResponse vault;
        vault.set_identity_present(true);
        vault.set_identity_blob(
            AccountBackup::seal(c.identityKey, QByteArray::fromStdString(c.identityJson)).toStdString());
        *vault.add_history() = sealed(id, QStringLiteral("kept"), m_vaultKey);
        *vault.add_history() = sealed(QStringLiteral("bad"), QStringLiteral("x"), wrongKey);
        m_service.script(kGet, Outcome::reply(vault));
        publish();

        // A missing id yields a null QString, so one comparison covers both outcomes. The entry
        // "bad" must be absent even when the rest is imported: an entry that does not open is
        // skipped without stopping the others.
        EXPECT_EQ(m_hooks->messageCache().byId().value(id), c.imported ? QStringLiteral("kept") : QString());
        EXPECT_FALSE(m_hooks->messageCache().byId().contains(QStringLiteral("bad")));
        EXPECT_EQ(m_keys->items.value(QStringLiteral("e2ee.ik.sign.seed")), c.identityTaken ? signSeed : QString());
    }
    EXPECT_EQ(m_service.callsTo(kGet).size(), 4u); // no read without a key of this user
}

TEST_F(E2eeHooksTest, AccountKeyIsDerivedAndStoredForThisUser)
{
    // An empty password comes first; the record found below must still be the one made from "pw".
    m_hooks->setE2eeAccountKey(QString(), QStringLiteral("me"));
    m_hooks->setE2eeAccountKey(QStringLiteral("pw"), QStringLiteral("me"));
    // The key is derived and stored in the background, so the test polls for the record and does
    // not expect it right after the call.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_keys->items.contains(QString::fromLatin1(E2eeHooks::kVaultKeyName)); }, 10000));
    // The record is read for a given user id, and the result is empty unless it can be used for
    // that user.
    const auto key = AccountBackup::keyFromRecord(
        m_keys->items.value(QString::fromLatin1(E2eeHooks::kVaultKeyName)), QStringLiteral("me"));
    ASSERT_TRUE(key);
    // Derivation gives the same key for the same password and user, so the stored key can be
    // checked by deriving it again.
    EXPECT_EQ(*key, AccountBackup::deriveKeyWork({QStringLiteral("pw"), QStringLiteral("me")}));
}

TEST_F(E2eeHooksTest, PreKeyBundleFromTheService)
{
    EXPECT_EQ(QCoro::waitFor(m_hooks->fetchPreKeyBundle(QStringLiteral("u"))), std::nullopt); // not available

    wire::PreKeyBundleResponse response;
    response.set_available(true);
    response.set_identity_sign_pub("S");
    response.set_identity_dh_pub("D");
    response.set_signed_pre_key_id(4);
    response.set_signed_pre_key_pub("P");
    response.set_signed_pre_key_sig("G");
    m_service.script(kBundle, Outcome::reply(response));
    auto bundle = QCoro::waitFor(m_hooks->fetchPreKeyBundle(QStringLiteral("u")));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->signedPreKeyId, 4);
    EXPECT_EQ(bundle->signedPreKeySig, QByteArray("G"));
    // A bundle without a one-time key is still usable: the field is just left empty.
    EXPECT_FALSE(bundle->oneTimePreKeyPub);
    EXPECT_EQ(m_service.callsTo(kBundle).back().requestAs<wire::GetPreKeyBundleRequest>().user_id(), "u");

    // 0 is a valid key id, so whether a one-time key exists has to be judged by its presence and
    // not by a non-zero id.
    response.set_one_time_pre_key_id(0);
    response.set_one_time_pre_key_pub("O");
    m_service.script(kBundle, Outcome::reply(response));
    bundle = QCoro::waitFor(m_hooks->fetchPreKeyBundle(QStringLiteral("u")));
    ASSERT_TRUE(bundle && bundle->oneTimePreKeyPub);
    EXPECT_EQ(*bundle->oneTimePreKeyPub, QByteArray("O"));
    EXPECT_EQ(bundle->oneTimePreKeyId, 0);

    // A failed call must come out as an error. An empty result already means that the service has
    // no bundle, and a caller has to be able to tell the two apart.
    m_service.script(kBundle, Outcome::error(grpc::StatusCode::UNAVAILABLE, "down"));
    EXPECT_TRUE(QCoro::waitFor(errorOf(m_hooks->fetchPreKeyBundle(QStringLiteral("u")))));
    EXPECT_FALSE(QCoro::waitFor(m_hooks->e2eeActiveFor(QStringLiteral("dm_me_peer"))));
}

TEST(E2eeHooksPeerOf, DirectChatIds)
{
    // The user's id must match a whole part of the chat id: "dm_ab_c" seen by "a" gives no peer
    // although "ab" begins with it. A chat with oneself gives one's own id, while a group id, an
    // outsider or an empty user id gives none.
    const struct
    {
        QString chat;
        QString me;
        std::optional<QString> peer;
    } cases[] = {
        {QStringLiteral("dm_a_b"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("dm_a_b"), QStringLiteral("b"), QStringLiteral("a")},
        {QStringLiteral("dm_a_a"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("dm_ab_c"), QStringLiteral("a"), std::nullopt},
        {QStringLiteral("dm_a_b"), QStringLiteral("c"), std::nullopt},
        {QStringLiteral("gch_a_b"), QStringLiteral("a"), std::nullopt},
        {QStringLiteral("dm_a_b"), QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(E2eeHooks::peerOf(c.chat, c.me), c.peer) << c.chat.toStdString() << " as " << c.me.toStdString();
}

} // namespace

TEST_F(E2eeHooksTest, FanoutOpensOnlyForTheSenderTheServiceReports)
{
    publish();
    const QString device = QCoro::waitFor(m_hooks->e2ee().keys().ensureDeviceId());
    crypto::E2eeKeyManager &keys = m_hooks->e2ee().keys();
    const auto identity = QCoro::waitFor(keys.ensureIdentity());
    const auto spk = QCoro::waitFor(keys.signedPreKeyPair(identity));
    // Only a service-reported sender equal to the envelope's own may open it; a message the service
    // marks as mine is mine even without a sender id.
    const struct
    {
        const char *from;
        const char *reported;
        // Stands in for a missing sender id by making the sender "me". So with out set, an
        // envelope from "me" opens and one from "peer" does not. With neither out nor an id the
        // sender is unknown, and the envelope stays closed whoever it names.
        bool out;
        bool opens;
    } cases[] = {{"peer", "peer", false, true}, {"peer", "", false, false}, {"peer", "mallory", false, false},
        {"me", "", true, true}, {"me", "", false, false}, {"peer", "", true, false}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " reported as '" + c.reported + (c.out ? "' out" : "'"));
        // A fresh sender with its own header per case, so a refused envelope cannot affect whether
        // the next one opens.
        TestSender sender;
        const Json header = sender.initiate(identity.dh.publicKey, spk.publicKey);
        const Json copy{
            {"u", "me"}, {"d", device.toStdString()}, {"m", sender.encrypt("привет").toStdString()}, {"x3dh", header}};
        const QString text = wrap(Json{{"v", 2}, {"from", {{"u", c.from}, {"d", "dev1"}}}, {"copies", {copy}}});
        wire::Envelope live;
        live.set_chat_id("dm_me_peer");
        auto *message = live.mutable_message();
        message->set_id("f" + std::to_string(++n));
        message->set_text(text.toStdString());
        if (c.out)
            message->set_out(true);
        // An empty string in the table means the field is left unset, not that an empty sender id
        // is sent.
        if (*c.reported)
            message->set_sender_id(c.reported);
        ASSERT_TRUE(handleItem(live));
        ASSERT_TRUE(waitDispatched(std::size_t(n)));
        EXPECT_EQ(QString::fromStdString(m_dispatched.back().message().text()),
            c.opens ? QStringLiteral("привет") : kPlaceholder);
    }

    // The same on a history page: my own message without a sender id.
    TestSender sender;
    const Json header = sender.initiate(identity.dh.publicKey, spk.publicKey);
    const Json copy{
        {"u", "me"}, {"d", device.toStdString()}, {"m", sender.encrypt("своё").toStdString()}, {"x3dh", header}};
    // Filled by hand because this message needs the out flag and no sender id. Its envelope names
    // "dev2" as the sending device, and the copy inside is addressed to this one.
    model::Message own;
    own.id = QStringLiteral("h1");
    own.seq = 1;
    own.out = true;
    own.text = wrap(Json{{"v", 2}, {"from", {{"u", "me"}, {"d", "dev2"}}}, {"copies", {copy}}});
    std::vector<model::Message> page{own};
    decrypt(page);
    EXPECT_EQ(page[0].text, QStringLiteral("своё"));
}
