// Moderation in real windows against the local service: Boris reports Vera's message, a moderator takes the
// case and limits Vera's account for a day, Vera sees the notice and the limited-account screen, appeals, the
// measure is lifted and her window returns to her chats; Boris's reports show the outcome. A queue-only
// moderator sees no appeals and the service refuses his forged answer; the staff administrator appoints a
// moderator with a preset and opens the web panel in the browser with a code good for one sign-on.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "app/SessionGate.h"
#include "features/drawer/DrawerModel.h"
#include "features/moderation/ModerationSession.h"
#include "localservice/Secrets.h"
#include "state/AppState.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"
#include "state/auth/StaffAppointState.h"
#include "state/auth/StaffDesk.h"
#include "state/auth/StaffDeskScreen.h"
#include "state/messages/ReplyActions.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "widgets/ViewEnv.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

const Account kDina{QStringLiteral("dina@zelmor.local"), QStringLiteral("dina-local-5")};
const Account kEgor{QStringLiteral("egor@zelmor.local"), QStringLiteral("egor-local-6")};
const Account kGleb{QStringLiteral("admin@zelmor.local"), QStringLiteral("admin-local-4")};
const QString kBorisVeraChat = QStringLiteral("dm_u2_u3");

moderation::ModerationSession &moderationOf(LocalApp &app)
{
    return *moderation::ModerationSession::of(app.window()->engine());
}

QStringList drawerKeys(LocalApp &app)
{
    QStringList keys;
    for (const QVariant &entry : drawer::DrawerModel::of(app.window()->engine())->entries())
        keys << entry.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

// Vera's account asks for the authenticator's code after the password.
bool signInVera(LocalApp &app)
{
    auto run = [](state::AuthController &c) -> QCoro::Task<> {
        co_await c.login(kVera.email, kVera.password);
        const std::string code = localservice::secrets::totpCode(kVeraTotpSecret, QDateTime::currentSecsSinceEpoch());
        co_await c.verifyTotp(QString::fromStdString(code));
    };
    QCoro::waitFor(run(app.auth()));
    return QTest::qWaitFor(
        [&] {
            return app.gate().screen() == app::SessionGate::Screen::Shell && app.find(QStringLiteral("sidebar"), 0);
        },
        15000);
}

// The visible text item showing exactly `text`, or none.
QQuickItem *textItem(LocalApp &app, const QString &text)
{
    return app.findWhere([&](QQuickItem *item) {
        return item->isVisible() && item->inherits("QQuickText") && item->property("text").toString() == text;
    });
}

bool shows(LocalApp &app, const QString &text, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return textItem(app, text) != nullptr; }, timeoutMs);
}

// Clicks into a field and types into it. Several windows share the process and only the active one takes
// keys, so the field's window is made the active one first.
bool typeInto(LocalApp &app, const QString &fieldName, const QString &text)
{
    QQuickItem *field = app.find(fieldName);
    if (!field)
        return false;
    if (!app.window()->isActive()) {
        app.window()->requestActivate();
        if (!QTest::qWaitForWindowActive(app.window(), 5000))
            return false;
    }
    app.click(field);
    app.type(text);
    return true;
}

// The desk's first listed row once one shows, or none.
QQuickItem *firstRow(LocalApp &app)
{
    QQuickItem *row = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            row = app.findWhere([](QQuickItem *item) {
                return item->isVisible() && item->objectName().startsWith(QLatin1String("deskRow_"));
            });
            return row != nullptr;
        },
        10000);
    return row;
}

// The open chat's newest message with text from `senderId`: its row index, or -1.
int newestTextFrom(LocalApp &app, const QString &senderId)
{
    const auto &rows = app.appState().history()->model()->messages();
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const auto &m = *rows[size_t(i)];
        if (m.senderId.value_or(QString()) == senderId && !m.text.value_or(QString()).trimmed().isEmpty())
            return i;
    }
    return -1;
}

} // namespace

TEST(ModerationLocal, AReportedMessageLimitsTheAccountUntilTheAppealLiftsIt)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    LocalApp vera(service);
    ASSERT_TRUE(signInVera(vera));
    // Tall enough for the whole case pane without scrolling it.
    LocalApp dina(service, QSize(1180, 1200));
    ASSERT_TRUE(dina.signInDirect(kDina));

    // Neither Boris nor Vera is staff; Dina's drawer offers the desk.
    EXPECT_FALSE(drawerKeys(boris).contains(QStringLiteral("staffQueue")));
    EXPECT_FALSE(drawerKeys(boris).contains(QStringLiteral("myReports")));
    EXPECT_TRUE(drawerKeys(dina).contains(QStringLiteral("staffQueue")));
    EXPECT_FALSE(drawerKeys(dina).contains(QStringLiteral("staffDesk")));

    // Boris reports one of Vera's messages in their chat through the sheet.
    ASSERT_TRUE(boris.openChat(kBorisVeraChat));
    const int index = newestTextFrom(boris, QStringLiteral("u3"));
    ASSERT_GE(index, 0);
    const QString reported = boris.appState().history()->model()->messages()[size_t(index)]->text->trimmed();
    boris.appState().replies()->openMessageReport(index);
    QQuickItem *send = boris.find(QStringLiteral("reportSend"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(shows(boris, reported));
    boris.click(send); // no category yet: nothing is sent
    QCoreApplication::processEvents();
    EXPECT_TRUE(boris.appState().replies()->reportOpen());
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("reportCategory_abuse")));
    boris.click(send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boris.appState().replies()->reportOpen(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawerKeys(boris).contains(QStringLiteral("myReports")); }, 5000));

    // Dina opens the desk from the drawer's entry, takes the case, reads the context and the dossier.
    drawer::DrawerModel::of(dina.window()->engine())->activate(QStringLiteral("staffQueue"));
    ASSERT_TRUE(moderationOf(dina).staffQueueOpen());
    QQuickItem *row = firstRow(dina);
    ASSERT_TRUE(row);
    dina.click(row);
    ASSERT_TRUE(dina.find(QStringLiteral("caseClaim")));
    QQuickItem *claim = dina.find(QStringLiteral("caseClaim"));
    dina.click(claim);
    dina.click(claim); // a double tap takes the case once
    ASSERT_TRUE(dina.find(QStringLiteral("caseWork"), 10000));
    EXPECT_TRUE(shows(dina, QStringLiteral("Меры пресечения")));
    const auto extraHas = [&](const QString &part) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *extra = dina.find(QStringLiteral("caseExtra"), 0);
                return extra && extra->property("text").toString().contains(part);
            },
            5000);
    };
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_context")));
    EXPECT_TRUE(extraHas(reported + QStringLiteral(" ·")));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_dossier")));
    EXPECT_TRUE(extraHas(QStringLiteral("Связан")));

    // Without a rule the account is not limited; with one, for a day.
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_ban")));
    EXPECT_TRUE(
        shows(dina, QStringLiteral("Напишите правило. Без этого текста предупреждение и ограничения не ставятся.")));
    const QString rule = QStringLiteral("Оскорбления запрещены");
    ASSERT_TRUE(typeInto(dina, QStringLiteral("caseRule"), rule));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseTerm_86400000")));
    EXPECT_EQ(moderationOf(dina).desk()->termMs(), 86400000);
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_ban")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return moderationOf(dina).desk()->selectedCaseId().isEmpty(); }, 5000));

    // Vera's window hears of it at once; the limit shows after the re-check, with the rule.
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawerKeys(vera).contains(QStringLiteral("myNotices")); }, 5000));
    QCoro::waitFor(vera.auth().refreshMe());
    ASSERT_TRUE(QTest::qWaitFor([&] { return moderationOf(vera).accountLimited(); }, 5000));
    QQuickItem *limitedRule = vera.find(QStringLiteral("limitedRule"));
    ASSERT_TRUE(limitedRule);
    EXPECT_TRUE(QTest::qWaitFor([&] { return limitedRule->property("text").toString() == rule; }, 5000));
    ASSERT_TRUE(typeInto(vera, QStringLiteral("limitedAppeal"), QStringLiteral("Это была шутка")));
    ASSERT_TRUE(vera.clickNamed(QStringLiteral("limitedAppealSend")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &notices = vera.auth().account()->myNotices();
            return !notices.isEmpty() && notices.front().appeal == QStringLiteral("Это была шутка");
        },
        5000))
        << vera.find(QStringLiteral("limitedAppeal"))->property("text").toString().toStdString() << " | "
        << (vera.auth().account()->myNotices().isEmpty()
                   ? std::string("none")
                   : vera.auth().account()->myNotices().front().appeal.toStdString());

    // Dina lifts the measure on appeal.
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("deskChip_appeals")));
    QQuickItem *appealRow = firstRow(dina);
    ASSERT_TRUE(appealRow);
    dina.click(appealRow);
    EXPECT_TRUE(shows(dina, QStringLiteral("Это была шутка")));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("appealLift")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return moderationOf(dina).desk()->selectedCaseId().isEmpty(); }, 5000));

    // "Проверить" brings Vera back to her chats.
    ASSERT_TRUE(vera.clickNamed(QStringLiteral("limitedRecheck")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moderationOf(vera).accountLimited(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vera.find(QStringLiteral("limitedRule"), 0) == nullptr; }, 5000));

    // Boris's reports show that measures were taken.
    moderationOf(boris).openMyReports();
    EXPECT_TRUE(shows(boris, QStringLiteral("Меры есть"), 10000));

    // The chat list's seeded avatar pictures are not this test's concern.
    for (LocalApp *app : {&boris, &vera, &dina}) {
        QStringList warnings = app->warnings();
        warnings.removeIf([](const QString &line) { return line.contains(QLatin1String("GradAvatar.qml")); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
}

TEST(ModerationLocal, AQueueOnlyModeratorSeesNoAppealsAndTheAdministratorAppoints)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp egor(service);
    ASSERT_TRUE(egor.signInDirect(kEgor));
    moderationOf(egor).openStaffQueue();
    ASSERT_TRUE(egor.find(QStringLiteral("deskRefresh")));
    EXPECT_EQ(egor.find(QStringLiteral("deskChips"), 300), nullptr) << "mask 1 has no tab chips";
    EXPECT_FALSE(drawerKeys(egor).contains(QStringLiteral("staffDesk")));
    // The service refuses an appeal answer the mask does not allow, whatever the client shows.
    EXPECT_FALSE(QCoro::waitFor(egor.auth().staff()->replyStaffAppeal(QStringLiteral("c1"), QString(), true)));

    LocalApp gleb(service);
    ASSERT_TRUE(gleb.signInDirect(kGleb));
    EXPECT_TRUE(drawerKeys(gleb).contains(QStringLiteral("staffDesk")));
    EXPECT_TRUE(drawerKeys(gleb).contains(QStringLiteral("staffAdmin")));
    drawer::DrawerModel::of(gleb.window()->engine())->activate(QStringLiteral("staffDesk"));
    ASSERT_TRUE(moderationOf(gleb).staffDeskOpen());
    ASSERT_TRUE(typeInto(gleb, QStringLiteral("appointSearch"), QStringLiteral("Вера")));
    QQuickItem *person = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            person = gleb.find(QStringLiteral("appointPerson_u3"), 0);
            return person != nullptr;
        },
        5000));
    gleb.click(person);
    ASSERT_TRUE(gleb.find(QStringLiteral("appointEditor")));
    ASSERT_TRUE(gleb.clickNamed(QStringLiteral("appointPreset_15")));
    EXPECT_EQ(moderationOf(gleb).appoint()->editedMask(), 15);
    ASSERT_TRUE(gleb.clickNamed(QStringLiteral("appointSave")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return moderationOf(gleb).appoint()->selectedId().isEmpty(); }, 5000));
    const auto &users = gleb.auth().staff()->staffUsers();
    const auto it
        = std::find_if(users.begin(), users.end(), [](const auto &u) { return u.id == QStringLiteral("u3"); });
    ASSERT_NE(it, users.end());
    EXPECT_EQ(it->staffMask, 15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gleb.auth().staff()->staffGrants().isEmpty(); }, 5000));

    for (LocalApp *app : {&egor, &gleb})
        EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// In a narrow window the desk's back goes one step at a time, as its chevron does; a report comment and an
// appeal hold no more than they may send and stay inside their boxes; an appeal the service refuses for its
// length says so in our words.
TEST(ModerationLocal, NarrowDeskStepsBackAndLongTextsStayInTheirBoxes)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    LocalApp vera(service);
    ASSERT_TRUE(signInVera(vera));
    LocalApp dina(service);
    ASSERT_TRUE(dina.signInDirect(kDina));

    // Boris types 600 characters into the comment: the box takes 500, says so, and ends above the send button.
    ASSERT_TRUE(boris.openChat(kBorisVeraChat));
    const int index = newestTextFrom(boris, QStringLiteral("u3"));
    ASSERT_GE(index, 0);
    boris.appState().replies()->openMessageReport(index);
    ASSERT_TRUE(boris.find(QStringLiteral("reportSend")));
    QTest::qWait(400); // the sheet grows in; taps land once it rests
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("reportCategory_spam")));
    const QString typed = QString(600, u'ж');
    ASSERT_TRUE(typeInto(boris, QStringLiteral("reportComment"), typed));
    QQuickItem *comment = boris.find(QStringLiteral("reportComment"));
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->property("text").toString(), typed.left(500));
    EXPECT_EQ(moderationOf(boris).reportSheet()->comment(), typed.left(500));
    EXPECT_TRUE(shows(boris, QStringLiteral("500 / 500")));
    QQuickItem *box = comment->parentItem()->parentItem()->parentItem(); // the edit, the flick's content, the flick
    QQuickItem *send = boris.find(QStringLiteral("reportSend"));
    const QRectF boxRect = box->mapRectToScene(box->boundingRect());
    EXPECT_LE(boxRect.bottom(), send->mapRectToScene(send->boundingRect()).top());
    EXPECT_TRUE(box->clip() || comment->parentItem()->parentItem()->clip()) << "the text scrolls inside the box";
    boris.click(send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boris.appState().replies()->reportOpen(); }, 5000));

    // Dina warns Vera on that case (the desk's own path is the first test's).
    state::StaffDesk *desk = dina.auth().staff();
    QCoro::waitFor(desk->loadStaffCases());
    ASSERT_FALSE(desk->staffCases().isEmpty());
    const QString caseId = desk->staffCases().front().id;
    ASSERT_TRUE(QCoro::waitFor(desk->claimStaffCase(caseId)));
    ASSERT_TRUE(QCoro::waitFor(desk->applyStaffAction(caseId, QStringLiteral("warn"), 0, QStringLiteral("Без спама")))
                    .isEmpty());

    // The service refuses an appeal over its length in our words.
    QCoro::waitFor(vera.auth().account()->loadMyNotices());
    ASSERT_FALSE(vera.auth().account()->myNotices().isEmpty());
    EXPECT_FALSE(QCoro::waitFor(vera.auth().account()->appealStaffCase(caseId, QString(5000, u'я'))));
    EXPECT_EQ(vera.appState().toast(), QStringLiteral("Текст: не длиннее 4096 символов"));

    // A pasted 5,000 characters: the box holds 4,096, says it cut them, scrolls inside, and its send link still
    // takes the click.
    moderationOf(vera).openMyNotices();
    QQuickItem *editor = vera.find(QStringLiteral("appealEditor"));
    ASSERT_TRUE(editor);
    QGuiApplication::clipboard()->setText(QString(5000, u'я'));
    vera.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vera.window(), 5000));
    vera.click(editor);
    QTest::keyClick(vera.window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->property("text").toString().size() == 4096; }, 3000))
        << editor->property("text").toString().size();
    EXPECT_TRUE(shows(vera, QStringLiteral("Текст обрезан до 4096 символов")));
    QQuickItem *appealBox = editor->parentItem()->parentItem()->parentItem();
    QQuickItem *appealSend = vera.find(QStringLiteral("appealSend"));
    ASSERT_TRUE(appealSend);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return appealBox->mapRectToScene(appealBox->boundingRect()).bottom()
                <= appealSend->mapRectToScene(appealSend->boundingRect()).top();
        },
        2000))
        << appealBox->mapRectToScene(appealBox->boundingRect()).bottom() << " "
        << appealSend->mapRectToScene(appealSend->boundingRect()).top();
    EXPECT_LT(appealBox->height(), 200);
    vera.click(appealSend);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &notices = vera.auth().account()->myNotices();
            return !notices.isEmpty() && notices.front().appeal.size() == 4096;
        },
        5000));

    // Dina's window narrowed: the desk opens below the window's title bar; Escape leaves the appeal, then its
    // tab, then the desk.
    dina.window()->resize(480, 760);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dina.find(QStringLiteral("narrowShell"), 0) != nullptr; }, 5000));
    moderationOf(dina).openStaffQueue();
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("deskChip_appeals")));
    QQuickItem *row = firstRow(dina);
    ASSERT_TRUE(row);
    EXPECT_GE(row->mapToScene(QPointF(0, 0)).y(), 34) << "below the title bar";
    dina.click(row);
    state::StaffDeskScreen *screen = moderationOf(dina).desk();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedCaseId().isEmpty(); }, 5000));
    dina.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dina.window(), 5000));
    QTest::keyClick(dina.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->selectedCaseId().isEmpty(); }, 3000));
    ASSERT_TRUE(moderationOf(dina).staffQueueOpen()) << "one step back, not the whole desk";
    EXPECT_EQ(screen->tab(), QStringLiteral("appeals"));
    EXPECT_TRUE(firstRow(dina)) << "the list shows again";
    QTest::keyClick(dina.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->tab() == QLatin1String("queue"); }, 3000));
    ASSERT_TRUE(moderationOf(dina).staffQueueOpen());
    QTest::keyClick(dina.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moderationOf(dina).staffQueueOpen(); }, 3000));

    for (LocalApp *app : {&boris, &vera, &dina}) {
        QStringList warnings = app->warnings();
        warnings.removeIf([](const QString &line) { return line.contains(QLatin1String("GradAvatar.qml")); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
}

namespace {

// Stands in for the browser: keeps the addresses handed to it.
class Browser : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// The panel's code redeemed as the web panel would: the account it names, or none.
QString redeemPanelCode(LocalService &service, const QString &code)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(service.httpsBase() + QStringLiteral("/admin/panel/api/redeem-sso")));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("code"), code}}).toJson()));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("userId")).toString();
}

} // namespace

TEST(ModerationLocal, StaffPanelOpensInTheBrowserWithASingleUseCode)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    const auto unhook = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

    LocalApp gleb(service);
    ASSERT_TRUE(gleb.signInDirect(kGleb));
    drawer::DrawerModel::of(gleb.window()->engine())->activate(QStringLiteral("staffAdmin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened.isEmpty(); }, 5000));
    const QUrl first = browser.opened.front();
    EXPECT_EQ(first.adjusted(QUrl::RemoveFragment).toString(), service.httpsBase() + QStringLiteral("/admin/panel"));
    ASSERT_TRUE(first.fragment().startsWith(QStringLiteral("sso="))) << first.toString().toStdString();
    const QString code = first.fragment().mid(4);
    EXPECT_EQ(redeemPanelCode(service, code), QStringLiteral("staff_admin"));
    EXPECT_TRUE(redeemPanelCode(service, code).isEmpty()) << "spent";
    for (const QString &line : service.lines())
        EXPECT_FALSE(line.contains(code)) << line.toStdString();

    // Each opening brings a code of its own.
    moderationOf(gleb).openStaffAdmin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.opened.size() == 2; }, 5000));
    EXPECT_NE(browser.opened.back().fragment(), first.fragment());

    // An account that is no staff administrator opens nothing.
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    EXPECT_FALSE(drawerKeys(anna).contains(QStringLiteral("staffAdmin")));
    moderationOf(anna).openStaffAdmin();
    QTest::qWait(300);
    EXPECT_EQ(browser.opened.size(), 2);
    for (LocalApp *app : {&gleb, &anna})
        EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

namespace {

// Writes the window as "<folder>/moderation-<name>-<dark|light>.png", in both looks.
void shoot(LocalApp &app, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZELMOR_SCREENS", QStringLiteral("/tmp/zelmor-screens"));
    QDir().mkpath(folder);
    auto *env = widgets::ViewEnv::of(app.window()->engine());
    for (const bool dark : {true, false}) {
        env->setDark(dark);
        QTest::qWait(250);
        const QImage image = app.window()->grabWindow();
        const QString file = QStringLiteral("%1/moderation-%2-%3.png")
                                 .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

} // namespace

// Off in the test run on purpose: a picture writer, which scripts/screens.sh runs with the disabled tests.
// The moderation screens as pictures (scripts/screens.sh runs it): the desk wide and narrow, a case with its
// context and dossier, appeals, the journal, the report sheet, the own reports, the notices, the limited
// account and the appointment screen.
TEST(ModerationGallery, DISABLED_Screens)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    LocalApp vera(service);
    ASSERT_TRUE(signInVera(vera));
    LocalApp dina(service, QSize(1180, 1000));
    ASSERT_TRUE(dina.signInDirect(kDina));

    ASSERT_TRUE(boris.openChat(kBorisVeraChat));
    const int index = newestTextFrom(boris, QStringLiteral("u3"));
    ASSERT_GE(index, 0);
    boris.appState().replies()->openMessageReport(index);
    ASSERT_TRUE(boris.find(QStringLiteral("reportSend")));
    QTest::qWait(400); // the sheet grows in; taps land once it rests
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("reportCategory_spam")));
    ASSERT_TRUE(typeInto(boris, QStringLiteral("reportComment"), QStringLiteral("Пишет всем одно и то же")));
    shoot(boris, QStringLiteral("report-sheet"));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("reportSend")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boris.appState().replies()->reportOpen(); }, 5000));

    moderationOf(dina).openStaffQueue();
    QQuickItem *row = firstRow(dina);
    ASSERT_TRUE(row);
    shoot(dina, QStringLiteral("desk-wide"));
    dina.click(row);
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseClaim")));
    ASSERT_TRUE(dina.find(QStringLiteral("caseWork"), 10000));
    shoot(dina, QStringLiteral("case-detail"));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_context")));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_dossier")));
    QTest::qWait(500);
    shoot(dina, QStringLiteral("dossier"));
    ASSERT_TRUE(typeInto(dina, QStringLiteral("caseRule"), QStringLiteral("Спам запрещён")));
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("caseMeasure_ban")));
    QTest::qWait(500);

    dina.window()->resize(600, 760);
    QTest::qWait(300);
    shoot(dina, QStringLiteral("desk-narrow"));
    dina.window()->resize(1180, 760);

    QCoro::waitFor(vera.auth().refreshMe());
    ASSERT_TRUE(QTest::qWaitFor([&] { return moderationOf(vera).accountLimited(); }, 5000));
    ASSERT_TRUE(typeInto(vera, QStringLiteral("limitedAppeal"), QStringLiteral("Я больше не буду")));
    shoot(vera, QStringLiteral("account-limited"));
    ASSERT_TRUE(vera.clickNamed(QStringLiteral("limitedAppealSend")));
    QTest::qWait(500);

    ASSERT_TRUE(dina.clickNamed(QStringLiteral("deskChip_appeals")));
    row = firstRow(dina);
    ASSERT_TRUE(row);
    dina.click(row);
    QTest::qWait(300);
    shoot(dina, QStringLiteral("appeals"));
    // Lifted, so that Vera's notices show instead of the limited-account screen.
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("appealLift")));
    QTest::qWait(500);
    ASSERT_TRUE(dina.clickNamed(QStringLiteral("deskChip_journal")));
    row = firstRow(dina);
    ASSERT_TRUE(row);
    dina.click(row);
    QTest::qWait(300);
    shoot(dina, QStringLiteral("journal"));

    QCoro::waitFor(vera.auth().refreshMe());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moderationOf(vera).accountLimited(); }, 5000));
    QCoro::waitFor(vera.auth().account()->loadMyNotices());
    moderationOf(vera).openMyNotices();
    QTest::qWait(300);
    shoot(vera, QStringLiteral("notices"));
    QCoro::waitFor(boris.auth().account()->loadMyReports());
    moderationOf(boris).openMyReports();
    QTest::qWait(300);
    shoot(boris, QStringLiteral("my-reports"));

    LocalApp gleb(service);
    ASSERT_TRUE(gleb.signInDirect(kGleb));
    moderationOf(gleb).openStaffDesk();
    QQuickItem *person = gleb.find(QStringLiteral("appointPerson_staff_full"), 10000);
    ASSERT_TRUE(person);
    gleb.click(person);
    QTest::qWait(300);
    shoot(gleb, QStringLiteral("appointment"));
}

#include "ModerationLocalTest.moc"
