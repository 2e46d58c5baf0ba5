// Where the context menu goes, and what the layer follows of the application state.
#include "features/chat/ContextMenuLayer.h"
#include "features/common/AppEnv.h"
#include "state/ListsFixture.h"
#include "state/media/ViewerState.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "widgets/ViewEnv.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using chat::CtxPlacement;

// A menu opens right of and below the pointer while it fits, otherwise on the other side, and is
// then held inside the window. The expected values show the margins: 8 at the left, right and
// bottom and 40 at the top, so a 1000×800 window allows at most 984×752.
TEST(ContextMenuPlacement, OpensBesideThePointerAndStaysInside)
{
    // In expected, the first pair is the menu's top-left corner, the second its size limit and the
    // third the pointer's offset inside the menu. For the wide menu at x 200, flipping gives 200 -
    // 900 = -700, the margin holds it at 8, and the offset is 200 - 8 = 192. An offset does not go
    // below 0: with the pointer at y 10 and the menu at 40 it is 0.
    struct Case
    {
        const char *name;
        double x, y, w, h;
        CtxPlacement expected;
    };
    // A 1000×800 window.
    const Case cases[] = {
        {"room to the right and below", 100, 100, 240, 300, {100, 100, 984, 752, 0, 0}},
        {"bottom-right corner opens left and above", 990, 790, 240, 300, {750, 490, 984, 752, 240, 300}},
        {"top margin is 40", 100, 10, 240, 300, {100, 40, 984, 752, 0, 0}},
        {"a wide menu flipped left keeps 8", 200, 100, 900, 300, {8, 100, 984, 752, 192, 0}},
        {"taller than the window is capped", 100, 500, 240, 2000, {100, 40, 984, 752, 0, 460}},
        {"just fits to the right", 752, 100, 240, 300, {752, 100, 984, 752, 0, 0}},
        {"one pixel more flips it", 753, 100, 240, 300, {513, 100, 984, 752, 240, 0}},
    };
    // The menu size comes before the pointer position in the arguments, the reverse of Case. The
    // last two cases fix the boundary: 752 + 240 = 992 just reaches the right margin and stays,
    // while 753 + 240 = 993 passes it and flips to 753 - 240 = 513.
    for (const Case &c : cases)
        EXPECT_EQ(chat::placeCtxMenu(1000, 800, c.w, c.h, c.x, c.y), c.expected) << c.name;
    // A window smaller than its own margins would give 10 - 16 = -6 and 20 - 48 = -28, so the
    // limits must stop at 0 and not go negative.
    const CtxPlacement tiny = chat::placeCtxMenu(10, 20, 240, 300, 5, 5);
    EXPECT_EQ(tiny.maxWidth, 0);
    EXPECT_EQ(tiny.maxHeight, 0);
}

// The layer is not yet bound to the application state here. A test calls setApp itself, or derives
// from a fixture whose SetUp does.
class ContextMenuLayerTest : public ListsTest
{
protected:
    chat::ContextMenuLayer layer;
};

TEST_F(ContextMenuLayerTest, FollowsTheStateAndIgnoresTheSameOpening)
{
    layer.setApp(app.get());
    // The spy is attached after setApp, so the three signals counted at the end come from the
    // openings and the close alone: open a, reopen on b, close. The repeated opening of a adds
    // none.
    QSignalSpy changed(&layer, &chat::ContextMenuLayer::menuChanged);
    app->overlays()->openChatCtx(QStringLiteral("a"), 10, 20);
    EXPECT_TRUE(layer.open());
    EXPECT_EQ(layer.kind(), QStringLiteral("chat"));
    EXPECT_EQ(layer.chatId(), QStringLiteral("a"));
    // The generation tells one opening from the next. It must stay put when target and position
    // are unchanged, and grow when either brings a new menu.
    const quint64 first = layer.generation();
    app->overlays()->openChatCtx(QStringLiteral("a"), 10, 20);
    EXPECT_EQ(layer.generation(), first) << "same target, same place";
    layer.reopenChat(QStringLiteral("b"), 30, 40);
    EXPECT_EQ(layer.chatId(), QStringLiteral("b"));
    EXPECT_GT(layer.generation(), first);
    layer.reopenChat(QString(), 30, 40); // a right click on no chat closes
    EXPECT_FALSE(layer.open());
    EXPECT_EQ(changed.size(), 3);
}

namespace {

// Builds a file that counts as a picture by both kind and isImage. Callers override single fields
// to get a video, a file without a name or one without an address.
model::MediaFile photoAt(const QString &url, const QString &name = QStringLiteral("photo.jpg"))
{
    model::MediaFile f;
    f.name = name;
    f.url = url;
    f.kind = QStringLiteral("photo");
    f.isImage = true;
    return f;
}

// Wraps a known result as a task that finishes without waiting, so a scripted download fits the
// asynchronous hook. The argument is taken by value because the coroutine keeps its own copy.
QCoro::Task<std::optional<QByteArray>> ready(std::optional<QByteArray> bytes)
{
    co_return bytes;
}

// The same for a save dialog's answer. Three outcomes matter: a path means saved, an empty string
// means the write failed, and no value means the user cancelled.
QCoro::Task<std::optional<QString>> answered(std::optional<QString> path)
{
    co_return path;
}

// Carries the awaited result out to a plain test. Both pointers must outlive the task, and done is
// set last so that whoever sees it true can already read out.
QCoro::Task<> collect(
    const state::MediaAddresses *media, model::MediaFile file, std::optional<QByteArray> *out, bool *done)
{
    *out = co_await chat::mediaBytes(media, std::move(file));
    *done = true;
}

// A media side whose signed addresses are scripted and whose downloads are counted.
class ScriptedAddresses : public state::MediaAddresses
{
public:
    QHash<QString, QString> signedAs;
    // Mutable because fileBytes is const in the interface, yet must record each address it is
    // asked for.
    mutable QStringList fetched;
    QString absoluteUploadUrl(const QString &pathOrUrl) const override
    {
        return QStringLiteral("https://media.svc.test") + pathOrUrl;
    }
    // A path that is not in the table yields an empty address, which is how the test plays a file
    // that could not be signed.
    QCoro::Task<QString> playableMediaUrl(QString pathOrUrl) const override { co_return signedAs.value(pathOrUrl); }
    QCoro::Task<QString> resignedMediaUrl(QString pathOrUrl) const override { co_return pathOrUrl; }
    QCoro::Task<std::optional<QByteArray>> fileBytes(QString url) const override
    {
        // The address is part of the returned bytes, so a test can tell from the content which one
        // was downloaded.
        fetched << url;
        co_return QByteArray("bytes of ") + url.toUtf8();
    }
};

} // namespace

class MenuActionsTest : public ContextMenuLayerTest
{
protected:
    QStringList fetchedUrls;
    QStringList suggestedNames;

    // The base SetUp has to run first, because the steps after it use the state it prepares. Chat
    // a is the one opened, and showMessage relies on that when it stores its list under a.
    void SetUp() override
    {
        ContextMenuLayerTest::SetUp();
        loadChats({timed("a", 10), timed("b", 9)});
        open(QStringLiteral("a"));
        layer.setApp(app.get());
    }
    // Makes the message the only one in chat a, displays that list and then opens the message
    // menu. The list has to be in place before the opening, since the menu is about a message in
    // it.
    void showMessage(model::Message m)
    {
        state::MessageList list;
        list.push_back(std::make_shared<model::Message>(std::move(m)));
        app->history()->setList(QStringLiteral("a"), list);
        app->history()->showActive();
        app->overlays()->openMessageCtx(0, 50, 50, false);
    }
    // Downloads answer from the table (a missing address is a failed download).
    void fetchFrom(QHash<QString, QByteArray> files)
    {
        // The table is captured by value because the hook runs long after fetchFrom has returned.
        // The address is recorded before the lookup, so failed downloads appear in fetchedUrls
        // too.
        layer.files()->setFetch([this, files](model::MediaFile f) {
            fetchedUrls << f.url.value_or(QString());
            const auto it = files.constFind(f.url.value_or(QString()));
            return ready(it == files.cend() ? std::nullopt : std::optional<QByteArray>(*it));
        });
    }
    // Keys come in row order, so an index found here is also valid in layer.rows().
    QStringList rowKeys() const
    {
        QStringList keys;
        for (const QVariant &row : layer.rows())
            keys << row.toMap().value(QStringLiteral("key")).toString();
        return keys;
    }
};

// One toast sums up the whole batch. Any saved file makes it a success, with the number shown when
// there are two. With nothing saved and at least one failure it reports failure, even if the other
// files were cancelled.
TEST_F(MenuActionsTest, SavingCountsSavedCancelledAndFailedFilesIntoOneToast)
{
    struct Case
    {
        const char *name;
        // Two answers are enough for three files: the file whose download fails never gets as far
        // as the dialog.
        QList<std::optional<QString>> dialogAnswers; // per downloaded file: a path, "" for a failed write, none
        const char *toast;
    };
    // Three files; the third download answers 404.
    const Case cases[] = {
        {"saved, cancelled, 404", {QStringLiteral("/tmp/1"), std::nullopt}, "Сохранено"},
        {"both downloaded saved, 404", {QStringLiteral("/tmp/1"), QStringLiteral("/tmp/2")}, "Сохранено файлов: 2"},
        {"cancelled, a failed write", {std::nullopt, QString()}, "Не удалось сохранить"},
        {"both cancelled, 404", {std::nullopt, std::nullopt}, "Не удалось сохранить"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model::Message m = message(QStringLiteral("m1"), 1, QString());
        // The names exercise the cleaning of suggestions. In the first, each slash becomes an
        // underscore and the leading dots go, while the colon stays. The second is empty and falls
        // back to "file".
        m.media = {photoAt(QStringLiteral("/u/1.jpg"), QStringLiteral("../../.hidden/a:b.jpg")),
            photoAt(QStringLiteral("/u/2.jpg"), QString()), photoAt(QStringLiteral("/u/gone.jpg"))};
        showMessage(m);
        fetchFrom({{QStringLiteral("/u/1.jpg"), QByteArray("one")}, {QStringLiteral("/u/2.jpg"), QByteArray("two")}});
        suggestedNames.clear();
        QList<std::optional<QString>> answers = c.dialogAnswers;
        // The hook keeps its own copy of the answers and uses them up in order, which is why the
        // lambda is mutable.
        layer.files()->setSave([&, answers](QByteArray, QString title, QString name) mutable {
            EXPECT_EQ(title, QStringLiteral("Сохранить"));
            suggestedNames << name;
            return answered(answers.takeFirst());
        });
        // A known toast is set beforehand so that a new one can be recognised, even when it has
        // the same text as in the previous case.
        app->showToast(QStringLiteral("before"));
        ASSERT_TRUE(rowKeys().contains(QStringLiteral("saveAs")));
        layer.trigger(QStringLiteral("saveAs"));
        EXPECT_FALSE(layer.open()) << "the menu closes first";
        // Ends on a new toast or once all three downloads were asked for. The event loop then gets
        // one more turn to deliver what is still queued before the checks.
        ASSERT_TRUE(spinUntil([&] { return app->toast() != QLatin1String("before") || fetchedUrls.size() == 3; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(app->toast(), *c.toast ? QString::fromUtf8(c.toast) : QStringLiteral("before"));
        EXPECT_EQ(suggestedNames, (QStringList{QStringLiteral("_.._.hidden_a:b.jpg"), QStringLiteral("file")}))
            << "no path separators, no leading dot, \"file\" for no name";
        // The wait above counts to three downloads, so leftovers from this case would end the next
        // one's wait too early.
        fetchedUrls.clear();
    }
}

// No save hook is set here, so the layer asks through saveDialogRequested and waits for
// saveDialogAnswered. This covers the path a real window takes, including the write to disk.
TEST_F(MenuActionsTest, TheWindowsSaveDialogAsksForOneFileAtATimeAndWritesTheChosenOne)
{
    QTemporaryDir out;
    model::Message m = message(QStringLiteral("m1"), 1, QString());
    m.media = {photoAt(QStringLiteral("/u/1.jpg"), QStringLiteral("first.jpg")),
        photoAt(QStringLiteral("/u/2.jpg"), QStringLiteral("second.jpg"))};
    showMessage(m);
    fetchFrom({{QStringLiteral("/u/1.jpg"), QByteArray("one")}, {QStringLiteral("/u/2.jpg"), QByteArray("two")}});
    QSignalSpy asked(&layer, &chat::ContextMenuLayer::saveDialogRequested);
    layer.trigger(QStringLiteral("saveAs"));
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0][2].toUrl().fileName(), QStringLiteral("first.jpg"));
    // Gives a second request the chance to appear, so that the count of one below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 1) << "the second file waits for the first dialog";

    layer.saveDialogAnswered(QUrl::fromLocalFile(out.filePath(QStringLiteral("chosen.jpg"))));
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked[1][2].toUrl().fileName(), QStringLiteral("second.jpg"));
    // The first file must already be on disk when the second dialog is requested, so it can be
    // read without another wait.
    QFile written(out.filePath(QStringLiteral("chosen.jpg")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("one"));

    // An empty URL stands for a cancelled dialog. One saved and one cancelled file still give the
    // plain success toast.
    layer.saveDialogAnswered(QUrl()); // cancelled
    ASSERT_TRUE(spinUntil([&] { return app->toast() == QStringLiteral("Сохранено"); }, 2000))
        << app->toast().toStdString() << " " << asked.size();
    // Both requests have been answered by now, so this late answer has no file to belong to and
    // must be dropped.
    layer.saveDialogAnswered(QUrl::fromLocalFile(out.filePath(QStringLiteral("late.jpg"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("late.jpg"))))
        << "an answer nobody asked for writes nothing";
}

TEST_F(MenuActionsTest, CopyingAPictureTakesTheFirstImageAndSaysWhetherItWorked)
{
    struct Case
    {
        const char *name;
        bool downloads;
        bool clipboardTakes;
        const char *toast;
    };
    const Case cases[] = {
        {"copied", true, true, "Изображение скопировано"},
        {"download failed", false, true, "Не удалось скопировать"},
        {"clipboard refused", true, false, "Не удалось скопировать"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model::Message m = message(QStringLiteral("m1"), 1, QString());
        // The clip stands first and keeps isImage true from photoAt; only its kind says video.
        // Choosing by the flag alone would fetch the clip instead of pic.png.
        model::MediaFile video = photoAt(QStringLiteral("/u/clip.mp4"), QStringLiteral("clip.mp4"));
        video.kind = QStringLiteral("video");
        m.media = {video, photoAt(QStringLiteral("/u/pic.png")), photoAt(QStringLiteral("/u/other.png"))};
        showMessage(m);
        fetchedUrls.clear();
        // An empty table makes the download fail. The clipboard hook is then not reached, which is
        // why copied is expected to stay empty in that case.
        fetchFrom(c.downloads ? QHash<QString, QByteArray>{{QStringLiteral("/u/pic.png"), QByteArray("png")}}
                              : QHash<QString, QByteArray>{});
        QByteArray copied;
        // The bytes are noted even when the clipboard refuses them, so the third case shows the
        // picture was fetched and offered before the failure toast.
        layer.files()->setCopyImage([&](const QByteArray &bytes) {
            copied = bytes;
            return c.clipboardTakes;
        });
        // Two cases in a row expect the same failure text, so the toast is reset to make the wait
        // below see a fresh one.
        app->showToast(QStringLiteral("before"));
        ASSERT_TRUE(rowKeys().contains(QStringLiteral("copyImage")));
        layer.trigger(QStringLiteral("copyImage"));
        ASSERT_TRUE(spinUntil([&] { return app->toast() != QLatin1String("before"); }));
        EXPECT_EQ(app->toast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(fetchedUrls, QStringList{QStringLiteral("/u/pic.png")}) << "the first picture, not the video";
        EXPECT_EQ(copied, c.downloads ? QByteArray("png") : QByteArray());
    }
}

// Bytes already held in memory win. Otherwise the signed address must be https on the service's
// own host, with no other port and no user name, or nothing is downloaded.
TEST(MessageFileBytes, ComeFromMemoryOrAFreshAddressOfTheServiceHostOnly)
{
    ScriptedAddresses media;
    // The first address is acceptable. The others each break one condition in turn: host, scheme,
    // port and user name.
    media.signedAs = {
        {QStringLiteral("/u/ok.jpg"), QStringLiteral("https://media.svc.test/u/ok.jpg?sig=1")},
        {QStringLiteral("/u/elsewhere.jpg"), QStringLiteral("https://evil.test/u/x.jpg")},
        {QStringLiteral("/u/plain.jpg"), QStringLiteral("http://media.svc.test/u/plain.jpg")},
        {QStringLiteral("/u/port.jpg"), QStringLiteral("https://media.svc.test:8443/u/port.jpg")},
        {QStringLiteral("/u/user.jpg"), QStringLiteral("https://me@media.svc.test/u/user.jpg")},
    };
    // Waits for the coroutine before returning, which keeps the locals it writes through alive for
    // as long as it needs them.
    const auto bytesOf = [&](model::MediaFile f) {
        std::optional<QByteArray> out;
        bool done = false;
        auto task = collect(&media, std::move(f), &out, &done);
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return out;
    };
    EXPECT_EQ(bytesOf(photoAt(QStringLiteral("/u/ok.jpg"))),
        std::optional<QByteArray>("bytes of https://media.svc.test/u/ok.jpg?sig=1"));
    // The last path has no entry in the table and so gets an empty address, which must be refused
    // like the wrong ones.
    for (const char *url : {"/u/elsewhere.jpg", "/u/plain.jpg", "/u/port.jpg", "/u/user.jpg", "/u/unsigned.jpg"})
        EXPECT_EQ(bytesOf(photoAt(QString::fromLatin1(url))), std::nullopt) << url;
    // This address was refused just above, so getting bytes now proves that memory is consulted
    // before the address.
    model::MediaFile held = photoAt(QStringLiteral("/u/elsewhere.jpg"));
    held.bytes = QByteArray("held");
    EXPECT_EQ(bytesOf(held), std::optional<QByteArray>("held"));
    model::MediaFile noUrl = photoAt(QString());
    // photoAt stores an empty string, which still counts as a present url; the reset makes it
    // truly absent.
    noUrl.url.reset();
    EXPECT_EQ(bytesOf(noUrl), std::nullopt);
    // The record covers every call in this test. A single entry shows that bad addresses were
    // turned down before the download, not after it.
    EXPECT_EQ(media.fetched, QStringList{QStringLiteral("https://media.svc.test/u/ok.jpg?sig=1")})
        << "nothing else was downloaded";
}

TEST_F(MenuActionsTest, TheTagPaletteReplacesTheRowsAndTagsOnlySentMessages)
{
    model::Message pending = message(QStringLiteral("m1"), 1);
    // A message without an id has not been sent yet, so there is nothing to attach a tag to.
    // Picking one must only show the hint and leave the palette open.
    pending.id.reset();
    showMessage(pending);
    EXPECT_EQ(layer.tagPalette().size(), 8);
    EXPECT_EQ(layer.tagPalette().last(), QStringLiteral("❤️"));
    layer.trigger(QStringLiteral("addTag"));
    EXPECT_TRUE(layer.showTags());
    EXPECT_TRUE(layer.open());
    layer.pickTag(QStringLiteral("🔥"));
    EXPECT_EQ(app->toast(), QStringLiteral("Тег станет доступен после отправки"));
    EXPECT_TRUE(layer.open()) << "the palette stays";

    // The same steps with a message that has an id: the tag is stored under m2 and the menu
    // closes.
    showMessage(message(QStringLiteral("m2"), 2));
    layer.trigger(QStringLiteral("addTag"));
    layer.pickTag(QStringLiteral("🔥"));
    EXPECT_FALSE(layer.open());
    EXPECT_EQ(app->tags()->tagsFor(QStringLiteral("m2")), QStringList{QStringLiteral("🔥")});
    app->overlays()->openMessageCtx(0, 60, 60, false);
    EXPECT_FALSE(layer.showTags()) << "a new opening starts on the rows";
}

// Walks the folder page from empty through adding, removing and leaving for the settings. Toggling
// keeps the page open so that several folders can be changed in one visit; only manageFolders
// closes the menu.
TEST_F(MenuActionsTest, TheFolderPageAddsAndRemovesTheChatWithToastsAndStaysOpen)
{
    app->overlays()->openChatCtx(QStringLiteral("a"), 10, 20);
    layer.trigger(QStringLiteral("folders"));
    EXPECT_TRUE(layer.showFolders());
    EXPECT_TRUE(layer.folderRows().isEmpty()) << "no user folders: the page shows its hint";

    const model::Folder work = app->folders()->createFolder(QStringLiteral("Работа"), QStringLiteral("#FF0000"));
    app->folders()->createFolder(QStringLiteral("Друзья"));
    ASSERT_EQ(layer.folderRows().size(), 2);
    const QVariantMap first = layer.folderRows().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Работа"));
    EXPECT_FALSE(first.value(QStringLiteral("inFolder")).toBool());
    // The tint is the folder's own colour at 16% opacity: #FF0000 becomes red 1, green 0, blue 0
    // with alpha 0.16.
    EXPECT_EQ(first.value(QStringLiteral("tint")).value<QColor>(), QColor::fromRgbF(1, 0, 0, 0.16f));

    layer.toggleFolder(work.id);
    EXPECT_EQ(app->toast(), QStringLiteral("Добавлено в «Работа»"));
    EXPECT_TRUE(app->folders()->folderContainsChat(work.id, QStringLiteral("a")));
    EXPECT_TRUE(layer.folderRows().first().toMap().value(QStringLiteral("inFolder")).toBool());
    EXPECT_TRUE(layer.open() && layer.showFolders());
    // Going back to the rows shows that the folder entry's label reflects membership: the chat is
    // in a folder by now, so it speaks of changing folders.
    layer.setShowFolders(false);
    EXPECT_TRUE(rowKeys().contains(QStringLiteral("folders")));
    EXPECT_EQ(
        layer.rows().at(rowKeys().indexOf(QStringLiteral("folders"))).toMap().value(QStringLiteral("label")).toString(),
        QStringLiteral("Изменить папки"));

    layer.setShowFolders(true);
    layer.toggleFolder(work.id);
    EXPECT_EQ(app->toast(), QStringLiteral("Убрано из «Работа»"));
    EXPECT_FALSE(app->folders()->folderContainsChat(work.id, QStringLiteral("a")));

    // Managing folders is only requested through a signal, once, and the layer closes its own
    // menu.
    QSignalSpy settings(app->folders(), &state::FolderState::folderSettingsRequested);
    layer.manageFolders();
    EXPECT_FALSE(layer.open());
    EXPECT_EQ(settings.size(), 1);
    app->overlays()->openChatCtx(QStringLiteral("b"), 10, 20);
    EXPECT_FALSE(layer.showFolders()) << "another chat starts on the actions";
}

// The menus on a real window: clicks reach the folder page and the tag palette, and no view warns.
class MenuPagesViewTest : public MenuActionsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> overlay;

    // The warning collector, the application state and the reduced motion setting are put on the
    // engine before the component is created, so its first bindings already see them. A failed
    // assertion leaves only this method, not the calling test.
    void load()
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        widgets::ViewEnv::of(&engine)->setReduceMotion(true);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/ContextMenuOverlay.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        overlay.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(overlay);
        window.resize(800, 600);
        // This sets the visual parent only. The unique_ptr still owns the item and has to release
        // it.
        overlay->setParentItem(window.contentItem());
        overlay->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The overlay goes first, so warnings raised while it is destroyed are counted too, and it
        // is gone before the base fixture is torn down. A test that never called load has no
        // collector, hence the null check.
        overlay.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        MenuActionsTest::TearDown();
    }
    // Searches again on each poll, because a page change can replace items. Returns null if
    // nothing visible turns up within the time limit, which click reports as a failure.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = nullptr;
        spinUntil(
            [&] {
                item = findItem(window.contentItem(), name);
                return item && item->isVisible();
            },
            3000);
        return item && item->isVisible() ? item : nullptr;
    }
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::qWait(250); // the menu grows out of the pointer first
        // The centre is mapped to scene coordinates, which are the window's own, so the event
        // takes the normal route through whatever lies on top.
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
        QCoreApplication::processEvents();
    }
};

TEST_F(MenuPagesViewTest, TheFolderRowOpensThePageWhoseRowsToggleTheChatAndTheTagRowOpensThePalette)
{
    const model::Folder work = app->folders()->createFolder(QStringLiteral("Работа"));
    load();
    app->overlays()->openChatCtx(QStringLiteral("a"), 100, 100);
    click(shown(QStringLiteral("ctx_folders")));
    ASSERT_TRUE(shown(QStringLiteral("folderPickerPage")));
    // Looks once and directly, because shown would spend its whole time limit waiting for a row
    // that should be absent.
    EXPECT_FALSE(findItem(window.contentItem(), QStringLiteral("ctx_pin"))) << "the page replaces the rows";
    click(shown(QStringLiteral("folderPick_") + work.id));
    EXPECT_EQ(app->toast(), QStringLiteral("Добавлено в «Работа»"));
    EXPECT_TRUE(app->folders()->folderContainsChat(work.id, QStringLiteral("a")));
    EXPECT_TRUE(shown(QStringLiteral("folderPickerPage"))) << "the page stays";
    click(shown(QStringLiteral("folderPageBack")));
    ASSERT_TRUE(shown(QStringLiteral("ctx_folders")));
    app->overlays()->closeCtx();

    model::Message pending = message(QStringLiteral("m1"), 1);
    pending.id.reset();
    // The list is built by hand because showMessage opens the menu at once, while here the saved
    // chat id has to be set before the opening.
    state::MessageList list;
    list.push_back(std::make_shared<model::Message>(pending));
    app->history()->setList(QStringLiteral("a"), list);
    app->history()->showActive();
    app->chatStore()->setSavedChatId(QStringLiteral("a")); // the palette is the saved messages' own
    app->overlays()->openMessageCtx(0, 120, 120, false);
    click(shown(QStringLiteral("ctx_addTag")));
    ASSERT_TRUE(shown(QStringLiteral("tagPalette")));
    click(shown(QStringLiteral("tag_🔥")));
    EXPECT_EQ(app->toast(), QStringLiteral("Тег станет доступен после отправки"));
}
