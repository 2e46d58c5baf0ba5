// The moderation views in a real window: the desk's rows model keeps its place on a reload, the desk's two
// layouts meet at 720 px with the narrow back chain driven by the chevron, my-reports and notice cards show
// what their records say, and the limited screen appeals the first notice without an appeal.
#include "features/moderation/DeskRowsModel.h"
#include "l10n/L10n.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using moderation::DeskRowsModel;

namespace {

// The id decides whether a reload counts as the same row, while category and count are what the
// tests vary. Both strings go through fromLatin1, so pass ASCII only; Cyrillic text such as a
// claim line is set on the returned row with QStringLiteral.
DeskRowsModel::Row caseRow(const char *id, const char *category = "spam", int count = 1)
{
    DeskRowsModel::Row row;
    row.id = QString::fromLatin1(id);
    row.first = QString::fromLatin1(category);
    row.second = QStringLiteral("message");
    row.count = count;
    return row;
}

// A view of the moderation module in a window of `size`, created with `properties`.
class ViewTest : public ::testing::Test
{
protected:
    // Replaces any earlier root, so one test shows one view at a time. The properties go in at
    // creation, before the first bindings run, so a view that reads `session.desk` at once finds
    // it. Returns null when creation fails or the QML root is not a QQuickItem, so callers assert
    // on the result first.
    QQuickItem *load(const QString &source, const QVariantMap &properties, QSize size = QSize(1000, 700))
    {
        QQmlComponent component(&engine, QUrl(source));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!root)
            return nullptr;
        window.resize(size);
        // This sets only the visual parent; `root` still owns the item. Nothing ties its size to
        // the window either, so the size is set separately here and again whenever a test resizes.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        window.show();
        // Synthetic clicks and frame waits need a window that is really on screen, so the view is
        // returned only after exposure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return root.get();
    }
    // Builds a fake from inline QML; the URL only gives it a base address and a name in error
    // messages. `objects` owns the result and the caller gets a plain pointer, which stays valid
    // when the vector grows because only the unique_ptrs move.
    QObject *make(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Fake.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        objects.emplace_back(component.create());
        return objects.back().get();
    }
    // Clicks the centre of the item in scene coordinates, so whatever lies on top there receives
    // the press. A null item fails the test but returns only from this helper, and the test body
    // goes on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        waitForFrame(&window);
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    bool visibleText(const QString &text) { return findText(root.get(), text) != nullptr; }

    // Declaration order matters, as members are destroyed in reverse: the window goes first, then
    // the root view, then the fakes its bindings read, and the engine last.
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    std::vector<std::unique_ptr<QObject>> objects;
    std::unique_ptr<QQuickItem> root;
    QQuickWindow window;
};

// A desk's screen state as the views read it, with the back chain of the real one.
const QByteArray kFakeDesk = R"(
import QtQuick
QtObject {
    property var chips: ["queue", "appeals", "journal"]
    property string tab: "queue"
    property string selectedCaseId: ""
    property string selectedActId: ""
    property bool busy: false
    property real termMs: 3600000
    property string reply: ""
    property string rule: ""
    property string refusal: ""
    property int reloads: 0
    function queueBody() { return "" }
    function reload() { reloads++ }
    function setTab(t) { tab = t }
    function openCase(id) { selectedCaseId = id }
    function openAct(id) { selectedActId = id }
    function back(wide) {
        if (wide) return true
        if (tab === "journal" && selectedActId !== "") { selectedActId = ""; return false }
        if (tab !== "journal" && selectedCaseId !== "") { selectedCaseId = ""; return false }
        if (tab !== "queue") { tab = "queue"; return false }
        return true
    }
}
)";

// The desk's queue screen over a fake desk and session, both kept in `desk` and `session`.
class QueueTest : public ViewTest
{
protected:
    // The model is borrowed from the test and never owned here. Desk and session are made and
    // linked before the view loads, so its first bindings see a complete session.
    QQuickItem *loadQueue(DeskRowsModel &rows, QSize size)
    {
        desk = make(kFakeDesk);
        session = make(R"(
import QtQuick
QtObject {
    property var desk
    property var deskRows
    property var deskCase: ({})
    property var deskAct: ({})
    property int closes: 0
    function closeStaffQueue() { closes++ }
}
)");
        session->setProperty("desk", QVariant::fromValue(desk));
        session->setProperty("deskRows", QVariant::fromValue(static_cast<QObject *>(&rows)));
        return load(QStringLiteral("qrc:/Zelmor/Features/Moderation/qml/StaffQueueScreen.qml"),
            {{QStringLiteral("session"), QVariant::fromValue(session)}}, size);
    }
    QObject *desk = nullptr;
    QObject *session = nullptr;
};

} // namespace

TEST(DeskRows, AReloadOfTheSameRowsChangesThemInPlace)
{
    DeskRowsModel model;
    // Checks the model's signals and indexes on every change below and aborts on the first
    // inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({caseRow("c1"), caseRow("c2")});
    ASSERT_EQ(model.rowCount(), 2);
    // The spies start after the first fill, so its signals are not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The ids and their order are the same, so the model updates in place: c1 is equal and stays
    // silent, c2 differs and gives the single dataChanged, for row 1. A reset here would make an
    // attached view lose its place.
    model.setRows({caseRow("c1"), caseRow("c2", "illegal", 3)});
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.front().front().value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), DeskRowsModel::CountRole).toInt(), 3);
    // The id list is now different, so this one does reset the model.
    model.setRows({caseRow("c2")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(QueueTest, TheDeskIsWideFrom720AndTheNarrowChevronStepsBack)
{
    DeskRowsModel rows;
    rows.setRows({caseRow("c1", "spam", 2)});
    // Exactly 720 is the smallest wide width; 719 below is the largest narrow one.
    QQuickItem *view = loadQueue(rows, QSize(720, 600));
    ASSERT_TRUE(view);

    EXPECT_TRUE(view->property("wide").toBool());
    EXPECT_TRUE(findItem(view, QStringLiteral("deskPlaceholder"))->isVisible());
    // The row holds the raw codes "spam" and "message" with count 2; the view turns the codes into
    // words and joins the three parts.
    EXPECT_TRUE(visibleText(QStringLiteral("Спам · Сообщение · 2")));
    click(findItem(view, QStringLiteral("deskRefresh")));
    EXPECT_EQ(desk->property("reloads").toInt(), 1);

    // Both sizes must change, because the root item does not follow the window by itself.
    window.resize(719, 600);
    view->setSize(QSizeF(719, 600));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->property("wide").toBool());
    QQuickItem *back = findItem(view, QStringLiteral("moderationBack"));
    ASSERT_TRUE(back && back->isVisible());
    // Journal tab: back goes to the queue tab, then closes the desk.
    click(findItem(view, QStringLiteral("deskChip_journal")));
    EXPECT_EQ(desk->property("tab").toString(), QStringLiteral("journal"));
    // The fake's back(false) finds no open act, moves journal to queue and returns false, so the
    // desk stays open.
    click(back);
    EXPECT_EQ(desk->property("tab").toString(), QStringLiteral("queue"));
    // On the queue tab with no case selected back() returns true, which closes the desk. A count
    // of exactly 1 also proves that the first click did not close it.
    click(back);
    EXPECT_EQ(session->property("closes").toInt(), 1);
    // A failing QML binding only logs a warning and the view still loads, so the collected
    // warnings are checked as well.
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The wide header at the main window's size (its layer starts under the 34 px title bar): "Обновить", then
// "Закрыть" at the right end, on one line.
// A case another moderator holds names them after the claim line, which follows the chosen language.
TEST_F(QueueTest, TheClaimLineNamesTheModeratorInTheChosenLanguage)
{
    DeskRowsModel rows;
    DeskRowsModel::Row theirs = caseRow("c1");
    // The trailing space separates the claim from the holder's name, which the view appends.
    theirs.fourth = QStringLiteral("Дело у модератора ");
    theirs.holder = QStringLiteral("Дина");
    DeskRowsModel::Row mine = caseRow("c2");
    // No holder is set, so the claim text stands alone.
    mine.fourth = QStringLiteral("У вас");
    rows.setRows({theirs, mine});
    ASSERT_TRUE(loadQueue(rows, QSize(1000, 600)));
    EXPECT_TRUE(visibleText(QStringLiteral("Дело у модератора Дина")));
    EXPECT_TRUE(visibleText(QStringLiteral("У вас")));

    // The rows are not refilled after the switch. The new text therefore shows that the view
    // translates the stored Russian claim when it displays it, while the holder's name passes
    // through unchanged.
    l10n::L10n::I().loadBundled();
    l10n::L10n::I().setLocale(QStringLiteral("en"));
    // Bindings do not notice the locale change by themselves; raising the revision makes them
    // evaluate again.
    widgets::ViewEnv::of(&engine)->bumpLocaleRev();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleText(QStringLiteral("Case taken by moderator Дина")));
    EXPECT_TRUE(visibleText(QStringLiteral("You have")));
    // The localisation object is shared by the whole process, so later tests that expect Russian
    // text need it restored. The checks since the switch are EXPECT, so a failed one still reaches
    // this line.
    l10n::L10n::I().reset();
}

TEST_F(QueueTest, TheWideDeskHeaderReadsRefreshThenClose)
{
    DeskRowsModel rows;
    QQuickItem *view = loadQueue(rows, QSize(1180, 760 - 34));
    ASSERT_TRUE(view);
    QQuickItem *refresh = findItem(view, QStringLiteral("deskRefresh"));
    QQuickItem *close = findItem(view, QStringLiteral("moderationClose"));
    ASSERT_TRUE(refresh && close && refresh->isVisible() && close->isVisible());
    // The buttons may have different parents, so both rectangles are mapped to the scene before
    // they are compared.
    const QRectF refreshAt = refresh->mapRectToScene(QRectF(0, 0, refresh->width(), refresh->height()));
    const QRectF closeAt = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
    EXPECT_LT(refreshAt.right(), closeAt.left())
        << "Обновить at x " << refreshAt.x() << ", Закрыть at x " << closeAt.x();
    // The right margin is 14 px: 1180 - 14 = 1166, with 1 px allowed for rounding.
    EXPECT_NEAR(closeAt.right(), 1180 - 14, 1.0);
    // Centres are compared rather than tops, so buttons of different heights still count as one
    // line.
    EXPECT_NEAR(refreshAt.center().y(), closeAt.center().y(), 1.0);
    click(refresh);
    EXPECT_EQ(desk->property("reloads").toInt(), 1);
    click(close);
    EXPECT_EQ(session->property("closes").toInt(), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ViewTest, MyReportsShowTheStatusChipAndTheReply)
{
    // The reply is decoded as UTF-8 because it carries Cyrillic; the status codes are ASCII.
    const auto report = [](const char *status, const char *reply) {
        return QVariantMap{{QStringLiteral("caseId"), QStringLiteral("c")},
            {QStringLiteral("kind"), QStringLiteral("user")}, {QStringLiteral("category"), QStringLiteral("scam")},
            {QStringLiteral("status"), QString::fromLatin1(status)},
            {QStringLiteral("reply"), QString::fromUtf8(reply)}, {QStringLiteral("createdAt"), 0}};
    };
    QQuickItem *view = load(QStringLiteral("qrc:/Zelmor/Features/Moderation/qml/MyReportsScreen.qml"), {});
    ASSERT_TRUE(view);
    EXPECT_TRUE(visibleText(QStringLiteral("Жалоб пока нет")));
    // Known statuses become words, "open" as "Принято" and "clear" as "Нарушения нет", while an
    // unknown one such as "strange" is shown as it came rather than hidden.
    view->setProperty("reports", QVariantList{report("open", ""), report("clear", ""), report("strange", "")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleText(QStringLiteral("Принято")));
    EXPECT_TRUE(visibleText(QStringLiteral("Ответа пока нет")));
    EXPECT_TRUE(visibleText(QStringLiteral("Нарушения нет")));
    EXPECT_TRUE(visibleText(QStringLiteral("strange")));
    EXPECT_FALSE(visibleText(QStringLiteral("Жалоб пока нет")));
    // The whole list is replaced, so the missing placeholder below shows both that the old cards
    // are gone and that a card with a reply does not ask the reader to wait.
    view->setProperty("reports", QVariantList{report("action", "Меры приняты")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleText(QStringLiteral("Меры есть")));
    EXPECT_TRUE(visibleText(QStringLiteral("Ответ")));
    EXPECT_TRUE(visibleText(QStringLiteral("Меры приняты")));
    EXPECT_FALSE(visibleText(QStringLiteral("Ответа пока нет")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ViewTest, TheLimitedScreenAppealsTheFirstNoticeWithoutAnAppeal)
{
    QObject *appeals = make(R"(
import QtQuick
QtObject {
    property var texts: ({})
    property string sent: ""
    function text(id) { return texts[id] || "" }
    function setText(id, t) { texts[id] = t }
    function sending(id) { return false }
    function send(id) { sent = id }
}
)");
    // `appeal` holds the text already sent for that notice; an empty string means none was sent.
    const auto notice = [](const char *caseId, const char *rule, const char *appeal) {
        return QVariantMap{{QStringLiteral("caseId"), QString::fromLatin1(caseId)},
            {QStringLiteral("action"), QStringLiteral("ban")}, {QStringLiteral("until"), 0},
            {QStringLiteral("rule"), QString::fromUtf8(rule)}, {QStringLiteral("appeal"), QString::fromUtf8(appeal)},
            {QStringLiteral("appealReply"), QString()}};
    };
    QQuickItem *view = load(QStringLiteral("qrc:/Zelmor/Features/Moderation/qml/AccountLimitedScreen.qml"),
        {{QStringLiteral("appeals"), QVariant::fromValue(appeals)}});
    ASSERT_TRUE(view);
    EXPECT_TRUE(visibleText(QStringLiteral("Модерация ограничила аккаунт на срок.")));
    // With no notices there is nothing to appeal, so the button stays hidden.
    EXPECT_FALSE(findItem(view, QStringLiteral("limitedAppealSend"))->isVisible());
    // c1 already has an appeal and c2 has none, so the click must send "c2" even though c1 comes
    // first in the list.
    view->setProperty("notices", QVariantList{notice("c1", "Правило 1", "уже"), notice("c2", "Правило 2", "")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleText(QStringLiteral("Правило 1")));
    click(findItem(view, QStringLiteral("limitedAppealSend")));
    EXPECT_EQ(appeals->property("sent").toString(), QStringLiteral("c2"));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
