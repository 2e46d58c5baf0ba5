// The conversation panel's rules: where a drop counts as photos or files, which dropped items are taken, and
// the insets the measured header and composer give the list.
#include "features/chat/ChatPanelModel.h"
#include "features/conversation/MessageListController.h"
#include "state/AppStateFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace chat;
using namespace conversation;

// Pins down the pure rules behind the conversation panel, then drives a ChatPanelModel against the
// state fixture's application with real files in a temporary folder. The two rule tests are tables
// of boundary cases. The model tests set a panel width, move a drag and drop URLs; what the
// composer takes is read from its pendingFilesAdded signal, whose arguments are the number of
// files and whether they go as files.
TEST(PanelRules, DropSideByPointer)
{
    struct Case
    {
        double x;
        double width;
        std::optional<bool> asPhoto;
    };
    const Case cases[] = {
        {0, 800, true},
        {399.99, 800, true},
        {400, 800, false}, // exactly half: as files
        {400.01, 800, false},
        {800, 800, false},
        {-5, 800, true},
        {10, 0, std::nullopt}, // not laid out yet
        {10, -1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dropAsPhotoAt(c.x, c.width), c.asPhoto) << c.x << " of " << c.width;
}

// Edges are fractions of the view height, while the inset has the height's unit and is divided by
// it: 60 / 600 = 0.1. The first edge must stay under 0.1 + 0.28 = 0.38, so 0.37 counts as at the
// bottom and 0.38 does not. Negative edges, no edges and a height of 0 all give false.
TEST(PanelRules, NewestRowAtBottom)
{
    using Edges = std::optional<std::pair<double, double>>;
    struct Case
    {
        Edges edges;
        double inset, height;
        bool atBottom;
    };
    const Case cases[] = {
        {std::pair{0.1, 0.2}, 60, 600, true}, // resting on the inset
        {std::pair{0.37, 0.45}, 60, 600, true}, // under 0.1 + 0.28
        {std::pair{0.38, 0.45}, 60, 600, false},
        {std::pair{0.9, 1.2}, 60, 600, false}, // scrolled far above
        {std::pair{-0.2, -0.1}, 60, 600, false}, // below the view
        {std::nullopt, 60, 600, false},
        {std::pair{0.1, 0.2}, 60, 0, false},
    };
    // The failure text prints -9 where a case has no edges.
    for (const auto &c : cases)
        EXPECT_EQ(conversation::newestRowAtBottom(c.edges, c.inset, c.height), c.atBottom)
            << (c.edges ? c.edges->first : -9) << " " << c.height;
}

class PanelModelTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    ChatPanelModel panel;

    void SetUp() override
    {
        AppStateTest::SetUp();
        panel.setApp(app.get());
    }
    // Writes a real file, since the drop looks at what is on disk. A helper that returns a value
    // cannot use ASSERT, hence EXPECT. The QFile closes on return, so the bytes are written out
    // before the caller uses the URL.
    QUrl file(const QString &name, const QByteArray &bytes = "x")
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
};

TEST_F(PanelModelTest, DragFollowsThePointerOnceLaidOutAndKeepsItsSideBetweenDrags)
{
    panel.dragEntered();
    EXPECT_TRUE(panel.dragging());
    EXPECT_TRUE(panel.dropAsPhoto());
    panel.dragMoved(700); // no width yet: the side stays
    EXPECT_TRUE(panel.dropAsPhoto());
    panel.setPanelWidth(800);
    panel.dragMoved(400);
    EXPECT_FALSE(panel.dropAsPhoto());
    panel.dragMoved(399);
    EXPECT_TRUE(panel.dropAsPhoto());
    // Leaves from the right half, so the side kept for the next drag is "as files" and differs
    // from the one a new panel starts with.
    panel.dragMoved(600);
    panel.dragExited();
    EXPECT_FALSE(panel.dragging());
    panel.dragEntered();
    EXPECT_FALSE(panel.dropAsPhoto());
}

TEST_F(PanelModelTest, DropTakesTheFirstTenFilesSkipsFoldersAndUnreadableOnes)
{
    QSignalSpy added(app->composer(), &state::ComposerState::pendingFilesAdded);
    panel.setPanelWidth(800);
    panel.dragEntered();
    panel.dragMoved(400);

    QList<QUrl> urls;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The folder goes first on purpose: if it used up one of the ten places, only nine files would
    // get through.
    urls << QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")));
    for (int i = 0; i < 12; ++i)
        urls << file(QStringLiteral("f%1.txt").arg(i));
    EXPECT_TRUE(panel.drop(urls));
    EXPECT_FALSE(panel.dragging());
    ASSERT_EQ(added.size(), 1);
    // 13 URLs came in: the folder is skipped without being counted, ten of the twelve files are
    // taken and two are dropped.
    EXPECT_EQ(added[0][0].toInt(), 10);
    EXPECT_TRUE(added[0][1].toBool()); // as files: the right half

    // A missing file counts toward the ten but is left out.
    panel.dragMoved(10);
    QList<QUrl> some{QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png"))), file("a.png", "\x89PNG")};
    EXPECT_TRUE(panel.drop(some));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[1][0].toInt(), 1);
    EXPECT_FALSE(added[1][1].toBool());

    // With nothing usable in the drop, whether a lone folder or a web address, drop returns false
    // and the composer gets no signal, so the count stays at 2.
    EXPECT_FALSE(panel.drop({QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")))}));
    EXPECT_FALSE(panel.drop({QUrl(QStringLiteral("https://example.com/a.png"))}));
    EXPECT_EQ(added.size(), 2);
}

TEST_F(PanelModelTest, DroppedFileKinds)
{
    // The file is nothing but the eight-byte PNG signature: enough to be a photo of size 8, with
    // no picture data behind it.
    const auto png = common::droppedFile(file("p.png", QByteArray::fromHex("89504e470d0a1a0a")));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->isImage);
    EXPECT_EQ(png->kind, QStringLiteral("photo"));
    EXPECT_EQ(png->name, QStringLiteral("p.png"));
    EXPECT_EQ(png->size, 8);
    const auto txt = common::droppedFile(file("t.txt", "hello"));
    ASSERT_TRUE(txt);
    EXPECT_FALSE(txt->isImage);
    EXPECT_EQ(txt->kind, QStringLiteral("file"));
}

TEST_F(PanelModelTest, InsetsFollowTheMeasuredHeaderAndComposer)
{
    // These are the insets before the header or composer has been measured.
    EXPECT_EQ(panel.topPad(), 66);
    EXPECT_EQ(panel.bottomPad(), 94);
    QSignalSpy changed(&panel, &ChatPanelModel::insetsChanged);
    panel.setHeaderHeight(100);
    panel.setComposerHeight(120);
    panel.setComposerHeight(120);
    // Three calls, two signals: setting the composer to 120 again changes nothing and is not
    // announced.
    EXPECT_EQ(changed.size(), 2);
    // The top inset is the header height plus 8 (100 gives 108), the bottom one the composer
    // height plus 18 (120 gives 138).
    EXPECT_EQ(panel.topPad(), 108);
    EXPECT_EQ(panel.bottomPad(), 138);
}
