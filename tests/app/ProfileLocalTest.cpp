// Profiles and the pop-out chat window in the real main window against the local service.
#include "LocalAppHarness.h"
#include "LocalServiceFixture.h"
#include "app/SessionGate.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/common/AppEnv.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/messages/ReplyActions.h"
#include "state/navigation/NavigationState.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

const QString kGroupChat = QStringLiteral("g4");

// An item on screen, not one the list keeps built above or below its view: its centre lies inside the
// window, clear of the header and the composer over the list's ends.
QQuickItem *textItem(const LocalApp &app, const QString &objectName, const QString &contains)
{
    const QRect onScreen(0, 120, app.window()->width(), app.window()->height() - 240);
    return app.findWhere([&](QQuickItem *item) {
        return item->objectName() == objectName && item->isVisible()
            && item->property("text").toString().contains(contains) && onScreen.contains(app.centreOf(item));
    });
}

} // namespace

TEST(ProfileLocal, BorisProfileFromAMessageAndJumpFromAPhoto)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    // Boris sends Anna a photo (the picture the service already hosts).
    services::SendParts parts;
    model::MediaFile photo;
    photo.name = QStringLiteral("avatar.png");
    photo.kind = QStringLiteral("photo");
    photo.isImage = true;
    photo.url = QStringLiteral("/media/avatar_u2.png");
    parts.media = QList<model::MediaFile>{photo};
    parts.photo = true;
    const auto sent = QCoro::waitFor(boris->client->chats().sendText(kAnnaBorisChat, QStringLiteral("с моря"), parts));
    ASSERT_TRUE(sent.ok()) << sent.message.toStdString();
    const QString photoId = sent.value->id.value_or(QString());

    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kGroupChat));
    // A click on Boris's name above his message opens his profile.
    QQuickItem *name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (name = textItem(anna, QStringLiteral("senderName"), QStringLiteral("Борис"))); }, 10000));
    anna.click(name);
    QQuickItem *modal = anna.find(QStringLiteral("profileModal"));
    ASSERT_TRUE(modal);
    EXPECT_EQ(anna.appState().nav()->profileUserId().value_or(QString()), QStringLiteral("u2"));
    EXPECT_EQ(anna.appState().profile()->profileChatId(), kAnnaBorisChat);
    // The card's top corners are round like the rest of it: its banner leaves the corner's outside to the dimmed
    // window, just inside the curve the banner shows.
    QQuickItem *panel = anna.find(QStringLiteral("profilePanel"));
    ASSERT_TRUE(panel);
    QTest::qWait(400); // the card's reveal
    const QImage shot = anna.window()->grabWindow();
    const QPointF topLeft = panel->mapToScene(QPointF(0, 0));
    const auto at = [&](qreal dx, qreal dy) { return shot.pixelColor((topLeft + QPointF(dx, dy)).toPoint()); };
    const auto apart = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const qreal x : {3.0, panel->width() - 4}) {
        const QColor corner = at(x, 3);
        const QColor banner = at(x < 10 ? 30 : x - 27, 6);
        EXPECT_GT(apart(corner, banner), 60) << "the banner fills the card's corner at x " << x;
    }

    // Shared media: the photo's tile, newest first; a right click offers the item menu, "Перейти к сообщению"
    // opens the direct chat at the photo's message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().profile()->items()->count() > 0; }, 10000));
    QQuickItem *tile = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (tile = anna.findWhere([](QQuickItem *item) {
                return item->isVisible() && item->property("itemKey").isValid() && item->property("isVideo").isValid();
            }));
        },
        5000));
    EXPECT_EQ(tile->property("itemKey").toString(), photoId);
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(tile));
    QQuickItem *jump = anna.find(QStringLiteral("menuJump"));
    ASSERT_TRUE(jump);
    // Boris's message: three entries, no "Удалить".
    QQuickItem *remove
        = anna.findWhere([](QQuickItem *item) { return item->objectName() == QLatin1String("menuDelete"); });
    EXPECT_TRUE(!remove || !remove->isVisible());
    anna.click(jump);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->modal().isEmpty(); }, 5000));
    EXPECT_EQ(anna.appState().nav()->active(), kAnnaBorisChat);
    EXPECT_EQ(anna.appState().jumps()->highlightText(), photoId);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ProfileLocal, PopOutSendsAndKeepsItsChat)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));

    anna.appState().profile()->openMini(kGroupChat);
    QList<quint64> ids = anna.facility().windowIds();
    ids.removeAll(0);
    ASSERT_EQ(ids.size(), 1);
    app::WindowHost *popped = anna.facility().window(ids.front());
    ASSERT_TRUE(popped && popped->view()->rootObject());
    state::AppState *poppedState = common::AppEnv::of(popped->engine())->appState();
    ASSERT_TRUE(poppedState);
    ASSERT_NE(poppedState, &anna.appState());
    // Its own session restores from the stored token, loads its list and opens the chat.
    ASSERT_TRUE(QTest::qWaitFor([&] { return poppedState->nav()->active() == kGroupChat; }, 15000));
    EXPECT_TRUE(poppedState->subWindow());

    // Sent from the pop-out: in both windows and at Boris's side.
    const QString text = QStringLiteral("Из отдельного окна");
    poppedState->composer()->setDraftText(text);
    poppedState->composer()->send();
    const auto has = [&](state::AppState &s) {
        const auto *list = s.history()->list(kGroupChat);
        if (!list)
            return false;
        for (const auto &m : *list)
            if (m && m->text == text && m->id)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return has(*poppedState); }, 10000));
    ASSERT_TRUE(anna.openChat(kGroupChat));
    EXPECT_TRUE(QTest::qWaitFor([&] { return has(anna.appState()); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &e : std::as_const(boris->events))
                if (e.startsWith(QStringLiteral("message:") + kGroupChat) && e.endsWith(text))
                    return true;
            return false;
        },
        10000));

    // The main window switches chats; the pop-out keeps its own.
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QTest::qWait(100);
    EXPECT_EQ(poppedState->nav()->active(), kGroupChat);

    // Popping out another chat closes the first window.
    const quint64 first = ids.front();
    anna.appState().profile()->openMini(kAnnaBorisChat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.facility().window(first); }, 5000));
    ids = anna.facility().windowIds();
    ids.removeAll(0);
    EXPECT_EQ(ids.size(), 1);
}

namespace {

// The visible item of that name in another window of the app (the pop-out), clicked like a user would.
QQuickItem *findIn(QQuickView *view, const QString &objectName)
{
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == objectName && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = walk(child))
                return found;
        return nullptr;
    };
    return walk(view->contentItem());
}

void clickIn(QQuickView *view, QQuickItem *item)
{
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view, 5000));
    QTest::mouseClick(
        view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Selects what the focused field holds and types over it, key by key.
void retype(QWindow *window, const QString &text)
{
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, window, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The main window and the pop-out show the same chat: an edit in one and then, within its typing pause, in the
// other leaves the later text in both fields, both states and the service's draft, either way round.
TEST(ProfileLocal, TwoWindowsOfOneChatKeepTheLaterDraft)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto phone = service.client(kAnna); // Anna's other device reads the stored draft
    ASSERT_TRUE(phone);
    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kGroupChat));

    anna.appState().profile()->openMini(kGroupChat);
    QList<quint64> ids = anna.facility().windowIds();
    ids.removeAll(0);
    ASSERT_EQ(ids.size(), 1);
    app::WindowHost *popped = anna.facility().window(ids.front());
    ASSERT_TRUE(popped && popped->view()->rootObject());
    state::AppState *poppedState = common::AppEnv::of(popped->engine())->appState();
    ASSERT_TRUE(poppedState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return poppedState->nav()->active() == kGroupChat; }, 15000));
    QQuickItem *poppedField = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (poppedField = findIn(popped->view(), QStringLiteral("composerField"))); }, 10000));
    QQuickItem *mainField = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(mainField);

    const auto storedDraft = [&] {
        for (const model::Chat &c : phone->chats())
            if (c.id == kGroupChat)
                return c.draft;
        return QString();
    };
    const auto bothShow = [&](const QString &text) {
        return QTest::qWaitFor(
            [&] {
                return anna.appState().composer()->draftText() == text && poppedState->composer()->draftText() == text
                    && mainField->property("text").toString() == text
                    && poppedField->property("text").toString() == text;
            },
            5000);
    };

    // The main window first, then the pop-out.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
    retype(anna.window(), QStringLiteral("Первый"));
    EXPECT_TRUE(bothShow(QStringLiteral("Первый")));
    clickIn(popped->view(), poppedField);
    retype(popped->view(), QStringLiteral("Второй"));
    EXPECT_TRUE(bothShow(QStringLiteral("Второй")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedDraft() == QStringLiteral("Второй"); }, 10000));
    QTest::qWait(1500); // the service's copies of both pushes have come back by now
    EXPECT_TRUE(bothShow(QStringLiteral("Второй")));

    // The pop-out first, then the main window.
    retype(popped->view(), QStringLiteral("Третий"));
    EXPECT_TRUE(bothShow(QStringLiteral("Третий")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
    retype(anna.window(), QStringLiteral("Четвёртый"));
    EXPECT_TRUE(bothShow(QStringLiteral("Четвёртый")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedDraft() == QStringLiteral("Четвёртый"); }, 10000));
    QTest::qWait(1500);
    EXPECT_TRUE(bothShow(QStringLiteral("Четвёртый")));
    EXPECT_EQ(storedDraft(), QStringLiteral("Четвёртый"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ProfileLocal, StartedSignedOutWithAPublicLinkShowsThatChatsPreview)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp app(service, LocalApp::StartLink{QStringLiteral("zelmor_news")});
    ASSERT_TRUE(app.window());
    QQuickItem *handle = app.find(QStringLiteral("previewHandle"), 15000);
    ASSERT_TRUE(handle) << "the preview with the channel's card";
    EXPECT_EQ(handle->property("text").toString(), QStringLiteral("@zelmor_news"));
    QQuickItem *count = app.find(QStringLiteral("previewCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("3 подписчиков"));
    EXPECT_EQ(app.find(QStringLiteral("previewDescription"))->property("text").toString(),
        QStringLiteral("Новости и советы"));
    // The frameless window keeps its title bar: the three window buttons at the top right, the card below.
    QQuickItem *bar = app.find(QStringLiteral("previewTitleBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 34);
    for (const char *name : {"minimizeButton", "maximizeButton", "closeButton"}) {
        QQuickItem *button = app.find(QString::fromLatin1(name), 0);
        ASSERT_TRUE(button) << name;
        const QPoint at = app.centreOf(button);
        EXPECT_LT(at.y(), 34) << name;
        EXPECT_GT(at.x(), app.window()->width() - 3 * 46) << name;
    }
    EXPECT_GE(handle->mapToScene(QPointF(0, 0)).y(), 34 + 60);
    // Either button leads to signing in.
    app.click(app.find(QStringLiteral("previewJoin")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.gate().screen() == app::SessionGate::Screen::Gate; }, 3000));
    EXPECT_TRUE(app.warnings().isEmpty()) << app.warnings().join(u'\n').toStdString();
}

TEST(ProfileLocal, AStartLinkTheServiceDoesNotShowLeavesTheSignInGate)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp app(service, LocalApp::StartLink{QStringLiteral("no_such_chat")});
    ASSERT_TRUE(app.window());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.gate().status() == app::SessionGate::Status::SignedOut && !app.gate().publicPreview(); },
        15000));
    EXPECT_EQ(app.gate().screen(), app::SessionGate::Screen::Gate);
}

// "Пожаловаться" on Boris's profile opens the report sheet above the profile: its choices take the clicks (none
// reach the profile under it), Escape closes the sheet and leaves the profile open, and a report sent from the
// sheet opened again reaches the service.
TEST(ProfileLocal, TheReportSheetFromAProfileOpensAboveItAndTakesItsKeys)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("headerTitle")));
    ASSERT_TRUE(anna.find(QStringLiteral("profileModal")));
    ASSERT_EQ(anna.appState().nav()->profileUserId().value_or(QString()), QStringLiteral("u2"));

    for (const bool send : {false, true}) {
        SCOPED_TRACE(send ? "sent" : "closed with Escape");
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("reportRow")));
        ASSERT_TRUE(anna.find(QStringLiteral("reportSend")));
        QTest::qWait(400); // the sheet grows in; taps land once it rests
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("reportCategory_spam")));
        QQuickItem *spam = anna.find(QStringLiteral("reportCategory_spam"));
        ASSERT_TRUE(spam);
        EXPECT_TRUE(QTest::qWaitFor([&] { return spam->property("chosen").toBool(); }, 2000))
            << "the click reached the sheet, not the profile over it";
        if (!send) {
            QTest::keyClick(anna.window(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.appState().replies()->reportOpen(); }, 3000));
            EXPECT_EQ(anna.appState().nav()->modal(), QStringLiteral("profile")) << "the profile stays";
            continue;
        }
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("reportSend")));
        EXPECT_TRUE(service.waitForLines(QStringLiteral("AuthService/FileReport user=u1 status=0"), 1, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.appState().replies()->reportOpen(); }, 5000));
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
