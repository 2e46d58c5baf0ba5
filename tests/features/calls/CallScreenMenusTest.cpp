// The call screen's menus over a scripted room: what each tile menu and the more menu hold for one-to-one and
// group calls, for administrators and others; the quality radios, muting for oneself, the stored volume, the
// two-step removal, the administrator's actions, and the share requests.
#include "features/calls/CallScreenMenus.h"
#include "CallRoomFixture.h"
#include "features/calls/CallScreenModel.h"
#include "storage/PrefsStore.h"
#include "util/Clock.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace calls;

// QtTest's QTRY macros report to QtTest, not to GoogleTest: these wait and fail here.
#define WAIT_TRUE(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond
// Both sides are evaluated again on each poll for up to 5 seconds, so they must have no side
// effects. A failure prints the condition's text, not the two values.
#define WAIT_EQ(a, b) WAIT_TRUE((a) == (b))

namespace {

// Makes one multi-line string of the list, because GoogleTest prints a readable line-by-line
// difference for those.
std::string lines(const QStringList &list)
{
    return list.join(u'\n').toStdString();
}

// Joins several lambdas into one visitor by inheriting their call operators. std::visit needs a
// match for every alternative, so a new kind of menu entry stops this file from compiling until
// describe() handles it.
template <typename... F> struct Overloaded : F...
{
    using F::operator()...;
};
// Lets the template arguments be deduced from the lambdas in the braces, whose types cannot be
// written out.
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// One line per entry: its kind, its label and its marks.
QStringList describe(const QList<CallMenuEntry> &entries)
{
    QStringList out;
    for (const CallMenuEntry &e : entries) {
        // Marks are appended in a fixed order that the expected texts rely on: " !" for danger, "
        // ✓" for checked, " (off)" for disabled, then the hint in brackets. A disabled entry with
        // a hint reads "Размытие фона (off) [недоступно]".
        out << std::visit(Overloaded{[](const CallMenuItem &i) {
                                         QString s = i.label;
                                         if (i.danger)
                                             s += QStringLiteral(" !");
                                         if (i.checked)
                                             s += QStringLiteral(" ✓");
                                         if (i.disabled)
                                             s += QStringLiteral(" (off)");
                                         if (!i.hint.isEmpty())
                                             s += QStringLiteral(" [") + i.hint + QLatin1Char(']');
                                         return s;
                                     },
                              [](const CallMenuHeader &h) { return QStringLiteral("@") + h.name; },
                              [](const CallMenuSection &s) { return QStringLiteral("# ") + s.title; },
                              [](const CallMenuSeparator &) { return QStringLiteral("--"); },
                              [](const CallMenuRadio &r) {
                                  // A radio's hint is not part of the text; the quality test reads
                                  // it through the model's role instead.
                                  return (r.selected ? QStringLiteral("(•) ") : QStringLiteral("( ) ")) + r.label;
                              },
                              [](const CallMenuSlider &s) { return QStringLiteral("~ ") + s.label; }},
            e);
    }
    return out;
}

// One request to the administrator's callback, as it arrived, so tests can check the action
// together with its target.
struct Moderation
{
    CallAdminAction action;
    QString room;
    QString identity;
};

struct CallMenus : ::testing::Test
{
    CallRoom call;
    util::ManualClock clock;
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> prefs;
    std::unique_ptr<CallScreenModel> screen;
    QList<Moderation> moderations;
    QList<CallSnapshot> snapshots;
    QStringList opened;
    std::unique_ptr<QAbstractItemModelTester> tester;
    rtcfake::FakeParticipant *boris = nullptr;

    // The order matters: the tester watches the overlay that belongs to the screen, and the screen
    // works on the room inside `call`, so they go in that order. Resetting an empty pointer does
    // nothing, so this may run before anything was built or twice.
    void TearDown() override
    {
        tester.reset();
        screen.reset();
    }
    // Connects and lets boris join before the screen is built, so his tile is there from the start
    // and tests can open his menu at once. The tester comes last because it needs the screen's
    // overlay.
    CallScreenModel &make(bool group, bool admin)
    {
        prefs = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        call.connect();
        boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
        CallChrome chrome;
        chrome.chatId = QStringLiteral("c1");
        chrome.group = group;
        chrome.admin = admin;
        chrome.onState = [this](const CallSnapshot &s) { snapshots << s; };
        chrome.onOpenProfile = [this](const QString &id) { opened << QStringLiteral("profile:") + id; };
        chrome.onOpenChat = [this](const QString &id) { opened << QStringLiteral("chat:") + id; };
        // Records the request and succeeds without suspending, so a test can read `moderations`
        // right after a tap. The strings are taken by value, which keeps them in the coroutine's
        // own frame.
        chrome.moderate = [this](CallAdminAction action, QString room, QString identity,
                              std::function<QString()>) -> QCoro::Task<services::Result<services::Done>> {
            moderations << Moderation{action, room, identity};
            co_return services::Result<services::Done>::success({});
        };
        screen = std::make_unique<CallScreenModel>(*call.room, chrome, clock, prefs.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            &overlay(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *screen;
    }
    // A new call for one more case of a table.
    CallScreenModel &again(bool group, bool admin)
    {
        // Takes the screen down before remake() destroys the room it refers to. The recorded lists
        // are not cleared and the preferences file keeps its path, so both carry over from one
        // case to the next.
        TearDown();
        call.remake({});
        return make(group, admin);
    }
    CallScreenMenus &menus() { return screen->menus(); }
    CallMenuOverlay &overlay() { return screen->menus().overlay(); }
    // Describes the overlay's current entries, so it reflects a menu that was rebuilt while open.
    QStringList shown() { return describe(overlay().entries()); }
    // Clicks the entry with this label in the open menu.
    void tap(const QString &label)
    {
        // Matches the bare label, without the marks describe() adds: "Убрать из фокуса" finds the
        // entry shown as "Убрать из фокуса [2× клик]". A missing label ends only this helper, and
        // the test goes on with the failure recorded.
        const int row = overlay().rowOf(label);
        ASSERT_GE(row, 0) << label.toStdString() << " in " << shown().join(u'|').toStdString();
        overlay().activate(row);
    }
};

} // namespace

TEST_F(CallMenus, AParticipantsMenuHasAdminEntriesOnlyForAnAdministratorOfAGroup)
{
    struct Case
    {
        bool group;
        bool admin;
        bool adminEntries;
    };
    // The administrator's entries need both flags; an administrator in a one-to-one call sees the
    // common menu.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    const QStringList common{QStringLiteral("@Борис"), QStringLiteral("--"), QStringLiteral("Открыть профиль"),
        QStringLiteral("Написать сообщение"), QStringLiteral("--"), QStringLiteral("~ Громкость"),
        QStringLiteral("Заглушить для себя"), QStringLiteral("Скрыть её видео"), QStringLiteral("--"),
        QStringLiteral("В фокус [2× клик]")};
    const QStringList admin{
        QStringLiteral("# Админ"), QStringLiteral("Выключить микрофон"), QStringLiteral("Удалить из звонка !")};
    for (const Case &c : cases) {
        again(c.group, c.admin);
        // Builds the entries directly, without opening the overlay.
        EXPECT_EQ(lines(describe(menus().participantMenu(QStringLiteral("boris")))),
            lines(c.adminEntries ? common + admin : common))
            << c.group << c.admin;
    }

    // focused, the entry takes the tile out of focus; the header opens the profile and closes
    screen->toggleFocus(QStringLiteral("cam:boris"));
    // A tile's key is its kind and the identity, as in "cam:boris". The menu is opened after the
    // focus changed, so its last entry offers the way back.
    menus().openTileMenu(QStringLiteral("cam:boris"), {40, 40});
    EXPECT_TRUE(shown().contains(QStringLiteral("Убрать из фокуса [2× клик]")));
    tap(QStringLiteral("Убрать из фокуса"));
    EXPECT_EQ(screen->layout(), CallScreenModel::Layout::Grid);
    menus().openTileMenu(QStringLiteral("cam:boris"), {40, 40});
    tap(QStringLiteral("Борис"));
    EXPECT_FALSE(overlay().isOpen());
    menus().openTileMenu(QStringLiteral("cam:boris"), {40, 40});
    tap(QStringLiteral("Написать сообщение"));
    // Both callbacks ran once and in the order of the taps; the menu had to be reopened between
    // them because these entries close it.
    EXPECT_EQ(lines(opened), "profile:boris\nchat:boris");
}

TEST_F(CallMenus, ARightLearntDuringTheCallRedrawsTheOpenMenu)
{
    const QString mute = QStringLiteral("Выключить микрофон");
    for (const bool group : {true, false}) {
        again(group, false);
        menus().openTileMenu(QStringLiteral("cam:boris"), {40, 40});
        ASSERT_TRUE(overlay().isOpen());
        EXPECT_FALSE(shown().contains(mute));
        screen->setAdmin(true);
        // The menu is not reopened: the entry has to appear in the one already shown. In a
        // one-to-one call the right is refused altogether, so the chrome's flag stays false too.
        EXPECT_EQ(shown().contains(mute), group) << group;
        EXPECT_EQ(screen->chrome().admin, group) << group;
        screen->setAdmin(false);
        EXPECT_FALSE(shown().contains(mute));
    }
}

TEST_F(CallMenus, EachTileOpensItsOwnMenu)
{
    make(true, false);
    // Screen tiles exist only while someone shares, so both sides share before the "screen:" keys
    // are tried.
    call.share(*boris);
    call.share(call.local());
    struct Case
    {
        const char *key;
        const char *first; // empty: no menu
    };
    const Case cases[] = {{"cam:boris", "@Борис"}, {"cam:self", "Микрофон"}, {"screen:boris", "В фокус [2× клик]"},
        {"screen:self", "Стоп демонстрации !"}, {"cam:gone", ""}, {"boris", ""}};
    for (const Case &c : cases) {
        // Closes the menu of the previous case; otherwise a key that opens nothing would still
        // find an open overlay.
        overlay().close();
        // An identity that is not in the call and a key without its kind prefix must both leave
        // the overlay closed.
        menus().openTileMenu(QString::fromUtf8(c.key), {10, 10});
        EXPECT_EQ(overlay().isOpen(), *c.first != 0) << c.key;
        if (overlay().isOpen()) {
            EXPECT_EQ(shown().value(0).toStdString(), c.first) << c.key;
        }
    }
}

TEST_F(CallMenus, TheMoreMenuFollowsTheCallAndTheCamera)
{
    struct Case
    {
        bool group;
        QStringList entries;
    };
    // The participants entry is the one difference: a one-to-one call has no list of participants
    // to open.
    const Case cases[] = {
        {true,
            {QStringLiteral("Демонстрация экрана"), QStringLiteral("Режим фокуса"), QStringLiteral("Участники"),
                QStringLiteral("Пригласить"), QStringLiteral("Устройства")}},
        {false,
            {QStringLiteral("Демонстрация экрана"), QStringLiteral("Режим фокуса"), QStringLiteral("Пригласить"),
                QStringLiteral("Устройства")}},
    };
    for (const Case &c : cases) {
        again(c.group, true);
        EXPECT_EQ(lines(describe(menus().moreMenu())), lines(c.entries)) << c.group;
    }

    again(true, false);
    // The position is worked out from the window's size, so the size is set before the menu opens.
    overlay().setViewWidth(1000);
    overlay().setViewHeight(700);
    screen->runControl(QStringLiteral("more"));
    ASSERT_TRUE(overlay().isOpen());
    // centred above the bar: its bottom edge 96 above the window's bottom
    EXPECT_EQ(overlay().menuX(), 1000 / 2 - 122);
    // The top edge depends on the estimated height, so the sum is checked: the bottom edge lies at
    // 700 − 96 = 604. Horizontally, 500 − 122 puts the left edge at 378.
    EXPECT_EQ(overlay().menuY() + overlay().estimatedHeight(), 700 - 96);
    tap(QStringLiteral("Участники"));
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_TRUE(screen->panelOpen());
    // tap() itself asserts that the row is found, so the entries outlive the closing and it is the
    // activation that must be ignored.
    tap(QStringLiteral("Участники")); // a closed menu takes no taps
    EXPECT_TRUE(screen->panelOpen());
    EXPECT_TRUE(describe(menus().moreMenu()).contains(QStringLiteral("Участники ✓")));

    screen->runControl(QStringLiteral("more"));
    tap(QStringLiteral("Режим фокуса"));
    EXPECT_EQ(screen->layout(), CallScreenModel::Layout::Focus);
    // The automatic focus entry was not in the list above; it joins the menu once the focus layout
    // is on.
    EXPECT_TRUE(describe(menus().moreMenu()).contains(QStringLiteral("Авто-фокус на говорящем")));

    wait(call.room->setCameraEnabled(true));
    ASSERT_TRUE(screen->camOn());
    // With the camera on, switching it takes the place right after screen sharing. value() gives
    // an empty string for a short list, so the check fails instead of crashing.
    EXPECT_EQ(describe(menus().moreMenu()).value(1).toStdString(), "Сменить камеру");
}

TEST_F(CallMenus, StreamQualityDefaultsToAutoAndFollowsTheChoice)
{
    make(true, false);
    call.share(*boris);
    menus().openTileMenu(QStringLiteral("screen:boris"), {10, 10});
    // The only share in the call is already in focus, so the first entry offers to take it out,
    // and quality starts at the automatic choice.
    EXPECT_EQ(lines(shown()),
        lines(QStringList{QStringLiteral("Убрать из фокуса [2× клик]"), QStringLiteral("--"),
            QStringLiteral("~ Звук трансляции"), QStringLiteral("--"), QStringLiteral("# Качество"),
            QStringLiteral("(•) Авто"), QStringLiteral("( ) 720p"), QStringLiteral("( ) 1080p"), QStringLiteral("--"),
            QStringLiteral("Скрыть трансляцию")}));
    // Row 7 is the 1080p radio, counting from 0 and including separators and the section title.
    EXPECT_EQ(overlay().data(overlay().index(7), CallMenuOverlay::HintRole).toString(), QStringLiteral("исходник"));

    tap(QStringLiteral("1080p"));
    EXPECT_FALSE(overlay().isOpen());
    // The menu closes at once, but the room takes the quality later, so this waits. The label
    // "1080p" is kept as "1080".
    WAIT_EQ(call.room->streamQualities().value(QStringLiteral("boris")), QStringLiteral("1080"));
    menus().openTileMenu(QStringLiteral("screen:boris"), {10, 10});
    EXPECT_TRUE(shown().contains(QStringLiteral("(•) 1080p")));
    EXPECT_TRUE(shown().contains(QStringLiteral("( ) Авто")));

    // hiding stays open and turns into showing
    tap(QStringLiteral("Скрыть трансляцию"));
    EXPECT_TRUE(overlay().isOpen());
    WAIT_TRUE(shown().contains(QStringLiteral("Показать трансляцию")));
    EXPECT_TRUE(call.room->hiddenScreens().contains(QStringLiteral("boris")));
    // The slider in a share's menu sets the stream's own volume. The preferences key belongs to
    // the participant's voice, so it must stay unset.
    overlay().setSliderValue(overlay().rowOf(QStringLiteral("Звук трансляции")), 0.3);
    EXPECT_DOUBLE_EQ(call.room->screenVolumeOf(QStringLiteral("boris")), 0.3);
    EXPECT_FALSE(prefs->getDouble(QStringLiteral("call_vol_boris")).has_value());
}

TEST_F(CallMenus, MutingForOneselfTwiceGivesTheChosenVolumeBackAndEveryChangeIsStored)
{
    make(true, false);
    menus().openTileMenu(QStringLiteral("cam:boris"), {10, 10});
    const int slider = overlay().rowOf(QStringLiteral("Громкость"));
    // Two different values, so that giving the sound back has to restore the latest one, 0.6, and
    // not the first or the default 1.0.
    for (double v : {0.8, 0.6}) {
        overlay().setSliderValue(slider, v);
        // Compares an optional with a number, so a value that was never stored fails here as well.
        EXPECT_EQ(prefs->getDouble(QStringLiteral("call_vol_boris")), v);
        EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), v);
    }
    tap(QStringLiteral("Заглушить для себя"));
    EXPECT_TRUE(overlay().isOpen());
    // Muting keeps the menu open and renames its entry once the room has changed, which is why the
    // next tap waits for the new label.
    WAIT_TRUE(shown().contains(QStringLiteral("Вернуть звук")));
    EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), 0.0);
    tap(QStringLiteral("Вернуть звук"));
    WAIT_TRUE(shown().contains(QStringLiteral("Заглушить для себя")));
    EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), 0.6);

    tap(QStringLiteral("Скрыть её видео"));
    WAIT_TRUE(shown().contains(QStringLiteral("Показать видео")));
    EXPECT_TRUE(call.room->hiddenVideos().contains(QStringLiteral("boris")));

    // the participant leaves while the menu is up: its entries do nothing
    call.fake().removeRemote(QStringLiteral("boris"));
    call.notify();
    // The menu still lists the entry, so tap() finds it. Had it worked, boris would no longer be
    // among the hidden videos, so his staying there shows that nothing happened.
    tap(QStringLiteral("Показать видео"));
    EXPECT_TRUE(call.room->hiddenVideos().contains(QStringLiteral("boris")));
}

TEST_F(CallMenus, RemovingAParticipantTakesTwoStepsAndGoesToTheCallService)
{
    make(true, true);
    overlay().setViewWidth(1000);
    overlay().setViewHeight(700);
    menus().openTileMenu(QStringLiteral("cam:boris"), {10, 10});
    // The first tap replaces the entries of the open menu with the question; no request is sent
    // until the second step.
    tap(QStringLiteral("Удалить из звонка"));
    EXPECT_TRUE(moderations.isEmpty());
    ASSERT_TRUE(overlay().isOpen());
    EXPECT_EQ(lines(shown()),
        lines(QStringList{
            QStringLiteral("# Удалить из звонка?"), QStringLiteral("Удалить Борис !"), QStringLiteral("Отмена")}));
    // at the window centre less (122, 40)
    EXPECT_EQ(overlay().menuX(), 500 - 122);
    EXPECT_EQ(overlay().menuY(), 350 - 40);
    tap(QStringLiteral("Отмена"));
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_TRUE(moderations.isEmpty());

    menus().openTileMenu(QStringLiteral("cam:boris"), {10, 10});
    tap(QStringLiteral("Удалить из звонка"));
    tap(QStringLiteral("Удалить Борис"));
    EXPECT_FALSE(overlay().isOpen());
    // The scripted service only records the removal and boris stays in the room, so his menu can
    // be opened again for the second action.
    menus().openTileMenu(QStringLiteral("cam:boris"), {10, 10});
    tap(QStringLiteral("Выключить микрофон"));
    // Exactly two: the cancelled attempt added none, and removing and muting added one each.
    ASSERT_EQ(moderations.size(), 2);
    EXPECT_EQ(moderations[0].action, CallAdminAction::Kick);
    EXPECT_EQ(moderations[1].action, CallAdminAction::Mute);
    for (const Moderation &m : moderations) {
        // The service is given the room's own name, not the chat id "c1".
        EXPECT_EQ(m.room, QStringLiteral("talvik-c1"));
        EXPECT_EQ(m.identity, QStringLiteral("boris"));
    }
}

TEST_F(CallMenus, TheOwnTileMenusActOnTheOwnMediaAndShare)
{
    make(true, false);
    QSignalSpy picker(screen.get(), &CallScreenModel::sharePickerRequested);
    menus().openTileMenu(QStringLiteral("cam:self"), {10, 10});
    EXPECT_EQ(lines(shown()),
        lines(QStringList{QStringLiteral("Микрофон"), QStringLiteral("Камера"), QStringLiteral("Вывод звука"),
            QStringLiteral("--"), QStringLiteral("Выключить микрофон"), QStringLiteral("Включить камеру"),
            QStringLiteral("--"), QStringLiteral("Зеркалить моё видео ✓"),
            QStringLiteral("Размытие фона (off) [недоступно]"), QStringLiteral("Скрыть себя из сетки"),
            QStringLiteral("--"), QStringLiteral("Настройки звонка…")}));

    // the microphone toggle stays open, follows the room and tells the host at once
    const int before = int(snapshots.size());
    tap(QStringLiteral("Выключить микрофон"));
    WAIT_TRUE(shown().contains(QStringLiteral("Включить микрофон")));
    ASSERT_GT(snapshots.size(), before);
    EXPECT_TRUE(snapshots.last().muted);
    tap(QStringLiteral("Зеркалить моё видео"));
    EXPECT_FALSE(screen->mirrorSelf());
    // The list must contain the exact text, so finding the label without " ✓" proves that the mark
    // is gone.
    EXPECT_TRUE(shown().contains(QStringLiteral("Зеркалить моё видео")));
    tap(QStringLiteral("Скрыть себя из сетки"));
    EXPECT_TRUE(screen->hideSelf());
    EXPECT_TRUE(shown().contains(QStringLiteral("Скрыть себя из сетки ✓")));
    // A disabled entry neither acts nor closes the menu, while the device entry after it closes
    // the menu and opens the device panel.
    tap(QStringLiteral("Размытие фона"));
    EXPECT_TRUE(overlay().isOpen());
    tap(QStringLiteral("Камера"));
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_TRUE(screen->devicesOpen());

    // sharing: the bar asks for the picker while nothing is shared, and stops a running share
    screen->toggleShare();
    EXPECT_EQ(picker.count(), 1);
    call.share(call.local());
    ASSERT_TRUE(screen->sharing());
    menus().openTileMenu(QStringLiteral("screen:self"), {10, 10});
    tap(QStringLiteral("Сменить источник…"));
    // Changing the source first stops the running share, which takes time, and only then asks for
    // the picker again, so the second request is waited for.
    WAIT_EQ(picker.count(), 2);
    // The share was added to the scripted participant directly, so it is not recorded as a call;
    // the single entry is the stop.
    EXPECT_EQ(call.local().screenCalls, QList<bool>{false});
}
