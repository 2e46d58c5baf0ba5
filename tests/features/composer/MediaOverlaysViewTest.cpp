// The media layers on a real window over the application state: the preview before sending (display kinds, the
// photo/file pill, the header, caption and send), the attachment menu (recent tiles, selection numbers and the
// limit, sending a selection through the preview) and the new poll dialog (validity, options, posting).
#include "features/common/StickerViewFixture.h"

#include "features/composer/AttachmentMenuModel.h"
#include "features/composer/MediaPreviewModel.h"
#include "features/conversation/InlineVideoModel.h"
#include "features/conversation/MediaTileView.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/PollState.h"
#include "state/settings/SettingsState.h"

#include <QSignalSpy>

namespace {

// A picture as it stands before sending: it carries its own bytes and is already marked as an
// image of kind "photo".
model::MediaFile pendingPicture(const QString &name, const QByteArray &bytes)
{
    model::MediaFile f;
    f.name = name;
    f.size = bytes.size();
    f.bytes = bytes;
    f.isImage = true;
    f.mime = QStringLiteral("image/png");
    f.kind = QStringLiteral("photo");
    return f;
}

// Only a name and a size are set, with no bytes, type or kind, so the preview has to judge such a
// file by its name.
model::MediaFile plainFile(const QString &name)
{
    model::MediaFile f;
    f.name = name;
    f.size = 2048;
    return f;
}

class MediaOverlaysView : public StickerViewTest
{
public:
    // The base class has already given viewFolder its sticker path by the time this body runs, so
    // the new value replaces it before a test calls show().
    MediaOverlaysView() { viewFolder = QStringLiteral("qrc:/Zelmor/Features/Composer/qml/"); }

protected:
    void SetUp() override
    {
        // The base set-up comes first because it signs the application state in; the chats are
        // then loaded into that state. Tests start in the one-to-one chat c1, and those that need
        // a group open g1 themselves.
        StickerViewTest::SetUp();
        auto group = chat(QStringLiteral("g1"), {}, true);
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2")), group});
        open(QStringLiteral("c1"));
    }
    state::MediaSendState *uploads() const { return app->media()->uploads(); }
    // Counts items named prefix0, prefix1 and so on, up to the first number that is not found. A
    // gap in the numbering therefore ends the count early.
    int count(const QString &prefix) const
    {
        // The processEvents() calls in settle() do not deliver deferred deletions when no event
        // loop is running. Without this line, tiles from before a change could still be found and
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // delegates of an old model go
        int n = 0;
        while (find(prefix + QString::number(n)))
            ++n;
        return n;
    }
    double opacity(const QString &name) const { return find(name)->opacity(); }
};

TEST_F(MediaOverlaysView, PreviewShowsFilesAsTheyWillGoAndSendsWithTheCaption)
{
    const QByteArray png = picture("PNG");
    // The preview is opened before the view exists, so the layer must pick up a state that is
    // already open. The next test covers the other order.
    uploads()->openMediaPreview(
        {pendingPicture(QStringLiteral("a.png"), png), plainFile(QStringLiteral("b.pdf"))}, false);
    show(QStringLiteral("MediaOverlays.qml"));
    ASSERT_TRUE(find(QStringLiteral("mediaPreviewModal")));
    EXPECT_EQ(find(QStringLiteral("previewHeader"))->property("text").toString(), QStringLiteral("2 файла"));
    EXPECT_TRUE(find(QStringLiteral("photoFilePill"))->isVisible());
    // In photo mode the picture becomes a tile and the PDF stays a row, while the header counts
    // both.
    EXPECT_EQ(count(QStringLiteral("previewTile")), 1);
    EXPECT_EQ(count(QStringLiteral("previewFile")), 1);

    // As files: both are rows.
    click(find(QStringLiteral("pill_file")));
    EXPECT_TRUE(uploads()->previewAsFile());
    EXPECT_EQ(count(QStringLiteral("previewTile")), 0);
    EXPECT_EQ(count(QStringLiteral("previewFile")), 2);
    click(find(QStringLiteral("pill_photo")));
    // Back in photo mode, so the message below is sent from there.
    EXPECT_FALSE(uploads()->previewAsFile());

    // A caption typed in the field reaches the state; the send button sends one message and closes the layer.
    click(find(QStringLiteral("previewCaption")));
    // Key events go to whatever has the focus, so the click on the caption field just before is
    // what directs the text there.
    type(QStringLiteral("Отпуск"));
    EXPECT_EQ(uploads()->previewCaption(), QStringLiteral("Отпуск"));
    click(find(QStringLiteral("previewSend")));
    EXPECT_FALSE(uploads()->previewOpen());
    EXPECT_FALSE(find(QStringLiteral("mediaPreviewModal")));
    const auto *list = app->history()->list(QStringLiteral("c1"));
    // The list pointer is checked along with its content, because back() needs an existing,
    // non-empty list.
    ASSERT_TRUE(list && !list->empty());
    EXPECT_EQ(list->back()->text.value_or(QString()), QStringLiteral("Отпуск"));
    // Both files travel in the same message as the caption.
    EXPECT_EQ(list->back()->media.size(), 2);
}

TEST_F(MediaOverlaysView, PreviewKindsAndTheScrim)
{
    struct Case
    {
        QList<model::MediaFile> files;
        bool pill;
        int tiles;
        int rows;
        QString header;
    };
    // With no type set, the upper-case extension alone has to make this a tile, so the match
    // ignores case.
    model::MediaFile clip = plainFile(QStringLiteral("clip.MP4"));
    // A name ending in a dot has an empty extension and falls back to a plain row.
    model::MediaFile dotted = plainFile(QStringLiteral("movie."));
    // The pill appears only for the clip: a lone file that is drawn as a row offers no choice
    // between photo and file.
    const QList<Case> cases{
        {{plainFile(QStringLiteral("a.zip"))}, false, 0, 1, QStringLiteral("1 файл")},
        {{clip}, true, 1, 0, QStringLiteral("1 файл")},
        {{dotted}, false, 0, 1, QStringLiteral("1 файл")},
    };
    // The view is shown once with nothing open, so each case below must make the layer appear
    // through a state change.
    show(QStringLiteral("MediaOverlays.qml"));
    for (const Case &c : cases) {
        uploads()->openMediaPreview(c.files, false);
        settle();
        ASSERT_TRUE(find(QStringLiteral("mediaPreviewModal"))) << c.files.front().name.toStdString();
        EXPECT_EQ(find(QStringLiteral("photoFilePill"))->isVisible(), c.pill) << c.files.front().name.toStdString();
        EXPECT_EQ(count(QStringLiteral("previewTile")), c.tiles) << c.files.front().name.toStdString();
        EXPECT_EQ(count(QStringLiteral("previewFile")), c.rows) << c.files.front().name.toStdString();
        EXPECT_EQ(find(QStringLiteral("previewHeader"))->property("text").toString(), c.header);
        // A tap outside the panel cancels.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
        // This click is sent straight to the window, near its corner, so the settling that click()
        // would do has to be done here. The closed preview also leaves the next case a clean
        // start.
        settle();
        EXPECT_FALSE(uploads()->previewOpen());
    }
}

TEST_F(MediaOverlaysView, AttachmentMenuSelectsRecentFilesInOrderAndSendsThemAtOnce)
{
    const QByteArray png = picture("PNG");
    // The two pictures differ in colour, so their bytes differ as well as their names.
    app->media()->attach()->remember({pendingPicture(QStringLiteral("one.png"), png),
        pendingPicture(QStringLiteral("two.png"), picture("PNG", Qt::blue))});
    // Hovering opens the menu in the state; the last check of the test expects sending to close it
    // again.
    app->media()->attach()->hover(true);
    // The steps of show() are repeated by hand for a host written here. The warnings collector
    // comes before the component so that messages from loading are caught, and the state is set
    // before create() because the host's app binding reads it.
    warnings = std::make_unique<QmlWarnings>(engine);
    common::AppEnv::of(&engine)->setAppState(app.get());
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zelmor.Features.Common\nimport Zelmor.Features.Composer\n"
                      "AttachmentMenu { app: AppEnv.appState }",
        QUrl(QStringLiteral("qrc:/test/AttachmentMenuHost.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    view.reset(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(view);
    // Unlike showComponent(), only the window is given a size; the menu keeps its own.
    window.resize(600, 700);
    view->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();

    // Newest first: "two" is tile 0. Picking "one" then "two" numbers them 1 and 2 and shows the caption bar.
    ASSERT_TRUE(find(QStringLiteral("attachTile1")));
    EXPECT_FALSE(find(QStringLiteral("attachSource_poll"))->isVisible()); // not a group
    click(find(QStringLiteral("attachTile1")));
    click(find(QStringLiteral("attachTile0")));
    auto *menu = view->findChild<composer::AttachmentMenuModel *>();
    ASSERT_TRUE(menu);
    // The selection holds tile indices in the order they were picked, not in tile order.
    EXPECT_EQ(menu->selection(), (QList<int>{1, 0}));
    // The number on a tile is its place in the selection counted from 1: tile 1 was picked first.
    EXPECT_EQ(find(QStringLiteral("attachTile1"))->property("file").toMap().value("number").toInt(), 1);
    EXPECT_TRUE(find(QStringLiteral("attachCaption"))->isVisible());
    // The caption bar takes the place of the source buttons while something is selected.
    EXPECT_FALSE(find(QStringLiteral("attachSources"))->isVisible());
    // Unselecting the first moves the second up to 1; selecting again appends.
    click(find(QStringLiteral("attachTile1")));
    // From {1, 0} only {0} remains. Picking tile 1 again makes it {0, 1}, which sets the order of
    // the files sent below.
    EXPECT_EQ(menu->selection(), (QList<int>{0}));
    click(find(QStringLiteral("attachTile1")));

    click(find(QStringLiteral("attachCaption")));
    type(QStringLiteral("  море  "));
    click(find(QStringLiteral("attachSend")));
    const auto *list = app->history()->list(QStringLiteral("c1"));
    ASSERT_TRUE(list && !list->empty());
    // The spaces typed around the caption are trimmed.
    EXPECT_EQ(list->back()->text.value_or(QString()), QStringLiteral("море"));
    ASSERT_EQ(list->back()->media.size(), 2);
    // The files follow the final selection {0, 1}, so "two.png" goes first although it was picked
    // second at the start.
    EXPECT_EQ(list->back()->media[0].name, QStringLiteral("two.png"));
    EXPECT_EQ(list->back()->media[1].name, QStringLiteral("one.png"));
    EXPECT_EQ(list->back()->media[0].kind, QStringLiteral("photo"));
    EXPECT_FALSE(app->media()->attach()->open());
}

TEST_F(MediaOverlaysView, AttachmentMenuLimitsPasteAndPoll)
{
    // The model runs without a view here; handing it the application state is enough.
    composer::AttachmentMenuModel menu;
    menu.setAppObject(app.get());
    // No recent files were added in this test, so the limit counts chosen indices whether or not a
    // file stands behind them.
    for (int i = 0; i < 10; ++i)
        menu.toggle(i);
    EXPECT_EQ(menu.selectedCount(), 10);
    menu.toggle(10);
    // The eleventh choice is refused with a message and the first ten stay selected.
    EXPECT_EQ(menu.selectedCount(), 10);
    EXPECT_EQ(app->toast(), QStringLiteral("Можно выбрать не больше 10"));
    // Indices past the list are skipped: nothing is sent.
    menu.send(QStringLiteral("x"));
    EXPECT_FALSE(uploads()->previewOpen());

    app->media()->attach()->hover(true);
    // A null image stands for a clipboard without a picture: the user gets a message and the menu
    // closes.
    menu.pasteImage(QImage());
    EXPECT_EQ(app->toast(), QStringLiteral("В буфере обмена нет изображения"));
    EXPECT_FALSE(app->media()->attach()->open());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    // A real image is opened in the preview under a fixed name and also placed at the front of the
    // recent files as a PNG.
    menu.pasteImage(image);
    ASSERT_TRUE(uploads()->previewOpen());
    EXPECT_EQ(uploads()->previewFiles().front().name, QStringLiteral("Вставленное изображение.png"));
    EXPECT_EQ(app->media()->attach()->recent().front().mime.value_or(QString()), QStringLiteral("image/png"));
    uploads()->cancelPreview();

    // A cancelled picker closes the menu; the poll entry only in groups.
    app->media()->attach()->hover(true);
    menu.pickedFiles({});
    EXPECT_FALSE(app->media()->attach()->open());
    EXPECT_FALSE(menu.pollShown());
    // The model is not told about the change of chat; pollShown() follows the chat that is open in
    // the state.
    open(QStringLiteral("g1"));
    EXPECT_TRUE(menu.pollShown());
}

TEST_F(MediaOverlaysView, NewPollDialogBecomesValidWithTwoFilledOptionsAndPostsThePoll)
{
    open(QStringLiteral("g1"));
    app->media()->polls()->openNewPoll();
    show(QStringLiteral("MediaOverlays.qml"));
    ASSERT_TRUE(find(QStringLiteral("newPollModal")));
    // The create button shows that the form is not valid yet by being dimmed; the tolerance
    // absorbs rounding in the stored opacity.
    EXPECT_NEAR(opacity(QStringLiteral("pollCreate")), 0.45, 0.01);
    // The form starts with two options, the fewest allowed, so there is no button to remove one.
    EXPECT_FALSE(find(QStringLiteral("pollRemove"))->isVisible());

    click(find(QStringLiteral("pollQuestion")));
    type(QStringLiteral("Куда едем?"));
    // The field's name carries no row number, so the search is limited to the first option's row.
    click(findItem(find(QStringLiteral("newPollOption0")), QStringLiteral("pollOptionField")));
    type(QStringLiteral("Море"));
    click(find(QStringLiteral("pollCreate"))); // one option: nothing happens
    EXPECT_TRUE(app->media()->polls()->newPollOpen());

    // A third option takes the focus; an empty middle one is left out.
    click(find(QStringLiteral("pollAddOption")));
    // Options 0 and 1 exist from the start, so the added one is number 2.
    ASSERT_TRUE(find(QStringLiteral("newPollOption2")));
    type(QStringLiteral("Горы"));
    EXPECT_TRUE(find(QStringLiteral("pollRemove"))->isVisible());
    EXPECT_NEAR(opacity(QStringLiteral("pollCreate")), 1.0, 0.01);
    // 12 options at most, less the 3 rows now present, leaves 9. The empty row counts here.
    EXPECT_EQ(find(QStringLiteral("pollLeft"))->property("text").toString(), QStringLiteral("Можно добавить ещё 9"));

    click(find(QStringLiteral("pollCreate")));
    EXPECT_FALSE(app->media()->polls()->newPollOpen());
    const auto *list = app->history()->list(QStringLiteral("g1"));
    ASSERT_TRUE(list && !list->empty() && list->back()->poll);
    const model::PollData &poll = *list->back()->poll;
    EXPECT_EQ(poll.question, QStringLiteral("Куда едем?"));
    // Ids are given after empty options are dropped: "Горы" was typed in the third row but becomes
    // "o2".
    ASSERT_EQ(poll.options.size(), 2);
    EXPECT_EQ(poll.options[0].id, QStringLiteral("o1"));
    EXPECT_EQ(poll.options[1].text, QStringLiteral("Горы"));
    EXPECT_EQ(poll.options[1].id, QStringLiteral("o2"));
}

TEST_F(MediaOverlaysView, InlineVideoWaitsOnlyWhileAutoplayIsOnAndNothingCoversTheChatAndStampsAMissingSize)
{
    // The history, the row and this test share one message object, so a size written by the model
    // can be read back through this pointer.
    auto message = std::make_shared<model::Message>();
    message->id = QStringLiteral("v1");
    // Width and height are left unset on purpose: the last part of the test depends on a clip
    // without a size.
    model::MediaFile clip;
    clip.name = QStringLiteral("clip.mp4");
    clip.kind = QStringLiteral("video");
    clip.url = QStringLiteral("/media/clip.mp4");
    clip.dur = QStringLiteral("0:07");
    message->media = {clip};
    app->history()->append(QStringLiteral("c1"), message);
    state::MessageRowData row;
    row.message = message;
    // The tile is declared before the video that points to it, so it is destroyed after it.
    conversation::MediaTileView tile;
    tile.setAppObject(app.get());
    tile.setRowData(QVariant::fromValue(row));
    conversation::InlineVideoModel video;
    video.setFileIndex(0);
    video.setTile(&tile);
    // Waiting and live are separate states: the clip is ready to start but is not playing yet, and
    // the label shows its stored duration.
    EXPECT_TRUE(video.waiting());
    EXPECT_FALSE(video.live());
    EXPECT_EQ(video.label(), QStringLiteral("0:07"));

    // An overlay over the chat stops the wait; closing it starts a new one. Autoplay off never waits.
    app->stickers()->openStickerManager();
    EXPECT_FALSE(video.waiting());
    app->stickers()->closeStickerManager();
    EXPECT_TRUE(video.waiting());
    app->settings()->setAutoplayVideos(false);
    EXPECT_FALSE(video.waiting());
    app->settings()->setAutoplayVideos(true);
    EXPECT_TRUE(video.waiting());

    // The first frame's size is stored once for a video without one.
    video.frameSize(640, 360);
    EXPECT_EQ(message->media[0].w, 640);
    EXPECT_EQ(message->media[0].h, 360);
    // A later report of 100 by 100 must not replace the stored size.
    video.frameSize(100, 100);
    EXPECT_EQ(message->media[0].w, 640);
}

} // namespace
