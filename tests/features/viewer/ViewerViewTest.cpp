// The viewer's views in a real window: every file loads without a QML warning, the viewer pages with the arrow
// keys around both ends, Escape closes the menu before the viewer, the viewer closes within its 600 ms, and its
// pictures decode at the window's size, a preview first, with the pages beside kept across a step.
#include "features/viewer/PipWindows.h"
#include "features/viewer/ViewerController.h"
#include "state/ListsFixture.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace state;

namespace {

model::MediaFile photo(const QString &folder, const QString &name)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(folder + QLatin1Char('/') + name);
    model::MediaFile f;
    f.kind = QStringLiteral("photo");
    f.isImage = true;
    f.name = name;
    f.path = folder + QLatin1Char('/') + name;
    f.w = 800;
    f.h = 600;
    return f;
}

} // namespace

class ViewerViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QTemporaryDir dir;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    MessageList list;

    void SetUp() override
    {
        ListsTest::SetUp();
        warnings = std::make_unique<QmlWarnings>(engine);
        loadChats({timed("a", 10)});
        for (int i = 0; i < 3; ++i) {
            auto m = std::make_shared<model::Message>(message(QStringLiteral("p%1").arg(i), i + 1, QString()));
            m->media = {photo(dir.path(), QStringLiteral("%1.png").arg(i))};
            list.push_back(m);
        }
        app->history()->setList("a", list);
        open("a");
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        root.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    QQuickItem *load(const QString &file, const QVariantMap &properties)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Viewer/qml/") + file));
        EXPECT_TRUE(component.isReady()) << file.toStdString() << component.errorString().toStdString();
        QObject *object = component.beginCreate(engine.rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        EXPECT_TRUE(item) << file.toStdString();
        if (!item)
            return nullptr;
        component.setInitialProperties(item, properties);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(window.size()));
        component.completeCreate();
        return item;
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(ViewerViewTest, EveryViewLoadsWithoutWarnings)
{
    app->viewer()->openMediaViewer(list[1], 0);
    auto *controller = new viewer::ViewerController(&window);
    controller->setAppState(app.get());
    viewer::PipWindows windows(&engine, app->viewer());
    viewer::PipSession session(state::encodePipArgs("", 0, 0, 0, true, 1, 0), app->viewer(), {});
    const QVariantMap withApp{{"app", QVariant::fromValue(app.get())}};
    const QHash<QString, QVariantMap> properties = {
        {"MediaViewer.qml", withApp},
        {"PlayerCapsule.qml", withApp},
        {"EqPanel.qml", withApp},
        {"EqControl.qml", withApp},
        {"PipCircle.qml", withApp},
        {"VideoPipOverlay.qml", withApp},
        {"PipWindow.qml", {{"session", QVariant::fromValue(&session)}}},
        {"ViewerMenu.qml", {{"controller", QVariant::fromValue(controller)}}},
    };
    const QStringList skipped = {"ViewerVideoControls.qml", "ViewerVideoPage.qml"}; // parts of a video page
    const QStringList files = QDir(QStringLiteral(":/Zelmor/Features/Viewer/qml")).entryList({"*.qml"});
    ASSERT_GE(files.size(), 20);
    for (const QString &file : files) {
        if (skipped.contains(file))
            continue;
        std::unique_ptr<QQuickItem> item(load(file, properties.value(file)));
        settle();
        EXPECT_TRUE(warnings->lines().isEmpty()) << file.toStdString() << ": " << warnings->text().toStdString();
        warnings->clear();
    }
}

TEST_F(ViewerViewTest, ArrowKeysWrapAndEscapeClosesTheMenuFirstThenTheViewer)
{
    ViewerState *v = app->viewer();
    v->openMediaViewer(list[2], 0);
    root.reset(load("MediaViewer.qml", {{"app", QVariant::fromValue(app.get())}}));
    ASSERT_TRUE(root);
    settle();
    EXPECT_EQ(findItem(root.get(), "viewerCounter")->property("text").toString(), "3 / 3");

    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(v->index(), 0) << "right of the last comes the first";
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(v->index(), 1);
    settle();
    EXPECT_EQ(findItem(root.get(), "viewerCounter")->property("text").toString(), "2 / 3");

    // A right click opens the menu at the clamped point; Escape takes only the menu.
    ASSERT_TRUE(spinUntil([&] { return root->property("openT").toDouble() == 1.0; }, 2000)) << "opened";
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(1279, 600));
    auto *controller = root->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->menuOpen());
    EXPECT_EQ(controller->menuAt(), QPointF(1048, 540));
    settle();
    QQuickItem *panel = findItem(root.get(), "viewerMenuPanel");
    ASSERT_TRUE(panel && panel->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(controller->menuOpen());
    EXPECT_TRUE(v->isOpen());

    QTest::keyClick(&window, Qt::Key_Space); // a photo: not handled, nothing happens
    EXPECT_TRUE(v->isOpen());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(controller->closing());
    EXPECT_TRUE(spinUntil([&] { return !v->isOpen(); }, 700)) << "closed within its 600 ms";
}

TEST_F(ViewerViewTest, TheTilesPictureFliesInAndBackAndDragsTurnPagesOrClose)
{
    ViewerState *v = app->viewer();
    v->openMediaViewer(list[1], 0, QRectF(100, 500, 160, 120));
    root.reset(load("MediaViewer.qml", {{"app", QVariant::fromValue(app.get())}}));
    ASSERT_TRUE(root);
    auto *controller = root->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(controller);
    QQuickItem *hero = findItem(root.get(), "viewerHero");
    ASSERT_TRUE(hero);

    // Opening: the picture leaves the tile's place and ends in the file's place fitted in the window
    // (800×600 in 1280×800: 1066.67×800 at x 106.67).
    // Once the page's own picture is decoded the flying picture shows it instead of its small decode.
    std::vector<QRectF> seen;
    bool flewSharp = false;
    QObject::connect(hero, &QQuickItem::widthChanged, hero, [&] {
        if (hero->isVisible() && hero->width() > 0) {
            seen.push_back(QRectF(hero->x(), hero->y(), hero->width(), hero->height()));
            flewSharp = flewSharp || hero->property("sharp").toBool();
        }
    });
    ASSERT_TRUE(spinUntil([&] { return controller->opened(); }, 2000));
    ASSERT_FALSE(seen.empty()) << "the hero flew";
    EXPECT_TRUE(flewSharp) << "the page's picture flew before it landed";
    EXPECT_GT(seen.front().width(), 150);
    EXPECT_LT(seen.front().width(), 1066);
    for (const QRectF &r : seen)
        EXPECT_TRUE(r.width() >= 159 && r.width() <= 1067 && r.x() >= 99 && r.x() <= 107) << r.x() << " " << r.width();
    settle();
    EXPECT_FALSE(hero->isVisible()) << "open: the pages show";

    // A long drag left turns to the next item; a short one springs back; with the viewer on another item
    // than the one opened, closing fades instead of flying.
    // The view measures the drag's speed by the clock, so the steps take real time.
    const auto dragBy = [&](QPoint by) {
        const QPoint from(640, 400);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i) {
            QTest::qWait(16);
            QTest::mouseMove(&window, from + by * i / 8);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, from + by);
    };
    dragBy(QPoint(-500, 0));
    EXPECT_EQ(v->index(), 2);
    dragBy(QPoint(-40, 0));
    EXPECT_EQ(v->index(), 2);
    dragBy(QPoint(400, 0));
    EXPECT_EQ(v->index(), 1);

    // Back on the item opened, a drag down closes it, and the picture flies back to its tile.
    seen.clear();
    dragBy(QPoint(0, 260));
    EXPECT_TRUE(controller->closing());
    EXPECT_TRUE(spinUntil([&] { return !v->isOpen(); }, 700));
    ASSERT_FALSE(seen.empty()) << "the hero flew back";
    EXPECT_LT(seen.back().width(), seen.front().width());
}

namespace {

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName() == name)
        out.push_back(root);
    for (QQuickItem *child : root->childItems())
        out += itemsNamed(child, name);
    return out;
}

QQuickItem *shownNamed(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : itemsNamed(root, name))
        if (item->isVisible())
            return item;
    return nullptr;
}

bool ready(QQuickItem *image)
{
    return image && image->property("status").toInt() == 1;
}

} // namespace

TEST_F(ViewerViewTest, PicturesDecodeAtTheScreensSizeAndAStepDecodesOnlyTheNewNeighbour)
{
    // A large photo first, then small ones: the large one is a real 3200×2400 JPEG.
    MessageList photos;
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<model::Message>(message(QStringLiteral("q%1").arg(i), i + 1, QString()));
        model::MediaFile f = photo(dir.path(), QStringLiteral("q%1.png").arg(i));
        if (i == 0) {
            QImage big(3200, 2400, QImage::Format_RGB32);
            big.fill(Qt::darkMagenta);
            f.path = dir.path() + QStringLiteral("/big.jpg");
            ASSERT_TRUE(big.save(*f.path, "JPG", 80));
            f.w = 3200;
            f.h = 2400;
        }
        m->media = {f};
        photos.push_back(m);
    }
    app->history()->setList("a", photos);
    ViewerState *v = app->viewer();
    v->openMediaViewer(photos[0], 0);
    root.reset(load("MediaViewer.qml", {{"app", QVariant::fromValue(app.get())}}));
    ASSERT_TRUE(root);
    auto *controller = root->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(controller);

    // A small decode shows first, then the picture at the window's size, not the file's.
    ASSERT_TRUE(spinUntil([&] { return ready(shownNamed(root.get(), "viewerPhoto")); }, 5000));
    QQuickItem *picture = shownNamed(root.get(), "viewerPhoto");
    ASSERT_TRUE(picture);
    QQuickItem *previewImage = nullptr;
    for (QQuickItem *p : itemsNamed(root.get(), "viewerPreview"))
        if (p->parentItem() == picture->parentItem())
            previewImage = p;
    ASSERT_TRUE(ready(previewImage)) << "the preview came first";
    EXPECT_LE(previewImage->implicitWidth(), 480);
    EXPECT_LE(picture->implicitWidth(), 1280);
    EXPECT_LE(picture->implicitHeight(), 800);
    EXPECT_GE(picture->implicitHeight(), 790);

    // Zoomed in, the page loads the file at its own size on top.
    controller->wheel(-1, 1280, 800);
    ASSERT_TRUE(spinUntil([&] { return ready(shownNamed(root.get(), "viewerPhotoFull")); }, 5000));
    EXPECT_EQ(shownNamed(root.get(), "viewerPhotoFull")->implicitWidth(), 3200);
    controller->resetZoom();
    settle();
    EXPECT_FALSE(ready(shownNamed(root.get(), "viewerPhotoFull"))) << "the full picture goes with the zoom";

    // The pages beside decode after the current one; a step keeps two of the three decoded pages.
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto pictures = itemsNamed(root.get(), "viewerPhoto");
            return pictures.size() == 3 && std::all_of(pictures.begin(), pictures.end(), ready);
        },
        5000));
    QHash<QQuickItem *, QString> before;
    for (QQuickItem *p : itemsNamed(root.get(), "viewerPhoto"))
        before.insert(p, p->property("source").toString());
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(v->index(), 1);
    int changed = 0;
    for (QQuickItem *p : itemsNamed(root.get(), "viewerPhoto"))
        changed += before.value(p) != p->property("source").toString() ? 1 : 0;
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(ready(shownNamed(root.get(), "viewerPhoto"))) << "the next page was decoded already";
}
