// Two windows of one account (the main window and a pop-out) over one process's shared drafts: two real
// application states on one manual clock, each with its own scripted server session.
#include "state/composer/SharedDrafts.h"
#include "FakeBackend.h"
#include "state/AppState.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Window
{
    Window(util::ManualClock &clock, state::SharedDrafts &drafts, bool subWindow)
    {
        state::AppState::Ports ports;
        ports.backend = &backend;
        ports.snapshots = &snapshots;
        ports.account = &account;
        ports.clock = &clock;
        ports.subWindow = subWindow;
        ports.drafts = &drafts;
        app = std::make_unique<state::AppState>(ports);
        tester = std::make_unique<QAbstractItemModelTester>(
            app->chatList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        backend.chats = {group("g"), group("h")};
        auto load = app->chatList()->loadFromServer();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        tester.reset();
        app->dispose();
    }
    static model::Chat group(const QString &id)
    {
        model::Chat c;
        c.id = id;
        c.name = id;
        c.group = true;
        return c;
    }
    void open(const QString &chatId)
    {
        app->nav()->openChat(chatId);
        QCoreApplication::processEvents();
    }
    QString text() const { return app->composer()->draftText(); }
    QString draft(const QString &chatId) const { return app->composer()->drafts().value(chatId); }
    QStringList pushes() const { return backend.callsStartingWith(QStringLiteral("setDraft")); }

    FakeBackend backend;
    FakeSnapshots snapshots;
    FakeAccount account; // the same user in both windows
    std::unique_ptr<state::AppState> app;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

class SharedDraftsTest : public ::testing::Test
{
protected:
    util::ManualClock clock;
    state::SharedDrafts drafts;
    Window main{clock, drafts, false};
    Window popped{clock, drafts, true};
    Window *windows[2] = {&main, &popped};
};

} // namespace

// Typing in one window and then, within the other's typing pause, in the other: the later text is the draft in
// both windows, in the store and on the service, whichever window came first.
TEST_F(SharedDraftsTest, TheLaterEditWinsInBothWindows)
{
    for (const bool mainFirst : {true, false}) {
        SCOPED_TRACE(mainFirst ? "main, then pop-out" : "pop-out, then main");
        Window &first = mainFirst ? main : popped;
        Window &second = mainFirst ? popped : main;
        main.open(QStringLiteral("g"));
        popped.open(QStringLiteral("g"));
        main.backend.calls.clear();
        popped.backend.calls.clear();

        first.app->composer()->setDraft(QStringLiteral("первый"));
        EXPECT_EQ(second.text(), QStringLiteral("первый"));
        clock.advance(500);
        second.app->composer()->setDraft(QStringLiteral("второй"));
        clock.advance(800);
        // The service's copy of the second text reaches the first window within its own typing pause.
        first.app->live()->onRemoteDraft(QStringLiteral("g"), QStringLiteral("второй"));

        for (Window *w : windows) {
            EXPECT_EQ(w->text(), QStringLiteral("второй"));
            EXPECT_EQ(w->draft(QStringLiteral("g")), QStringLiteral("второй"));
            EXPECT_EQ(w->app->composer()->draftPreviewOf(QStringLiteral("g")), QStringLiteral("второй"));
        }
        EXPECT_EQ(drafts.text(QStringLiteral("u1"), QStringLiteral("g")), QStringLiteral("второй"));
        // Only the newer text went out: the first window's pending older one was dropped.
        EXPECT_TRUE(first.pushes().isEmpty()) << first.pushes().join(u'|').toStdString();
        EXPECT_EQ(second.pushes(), QStringList{QStringLiteral("setDraft g второй")});

        second.app->composer()->setDraft(QString());
        clock.advance(4000);
    }
}

// The service's copies of drafts this process sent earlier arrive late (a slow stream, a chat list fetched
// before the newer push): none of them replaces the newer edit, however long after the typing it comes.
TEST_F(SharedDraftsTest, AnOlderOwnDraftFromTheServiceNeverReplacesANewerEdit)
{
    main.open(QStringLiteral("g"));
    popped.open(QStringLiteral("g"));
    main.app->composer()->setDraft(QStringLiteral("раз"));
    clock.advance(800); // "раз" went to the service
    popped.app->composer()->setDraft(QStringLiteral("раз два"));
    clock.advance(5000); // long past the typing pause; "раз два" went too
    // Both windows move on, so the chat's list draft counts again.
    main.open(QStringLiteral("h"));
    popped.open(QStringLiteral("h"));

    const struct
    {
        const char *name;
        std::function<void(Window &)> deliver;
    } echoes[] = {
        {"stream event", [](Window &w) { w.app->live()->onRemoteDraft(QStringLiteral("g"), QStringLiteral("раз")); }},
        {"chat list",
            [](Window &w) {
                w.app->chatList()->modify(QStringLiteral("g"), [](model::Chat &c) { c.draft = QStringLiteral("раз"); });
                w.app->composer()->seedDraftsFromChats();
            }},
    };
    for (const auto &echo : echoes) {
        for (Window *target : windows) {
            SCOPED_TRACE(std::string(echo.name) + (target == &main ? " to main" : " to pop-out"));
            echo.deliver(*target);
            for (Window *w : windows)
                EXPECT_EQ(w->draft(QStringLiteral("g")), QStringLiteral("раз два"));
        }
    }
    main.open(QStringLiteral("g"));
    EXPECT_EQ(main.text(), QStringLiteral("раз два"));

    // Another device's draft is no echo: it reaches both windows.
    popped.app->live()->onRemoteDraft(QStringLiteral("g"), QStringLiteral("с телефона"));
    EXPECT_EQ(main.text(), QStringLiteral("с телефона"));
    EXPECT_EQ(popped.draft(QStringLiteral("g")), QStringLiteral("с телефона"));
}

// While the chat is typed into in the pop-out, another device's draft delivered to the main window (where that
// chat is not open) waits: it would otherwise overwrite the pop-out's field through the shared store.
TEST_F(SharedDraftsTest, AnotherDevicesDraftWaitsWhileTheOtherWindowTypes)
{
    main.open(QStringLiteral("h"));
    popped.open(QStringLiteral("g"));
    popped.app->composer()->setDraft(QStringLiteral("пишу"));
    EXPECT_EQ(main.draft(QStringLiteral("g")), QStringLiteral("пишу"));
    EXPECT_EQ(main.app->composer()->draftPreviewOf(QStringLiteral("g")), QStringLiteral("пишу"));
    clock.advance(1000);
    main.app->live()->onRemoteDraft(QStringLiteral("g"), QStringLiteral("чужое"));
    EXPECT_EQ(popped.text(), QStringLiteral("пишу"));
    EXPECT_EQ(main.draft(QStringLiteral("g")), QStringLiteral("пишу"));

    // The main window opens the chat: its composer holds the pop-out's text, not yet on the service.
    main.open(QStringLiteral("g"));
    EXPECT_EQ(main.text(), QStringLiteral("пишу"));
}

// A send from one window empties the other window's field too, so the same text cannot go twice; a window
// opened later starts with the drafts the others hold.
TEST_F(SharedDraftsTest, ASendClearsTheOtherWindowAndANewWindowStartsWithTheDrafts)
{
    main.open(QStringLiteral("g"));
    popped.open(QStringLiteral("g"));
    main.app->composer()->setDraft(QStringLiteral("привет"));
    EXPECT_EQ(popped.text(), QStringLiteral("привет"));
    popped.app->composer()->send();
    clock.advance(1000);
    for (Window *w : windows) {
        EXPECT_TRUE(w->text().isEmpty());
        EXPECT_FALSE(w->app->composer()->drafts().contains(QStringLiteral("g")));
    }
    // The main window's pending "привет" never follows the send's cleared draft to the service.
    EXPECT_TRUE(main.pushes().isEmpty()) << main.pushes().join(u'|').toStdString();
    EXPECT_EQ(popped.pushes().last(), QStringLiteral("setDraft g "));

    main.app->composer()->setDraft(QStringLiteral("ещё"));
    Window later(clock, drafts, true);
    later.open(QStringLiteral("g"));
    EXPECT_EQ(later.text(), QStringLiteral("ещё"));
}
