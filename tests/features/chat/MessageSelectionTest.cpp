// Text selection across the open chat's message rows: the text a selection stands for, and the selection
// made with the mouse on the real list (drag, copy, clearing, recycled rows, scrolling past an edge).
#include "features/conversation/MessageSelection.h"
#include "features/common/AppEnv.h"
#include "features/conversation/MessageTextItem.h"
#include "state/ListsFixture.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using conversation::selectionText;

namespace {

state::MessagePtr textMessage(const QString &id, const QString &text)
{
    auto m = std::make_shared<model::Message>();
    m->id = id;
    m->text = text;
    return m;
}

state::MessagePtr photoMessage(const QString &id)
{
    auto m = std::make_shared<model::Message>();
    m->id = id;
    m->photo = true;
    return m;
}

} // namespace

TEST(SelectionText, JoinsTheSelectedPiecesOfTheRowsOldestFirst)
{
    const state::MessageList rows{
        textMessage(QStringLiteral("a"), QStringLiteral("first row")),
        textMessage(QStringLiteral("b"), QStringLiteral("second ||hidden|| row")),
        photoMessage(QStringLiteral("c")),
        textMessage(QStringLiteral("d"), QStringLiteral("third row")),
        textMessage(QStringLiteral("e"), QStringLiteral("**bold** end")),
    };
    struct Case
    {
        const char *name;
        int firstRow, firstOffset, lastRow, lastOffset;
        QString expected;
    };
    const Case cases[] = {
        {"inside one row", 0, 2, 0, 5, QStringLiteral("rst")},
        {"ends given backwards", 0, 5, 0, 2, QStringLiteral("rst")},
        {"partial ends, spoiler and photo between", 0, 6, 3, 5, QStringLiteral("row\nsecond hidden row\nthird")},
        {"rows given backwards", 3, 5, 0, 6, QStringLiteral("row\nsecond hidden row\nthird")},
        {"ending on a row without text", 1, 7, 2, 0, QStringLiteral("hidden row")},
        {"starting on a row without text, mark-up dropped", 2, 0, 4, 4, QStringLiteral("third row\nbold")},
        {"only the edges of two rows", 0, 9, 1, 0, QString()},
        {"offsets past the text", 3, -5, 3, 99, QStringLiteral("third row")},
        {"rows past the list", -1, 3, 9, 0, QStringLiteral("first row\nsecond hidden row\nthird row\nbold end")},
        {"nothing selected", 1, 4, 1, 4, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectionText(rows, c.firstRow, c.firstOffset, c.lastRow, c.lastOffset), c.expected) << c.name;
    EXPECT_EQ(selectionText({}, 0, 0, 3, 1), QString());
}

TEST(SelectionText, WordsAndParagraphsAroundAPosition)
{
    const QString text = QStringLiteral("Привет, мир!\nвторая строка");
    using R = std::pair<int, int>;
    EXPECT_EQ(conversation::wordAt(text, 0), R(0, 6));
    EXPECT_EQ(conversation::wordAt(text, 3), R(0, 6));
    EXPECT_EQ(conversation::wordAt(text, 9), R(8, 11));
    EXPECT_EQ(conversation::wordAt(text, 7), R(7, 7)) << "white space selects nothing";
    EXPECT_EQ(conversation::paragraphAt(text, 3), R(0, 12));
    EXPECT_EQ(conversation::paragraphAt(text, 15), R(13, int(text.size())));
}

class MessageSelectionViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> panel;

    void TearDown() override
    {
        panel.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    // The chat "a" with its messages (the oldest first) in the real conversation panel.
    void openChat(const QStringList &texts)
    {
        std::vector<model::Message> all;
        for (int i = 0; i < texts.size(); ++i) {
            model::Message m = message(QStringLiteral("m%1").arg(i + 1), i + 1, texts[i]);
            m.timeUnix = 1'700'000'000 + i * 60;
            all.push_back(m);
        }
        loadChats({timed(QStringLiteral("a"), 10), timed(QStringLiteral("b"), 5)});
        backend.history[QStringLiteral("a")] = all;
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/ChatPanel.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        panel.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(panel);
        window.resize(800, 600);
        panel->setParentItem(window.contentItem());
        panel->setSize(QSizeF(800, 600));
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        open(QStringLiteral("a"));
        ASSERT_TRUE(spinUntil([&] { return textOf(QStringLiteral("m%1").arg(texts.size())) != nullptr; }));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QQuickItem *list() const { return findItem(window.contentItem(), QStringLiteral("messageList")); }
    QString selected() const { return app->overlays()->selectedText(); }
    // The message text item of a message's row while the list shows it.
    conversation::MessageTextItem *textOf(const QString &id) const
    {
        auto *content = list()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *row : content->childItems()) {
            if (row->objectName() != QStringLiteral("messageRow_") + id || !row->isVisible())
                continue;
            // A row in the reuse pool keeps its last name; only the list's own row of the index counts.
            QQuickItem *own = nullptr;
            QMetaObject::invokeMethod(
                list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, own), Q_ARG(int, row->property("index").toInt()));
            if (own == row)
                return row->findChild<conversation::MessageTextItem *>();
        }
        return nullptr;
    }
    // A window point on a message's text, at a fraction of its width on its first line.
    QPoint on(const QString &id, double fraction) const
    {
        conversation::MessageTextItem *text = textOf(id);
        EXPECT_TRUE(text) << id.toStdString();
        if (!text)
            return {};
        return text->mapToScene(QPointF(text->width() * fraction, 8)).toPoint();
    }
    int offsetAt(const QString &id, QPoint scenePoint) const
    {
        conversation::MessageTextItem *text = textOf(id);
        return text->positionAt(text->mapFromScene(QPointF(scenePoint)));
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&window, from + QPoint(6, 0));
        QTest::mouseMove(&window, (from + to) / 2);
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        settle();
    }
};

TEST_F(MessageSelectionViewTest, DragAcrossRowsSelectsCopiesAndAClickClears)
{
    openChat({QStringLiteral("alpha beta gamma"), QStringLiteral("middle ||secret|| words"),
        QStringLiteral("delta epsilon zeta"), QStringLiteral("untouched")});
    const QPoint from = on(QStringLiteral("m1"), 0.5);
    const QPoint to = on(QStringLiteral("m3"), 0.45);
    const int start = offsetAt(QStringLiteral("m1"), from);
    const int end = offsetAt(QStringLiteral("m3"), to);
    ASSERT_GT(start, 0);
    ASSERT_LT(end, 18);
    ASSERT_GT(end, 0);

    drag(from, to);
    const QString expected = QStringLiteral("alpha beta gamma").mid(start) + QStringLiteral("\nmiddle secret words\n")
        + QStringLiteral("delta epsilon zeta").left(end);
    EXPECT_EQ(selected(), expected);
    // The rows show it on their next frames, each on its own: partial ends, the middle row whole, the row
    // after untouched.
    EXPECT_TRUE(spinUntil([&] {
        return textOf(QStringLiteral("m1"))->selectionStart() == start
            && textOf(QStringLiteral("m2"))->selectionEnd() == QStringLiteral("middle secret words").size()
            && textOf(QStringLiteral("m3"))->selectionEnd() == end;
    }));
    EXPECT_EQ(textOf(QStringLiteral("m1"))->selectionEnd(), QStringLiteral("alpha beta gamma").size());
    EXPECT_EQ(textOf(QStringLiteral("m2"))->selectionStart(), 0);
    EXPECT_EQ(textOf(QStringLiteral("m2"))->selectionEnd(), QStringLiteral("middle secret words").size());
    EXPECT_EQ(textOf(QStringLiteral("m3"))->selectionEnd(), end);
    EXPECT_EQ(textOf(QStringLiteral("m4"))->selectionEnd(), -1);
    conversation::MessageTextItem *middle = textOf(QStringLiteral("m2"));
    EXPECT_TRUE(middle->tapAt(middle->runRect(1).center())) << "the drag over the spoiler left it closed";

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // The same drag backwards selects the same text.
    drag(to, from);
    EXPECT_EQ(selected(), expected);

    QTest::mouseClick(&window, Qt::LeftButton, {}, on(QStringLiteral("m4"), 0.5));
    settle();
    EXPECT_EQ(selected(), QString());
    EXPECT_TRUE(spinUntil([&] { return textOf(QStringLiteral("m1"))->selectionStart() == -1; }));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()) << "nothing left to copy";
}

TEST_F(MessageSelectionViewTest, TapsStayWithTheRowsAndOtherWaysClear)
{
    openChat({QStringLiteral("see ||secret|| here"), QStringLiteral("double click picks a word")});
    conversation::MessageTextItem *spoiler = textOf(QStringLiteral("m1"));
    const QRectF veil = spoiler->runRect(1);
    ASSERT_FALSE(veil.isEmpty());
    const QPoint onVeil = spoiler->mapToScene(veil.center()).toPoint();
    // A press that barely moves is a tap: the spoiler opens and nothing is selected.
    QTest::mousePress(&window, Qt::LeftButton, {}, onVeil);
    QTest::mouseMove(&window, onVeil + QPoint(1, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, onVeil + QPoint(1, 0));
    settle();
    EXPECT_FALSE(spoiler->tapAt(veil.center())) << "already open";
    EXPECT_EQ(selected(), QString());

    QQuickItem *composer = findItem(window.contentItem(), QStringLiteral("composerField"));
    ASSERT_TRUE(composer);
    const QPoint inComposer = composer->mapToScene({composer->width() / 2, composer->height() / 2}).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, inComposer);
    ASSERT_TRUE(composer->hasActiveFocus());

    // Escape ends a selection and gives the keys back to the composer.
    const QPoint word = on(QStringLiteral("m2"), 0.1);
    QTest::mouseDClick(&window, Qt::LeftButton, {}, word);
    settle();
    EXPECT_EQ(selected(), QStringLiteral("double"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(selected(), QString());
    EXPECT_TRUE(composer->hasActiveFocus());

    // A click outside the list (the composer) clears it, as does opening another chat.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, word);
    settle();
    ASSERT_EQ(selected(), QStringLiteral("double"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, inComposer);
    settle();
    EXPECT_EQ(selected(), QString());

    QTest::mouseDClick(&window, Qt::LeftButton, {}, word);
    settle();
    ASSERT_EQ(selected(), QStringLiteral("double"));
    open(QStringLiteral("b"));
    EXPECT_EQ(selected(), QString());
}

// A row reused from the pool must not keep the marks of the message it showed before (line 147).
TEST_F(MessageSelectionViewTest, SelectionOutlivesRecycledRowsAndScrollsPastTheTop)
{
    QStringList texts;
    for (int i = 1; i <= 150; ++i)
        texts << QStringLiteral("line %1").arg(i);
    openChat(texts);
    auto *selection = findItem(window.contentItem(), QStringLiteral("messageSelection"));
    ASSERT_TRUE(selection);
    const QPoint from = on(QStringLiteral("m148"), 0.0) - QPoint(2, 0);
    const QPoint to = on(QStringLiteral("m150"), 1.0) + QPoint(40, 0);
    drag(from, to);
    ASSERT_EQ(selected(), QStringLiteral("line 148\nline 149\nline 150"));

    // Away and back: the rows made again (from the reuse pool) show the same selection.
    QMetaObject::invokeMethod(list(), "positionViewAtBeginning");
    ASSERT_TRUE(spinUntil([&] { return textOf(QStringLiteral("m150")) == nullptr; }));
    settle();
    // Older pages may still be coming in at the top: keep going to the end until the newest row is made.
    const auto toEnd = [&] {
        QQuickItem *view = list();
        const auto num = [view](const char *name) { return view->property(name).toDouble(); };
        view->setProperty("contentY", num("originY") + num("contentHeight") + num("bottomMargin") - view->height());
        return textOf(QStringLiteral("m150")) != nullptr;
    };
    ASSERT_TRUE(spinUntil(toEnd));
    ASSERT_TRUE(spinUntil([&] {
        conversation::MessageTextItem *t = textOf(QStringLiteral("m149"));
        return toEnd() && t && t->selectionStart() == 0 && t->selectionEnd() == 8;
    }));
    // Rows the last step made take their marks at the next polish, before the frame that shows them: that
    // comes with the window's next frame, which a busy machine may not draw within a few events.
    EXPECT_TRUE(spinUntil([&] {
        conversation::MessageTextItem *m148 = textOf(QStringLiteral("m148"));
        conversation::MessageTextItem *m147 = textOf(QStringLiteral("m147"));
        return m148 && m147 && m148->selectionStart() == 0 && m147->selectionEnd() == -1;
    }));
    EXPECT_EQ(selected(), QStringLiteral("line 148\nline 149\nline 150"));

    // Dragging into the header's band scrolls toward older messages and keeps selecting.
    const double startY = list()->property("contentY").toDouble();
    const QPoint anchor = on(QStringLiteral("m150"), 1.0) + QPoint(40, 0);
    QTest::mousePress(&window, Qt::LeftButton, {}, anchor);
    QTest::mouseMove(&window, anchor - QPoint(0, 20));
    QTest::mouseMove(&window, QPoint(anchor.x(), 4));
    EXPECT_TRUE(selection->property("dragging").toBool());
    EXPECT_TRUE(spinUntil([&] { return list()->property("contentY").toDouble() < startY - 600; }));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(anchor.x(), 4));
    settle();
    const QStringList lines = selected().split(u'\n');
    EXPECT_GT(lines.size(), 20);
    EXPECT_EQ(lines.last(), QStringLiteral("line 150"));
}
