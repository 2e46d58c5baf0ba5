// The main window's call views over a real application state: the invite picker (candidates, ticking, the
// button's label, closing) and the plate at the top of the call's own chat.
#include "AppStateFixture.h"
#include "ViewWindow.h"
#include "features/calls/CallInviteModel.h"
#include "features/calls/CallPlateModel.h"
#include "widgets/ViewEnv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Tests fill the fake backend's chats, put a call into the application state and show one QML view
// in w. They then compare what the view displays with what the state and the backend received.
class CallMainViews : public AppStateTest
{
protected:
    ViewWindow w;

    // Warnings are checked while the view still exists. The window closes before the base class
    // tears down, because the views hold pointers into the application state.
    void TearDown() override
    {
        w.expectNoWarnings();
        w.close();
        AppStateTest::TearDown();
    }
    // Direct chats with Boris, Vera, Gleb and Dina, a group and the call in the chat with Boris.
    void loadChats()
    {
        backend.chats
            = {chat(QStringLiteral("c1"), QStringLiteral("u2")), chat(QStringLiteral("c2"), QStringLiteral("u3")),
                chat(QStringLiteral("c3"), QStringLiteral("u4")), chat(QStringLiteral("c4"), QStringLiteral("u5")),
                chat(QStringLiteral("g1"), {}, true), chat(QStringLiteral("ch1")), chat(QStringLiteral("gt1"))};
        // Same order and length as the chats above: the loop below indexes names by the number of
        // chats, so a new chat needs a name here too.
        const char *names[] = {"Борис", "Вера", "Глеб", "Дина", "Команда", "Новости Zelmor", "общий"};
        // A channel and a guild channel as the service lists them: by kind, without the group flag.
        backend.chats[5].kind = QStringLiteral("channel");
        backend.chats[6].kind = QStringLiteral("guild_text");
        for (size_t i = 0; i < backend.chats.size(); ++i)
            backend.chats[i].name = QString::fromUtf8(names[i]);
        backend.chats[1].status = QStringLiteral("в сети");
        // The events are processed here so that the chats are loaded when a test goes on.
        auto loading = app->chatList()->loadFromServer();
        QCoreApplication::processEvents();
    }
    // Puts the call in c1, the chat with Boris. The whole call is replaced, so leaving out parts
    // also empties the participants of an earlier call.
    void startCall(const QString &phase, QList<model::Participant> parts = {})
    {
        model::CallState call;
        call.chatId = QStringLiteral("c1");
        call.phase = phase;
        call.participants = std::move(parts);
        app->calls()->setCall(call);
    }
    // The pointer is wrapped as QObject *, the form in which a QML property takes an object.
    QVariantMap appProps() { return {{QStringLiteral("app"), QVariant::fromValue<QObject *>(app.get())}}; }
};

TEST_F(CallMainViews, PickerTicksCandidatesLabelsTheButtonAndInvitesInTickOrder)
{
    loadChats();
    // Gleb is listed under his chat id "c3", not his user id "u4", and the picker is expected to
    // leave him out by it. Of seven chats, c1, c3, g1, ch1 and gt1 drop out, leaving c2 and c4.
    startCall(QStringLiteral("active"), {{QStringLiteral("c3"), QStringLiteral("Глеб"), true, false}});
    app->calls()->openCallInvite();
    QQuickItem *picker = w.show("CallInvitePicker {}", appProps(), QSize(800, 600));
    ASSERT_TRUE(picker);
    picker->setSize(QSizeF(800, 600));
    auto *people = picker->property("people").value<calls::CallInviteModel *>();
    ASSERT_TRUE(people);
    // Watches the model for the rest of the test and aborts on a broken row or signal, so the
    // ticks below also check its notifications.
    QAbstractItemModelTester tester(people, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Not the call's own chat, not Gleb who is in it, not the group, the channel or the guild channel.
    ASSERT_EQ(people->count(), 2);
    EXPECT_TRUE(w.item(QStringLiteral("inviteRow_c2")) && w.item(QStringLiteral("inviteRow_c4")));
    const auto label = [&] { return w.item(QStringLiteral("invitePickerAddText"))->property("text").toString(); };
    EXPECT_EQ(label(), QStringLiteral("Добавить"));

    w.click(w.item(QStringLiteral("invitePickerAdd")));
    EXPECT_TRUE(app->calls()->callInviteOpen()) << "nothing ticked: the button does nothing";
    w.click(w.item(QStringLiteral("inviteRow_c4")));
    w.click(w.item(QStringLiteral("inviteRow_c2")));
    EXPECT_EQ(label(), QStringLiteral("Добавить (2)"));
    // Unticks Vera and ticks her again. She goes back to the end of the selection, so the order
    // stays c4, c2.
    w.click(w.item(QStringLiteral("inviteRow_c2")));
    w.click(w.item(QStringLiteral("inviteRow_c2")));
    EXPECT_EQ(people->selected(), (QStringList{QStringLiteral("c4"), QStringLiteral("c2")}));

    QQuickItem *panel = w.item(QStringLiteral("invitePickerPanel"));
    // The scrim behind the panel closes the picker on a click, so a click on the panel must not
    // fall through to it.
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, w.at(panel, {panel->width() / 2, 60}));
    EXPECT_TRUE(app->calls()->callInviteOpen()) << "a tap inside the panel keeps it";
    // Drops what loading and opening recorded, so that the comparison below sees the rings alone.
    backend.calls.clear();
    w.click(w.item(QStringLiteral("invitePickerAdd")));
    EXPECT_FALSE(app->calls()->callInviteOpen());
    // Each person is rung in their own direct chat, in tick order, and the ring names c1 as the
    // call to join. The picker closes at once while the rings follow, hence the wait.
    const QStringList rings{QStringLiteral("ring c4 invite:c1 audio"), QStringLiteral("ring c2 invite:c1 audio")};
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.calls == rings; })) << backend.calls.join(", ").toStdString();
    // startCall left the group flag unset; inviting people turns the call into a group one.
    EXPECT_TRUE(app->calls()->call()->group);
}

TEST_F(CallMainViews, PickerWithoutCandidatesAndItsWaysToClose)
{
    loadChats();
    // "noCall" has to stay last, because its branch leaves the loop after checking the empty
    // picker.
    for (const char *way : {"invitePickerScrim", "invitePickerClose", "invitePickerCancel", "noCall"}) {
        SCOPED_TRACE(way);
        const bool noCall = QLatin1String(way) == QLatin1String("noCall");
        if (noCall)
            app->calls()->setCall(std::nullopt);
        else
            startCall(QStringLiteral("active"));
        app->calls()->openCallInvite();
        QQuickItem *picker = w.show("CallInvitePicker {}", appProps(), QSize(800, 600));
        ASSERT_TRUE(picker);
        picker->setSize(QSizeF(800, 600));
        // The chats are loaded, yet without a call there is nobody to offer, so the empty text
        // shows.
        if (noCall) {
            EXPECT_TRUE(w.item(QStringLiteral("invitePickerEmpty"))->isVisible());
            EXPECT_EQ(w.item(QStringLiteral("invitePickerEmpty"))->property("text").toString(),
                QStringLiteral("Все контакты уже в звонке"));
            break;
        }
        // Nobody has joined yet, so Gleb is offered too: c2, c3 and c4, without the call's own c1.
        EXPECT_EQ(picker->property("people").value<calls::CallInviteModel *>()->count(), 3);
        // With someone ticked, the check after closing proves that the selection is dropped and
        // not sent.
        w.click(w.item(QStringLiteral("inviteRow_c2")));
        const QString name = QString::fromLatin1(way);
        // The scrim lies behind the panel, so the click goes to a corner of the window that the
        // panel leaves free.
        if (name == QLatin1String("invitePickerScrim"))
            QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, QPoint(6, 6));
        else
            w.click(w.item(name));
        EXPECT_FALSE(app->calls()->callInviteOpen());
        EXPECT_TRUE(app->calls()->call()->participants.isEmpty()) << "closing invites nobody";
        w.close();
    }
}

TEST_F(CallMainViews, PlateShowsOnlyInTheCallsChatWithThreeAvatarsAndTheRunningTime)
{
    loadChats();
    QQuickItem *plate = w.show("CallPlate { width: 600 }",
        {{QStringLiteral("calls"), QVariant::fromValue<QObject *>(app->calls())}}, QSize(600, 80));
    ASSERT_TRUE(plate);
    plate->setProperty("chatId", QStringLiteral("c2"));
    // A hidden plate must also have no height, or it would leave a gap above the chat.
    EXPECT_EQ(plate->height(), 0) << "no call";
    startCall(QStringLiteral("outgoing"));
    EXPECT_FALSE(plate->isVisible()) << "the call runs in another chat";
    EXPECT_EQ(plate->height(), 0);

    plate->setProperty("chatId", QStringLiteral("c1"));
    ASSERT_TRUE(plate->isVisible());
    EXPECT_EQ(w.item(QStringLiteral("callPlateState"))->property("text").toString(), QStringLiteral("Вызов…"));
    EXPECT_FALSE(w.item(QStringLiteral("callPlateCount"))->isVisible()) << "no participants, no count";
    EXPECT_EQ(w.item(QStringLiteral("callPlateAvatars"))->width(), 0);

    // 3605 seconds are 1 hour, 0 minutes and 5 seconds, shown as 1:00:05. Five people are
    // reported, more than the plate has avatars for.
    state::CallWindowReport report{QStringLiteral("c1"), 3605, false, true, {}};
    for (const char *name : {"Анна", "Борис", "Вера", "Глеб", "Дина"})
        report.parts << model::Participant{QString::fromUtf8(name), QString::fromUtf8(name), true, false};
    // The call was still outgoing; the report from its window for the same chat switches the plate
    // from the calling text to the running time.
    app->calls()->onCallWindowState(report);
    EXPECT_EQ(
        w.item(QStringLiteral("callPlateState"))->property("text").toString(), QStringLiteral("Идёт звонок · 1:00:05"));
    EXPECT_EQ(w.item(QStringLiteral("callPlateCount"))->property("text").toString(), QStringLiteral("5 участников"));
    auto *model = plate->property("plate").value<calls::CallPlateModel *>();
    ASSERT_TRUE(model);
    // The avatars stop at three while the text still counts all five.
    EXPECT_EQ(model->avatars().size(), 3);
    EXPECT_EQ(w.item(QStringLiteral("callPlateAvatars"))->width(), 46);

    // The plate still belongs to c1, the call's chat, so it is the ended phase that hides it.
    startCall(QStringLiteral("ended"));
    EXPECT_FALSE(plate->isVisible());
}

} // namespace
