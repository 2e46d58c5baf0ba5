// The news views in a real window, driven by mouse and key events: a card opens its article and the close
// button, the backdrop and Escape take it away; the card menu opens it too; the news screen goes article →
// list → closed.
#include "features/news/NewsFeed.h"
#include "features/news/NewsService.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using news::NewsFeed;

namespace {

// A visible item whose text (plain or our rich text) contains the given text.
QQuickItem *findContaining(QQuickItem *root, const QString &part)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property("text").toString().contains(part))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findContaining(child, part))
            return found;
    return nullptr;
}

class NewsView : public ::testing::Test
{
protected:
    void load(const char *file, QSize size)
    {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/News/qml/%1").arg(QLatin1String(file))));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        feed = root->property("feed").value<NewsFeed *>();
        ASSERT_TRUE(feed);
        ASSERT_TRUE(QTest::qWaitFor([this] { return feed->hasNews(); }, 5000));
    }
    QQuickItem *item(const char *name) const { return findItem(root.get(), QLatin1String(name)); }
    QPoint centreOf(QQuickItem *it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    // The card of the panel's list at a row.
    QQuickItem *card(int row) const
    {
        QQuickItem *list = item("newsList");
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
        return found;
    }
    bool articleFullyOpen() const
    {
        QQuickItem *article = item("newsArticle");
        return article && article->property("progress").toDouble() == 1.0;
    }

    QQmlEngine engine;
    QmlWarnings warnings{engine};
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    NewsFeed *feed = nullptr;
};

} // namespace

TEST_F(NewsView, CardOpensTheArticleAndItsButtonsCloseIt)
{
    load("SignInNews.qml", QSize(1180, 760));
    QQuickItem *first = card(0);
    ASSERT_TRUE(first);
    // The panel sits along the right edge, 320 wide.
    EXPECT_DOUBLE_EQ(item("newsPanel")->x(), 1180 - 320);
    // The article is made on its first opening: the first click makes it and opens it at once.
    EXPECT_FALSE(item("newsArticle"));

    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(first));
    ASSERT_TRUE(item("newsArticle"));
    EXPECT_TRUE(item("newsArticle")->isVisible());
    EXPECT_EQ(feed->article(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return articleFullyOpen(); }, 3000));
    QQuickItem *panel = item("articlePanel");
    EXPECT_DOUBLE_EQ(panel->width(), 885); // clamp(0.75 × 1180, 500, 900)
    EXPECT_DOUBLE_EQ(panel->height(), 0.85 * 760);
    EXPECT_TRUE(findContaining(item("articleContent"), QStringLiteral("Zelmor Chat — мессенджер")));
    EXPECT_TRUE(findText(item("articleContent"), QStringLiteral("26 сентября 2026")));

    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("articleClose")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed->article() == -1; }, 3000));
    EXPECT_FALSE(item("newsArticle")->isVisible());

    // Again, and the backdrop beside the panel closes it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(card(1)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return articleFullyOpen(); }, 3000));
    EXPECT_TRUE(findContaining(item("articleContent"), QStringLiteral("В профиле можно")));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 380));
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed->article() == -1; }, 3000));

    // And Escape, also when an input had the focus before.
    QQuickItem input(root.get());
    input.setFlag(QQuickItem::ItemIsFocusScope);
    input.forceActiveFocus();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(card(0)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return articleFullyOpen(); }, 3000));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed->article() == -1; }, 3000));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(NewsView, MenuOpensTheArticleAndClosesOnATapOutside)
{
    load("SignInNews.qml", QSize(1180, 760));
    // A right click near the right edge opens the menu to the left of the pointer.
    const QPoint at = centreOf(card(0)) + QPoint(120, 0);
    QTest::mousePress(&window, Qt::RightButton, {}, at);
    QTest::mouseRelease(&window, Qt::RightButton, {}, at);
    QQuickItem *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = item("newsMenu")) != nullptr; }, 2000));
    EXPECT_DOUBLE_EQ(menu->x(), at.x() - 220);
    EXPECT_DOUBLE_EQ(menu->y(), at.y());
    EXPECT_DOUBLE_EQ(menu->width(), 220);
    EXPECT_DOUBLE_EQ(menu->height(), 3 * 44 + 16);

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 200)); // outside: closes, opens nothing
    ASSERT_TRUE(QTest::qWaitFor([this] { return item("newsMenu") == nullptr; }, 2000));
    EXPECT_EQ(feed->article(), -1);

    QTest::mousePress(&window, Qt::RightButton, {}, at);
    QTest::mouseRelease(&window, Qt::RightButton, {}, at);
    // Taps reach the menu once it has faded in.
    ASSERT_TRUE(QTest::qWaitFor([this] { return item("newsMenu") && item("newsMenu")->opacity() == 1.0; }, 2000));
    EXPECT_FALSE(item("newsArticle")); // not made before its first opening, here from the menu
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("newsMenu_open")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return articleFullyOpen(); }, 3000));
    EXPECT_EQ(feed->article(), 0);
    EXPECT_EQ(item("newsMenu"), nullptr);
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return feed->article() == -1; }, 3000));

    // "Копировать ссылку" puts the web site's address on the clipboard.
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(&window, Qt::RightButton, {}, at);
    QTest::mouseRelease(&window, Qt::RightButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([this] { return item("newsMenu") && item("newsMenu")->opacity() == 1.0; }, 2000));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("newsMenu_copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), news::NewsService::webSite());
    EXPECT_EQ(item("newsMenu"), nullptr);
    EXPECT_EQ(feed->article(), -1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(NewsView, ClosingThePanelMovesItOutAndTheReopenButtonBringsItBack)
{
    widgets::ViewEnv::of(&engine)->setReduceMotion(true);
    load("SignInNews.qml", QSize(1180, 760));
    EXPECT_DOUBLE_EQ(root->property("cardShift").toDouble(), -230);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("newsClose")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return root->property("v").toDouble() == 0; }, 2000));
    EXPECT_FALSE(item("newsPanel")->isVisible());
    EXPECT_DOUBLE_EQ(root->property("cardShift").toDouble(), 0);
    QQuickItem *reopen = item("newsReopen");
    ASSERT_TRUE(QTest::qWaitFor([reopen] { return reopen->opacity() == 1.0; }, 2000));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(reopen));
    ASSERT_TRUE(QTest::qWaitFor([this] { return root->property("v").toDouble() == 1; }, 2000));
    EXPECT_TRUE(item("newsPanel")->isVisible());
}

TEST_F(NewsView, ScreenGoesArticleThenListThenClosed)
{
    load("NewsScreen.qml", QSize(940, 620));
    QSignalSpy closed(root.get(), SIGNAL(closeRequested()));
    QQuickItem *list = item("newsScreenList");
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(first));
    EXPECT_EQ(feed->article(), 0);
    EXPECT_TRUE(item("newsScreenArticle")->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(item("newsBack")->isVisible());

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(feed->article(), -1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(closed.count(), 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);

    // "✕" closes at once, also from an article; the back mark returns to the list.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(first));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("newsBack")));
    EXPECT_EQ(feed->article(), -1);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(first));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("newsCloseScreen")));
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
