// Stickers, packs, custom emoji and the emoji status in the application state: the merge of the server's
// copy, single-flight synchronisation, hosting that puts results back by id, files to stickers, sends and
// their wire form, the posting check, saving another user's sticker and the settings text.
#include "AppStateFixture.h"

#include "state/stickers/StickerBot.h"
#include "state/stickers/StickerPorts.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"
#include "storage/PrefsStore.h"
#include "support/Wait.h"
#include "util/JsonText.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// Stands in for the chat service: a call records its arguments, then answers from memory. The
// recording comes before any wait on a gate, so a test can see that a request is in flight while
// its answer is still held back.
class FakeStickerBackend : public state::StickerBackend
{
public:
    bool holdUploads = false;
    // The gate is awaited as a signal, and an opening is not remembered. A wait that begins after
    // one opening needs another, which is why some tests open the gate several times.
    SendGate uploadGate;
    bool failSends = false;
    bool holdSends = false;
    SendGate sendGate;
    QString serverSettings;
    QStringList uploads; // "ext size"
    QStringList pushes; // settings texts, in order
    QStringList sent; // sticker texts
    // The id is formed before the increment and the sequence number after it, so the first sent
    // message is "st-msg-1" with seq 502. A test that forges the stream copy of a send relies on
    // exactly these two values.
    int nextId = 1;

    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) override
    {
        uploads << QStringLiteral("%1 %2").arg(ext).arg(bytes.size());
        // Taken before the wait, so an upload keeps its own number even if others are recorded
        // while it is held. The first PNG becomes "/media/up1.png", whatever the order of the
        // answers.
        const int n = uploads.size();
        if (holdUploads)
            co_await qCoro(&uploadGate, &SendGate::opened);
        co_return services::Result<QString>::success(QStringLiteral("/media/up%1.%2").arg(n).arg(ext));
    }
    QCoro::Task<services::Result<QString>> getSettings() override
    {
        co_return services::Result<QString>::success(serverSettings);
    }
    QCoro::Task<services::VoidResult> pushSettings(QString settingsJson) override
    {
        pushes << settingsJson;
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::Result<model::Message>> sendSticker(
        QString, QString sticker, std::optional<model::ReplyQuote>, QString) override
    {
        sent << sticker;
        if (holdSends)
            co_await qCoro(&sendGate, &SendGate::opened);
        // Checked after the gate, so a send can be held first and refused later; the refused
        // sticker is still listed in sent.
        if (failSends)
            co_return services::Result<model::Message>::failure(services::Status::Refused, "no", 9);
        model::Message m;
        m.id = QStringLiteral("st-msg-%1").arg(nextId++);
        m.seq = 500 + nextId;
        m.sticker = sticker;
        co_return services::Result<model::Message>::success(m);
    }
    QCoro::Task<services::VoidResult> suggestPost(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::Result<QList<model::SuggestionPost>>> listSuggestions(QString) override
    {
        co_return services::Result<QList<model::SuggestionPost>>::success({});
    }
    QCoro::Task<services::VoidResult> approveSuggestion(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::VoidResult> rejectSuggestion(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QString serviceBase() const override { return QStringLiteral("https://chat.example"); }
};

// Builds a sticker with just the fields these tests care about; without a pack argument it names
// no pack.
model::CustomSticker sticker(const QString &id, const QString &format, const QString &data, const QString &pack = {})
{
    model::CustomSticker s;
    s.id = id;
    s.format = format;
    s.data = data;
    s.pack = pack;
    return s;
}

// Encodes a real 4x4 picture, because files offered as pictures have to decode: a ".png" name over
// arbitrary text is refused when a pack is made from files.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Packs data in the gzip container that .tgs files use. Adding 16 to the window bits makes zlib
// write a gzip header and trailer instead of its own zlib ones.
QByteArray gzip(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // The bound is asked for after deflateInit2 because it depends on the stream's parameters.
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream,
    // so no loop is needed.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer from the worst-case bound to the bytes really written. The total is read
    // before deflateEnd releases the stream.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

model::MediaFile file(const QString &name, const QByteArray &bytes)
{
    model::MediaFile f;
    f.name = name;
    f.bytes = bytes;
    return f;
}

// Lists ids in their order but leaves out the built-in stickers, known by their "tlk_" prefix, so
// that expectations name just what a test added.
QStringList ids(const auto &list)
{
    QStringList out;
    for (const auto &item : list) {
        if (!item.id.startsWith(QLatin1String("tlk_")))
            out << item.id;
    }
    return out;
}

// Runs the event loop several times, because a resumed coroutine may queue further events that a
// single pass would leave behind. It does not wait for time to pass: work held at a gate stays
// held.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class StickerStateTest : public AppStateTest
{
protected:
    // Declared before the store so that it is destroyed after it; the store's file lies inside
    // this directory.
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> store;
    FakeStickerBackend stickerBackend;
    // Borrowed from the application state, which is built in SetUp; the fixture does not own it.
    state::StickerState *stickers = nullptr;

    // The order matters: the store has to be in place before make() builds the application, and
    // the fake backend before the account is chosen, so that work started by the account already
    // reaches the fake. Pushes from this phase are then dropped, so tests count their own from
    // zero.
    void SetUp() override
    {
        store = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefsStore = store.get();
        make();
        stickers = app->stickers();
        stickers->setBackend(&stickerBackend);
        app->useAccount(QStringLiteral("u1"));
        settle();
        stickerBackend.pushes.clear();
    }
    void TearDown() override
    {
        // Releases coroutines still waiting at a gate and lets them finish while the backend and
        // the application exist; the base class takes its part down only afterwards.
        stickerBackend.uploadGate.open();
        stickerBackend.sendGate.open();
        settle();
        AppStateTest::TearDown();
    }
    static model::Json json(const QString &text)
    {
        // Kept in a named variable because the string view passed to the parser points into it.
        // Text that does not parse yields a default Json value.
        const QByteArray utf8 = text.toUtf8();
        return util::parseJsonText(std::string_view(utf8.constData(), size_t(utf8.size()))).value_or(model::Json());
    }
};

// Covers the three fates of a local sticker in a merge. "shared" exists on both sides and takes
// the server's content. "local_inline" still carries its bytes inline, so the server cannot know
// it yet and it stays. "local_hosted" has a server address but is missing from the server's list,
// which means it was deleted elsewhere, so it goes.
TEST_F(StickerStateTest, ServerCopyWinsKeepsUnpublishedDropsGoneHostedAndGivesOrphansPacks)
{
    account.in = false; // nothing is hosted meanwhile
    stickers->addCustomSticker(sticker("local_inline", "image", "iVBORw0KGgo=", "p1"));
    stickers->addCustomSticker(sticker("local_hosted", "image", "/media/old.png", "p1"));
    stickers->addCustomSticker(sticker("shared", "svg", "<svg>local</svg>", "p1"));
    settle();
    // The catalogue lists pack "p2" twice and has a sticker that names the unlisted pack "lost",
    // to exercise duplicates and orphans in one merge.
    const model::Json server = json(QStringLiteral(R"({"v":1,
        "packs":[{"id":"p2","name":"Server"},{"id":"p2","name":"Second copy"}],
        "items":[{"id":"shared","format":"svg","data":"<svg>server</svg>","pack":"p2"},
                 {"id":"s_orphan","format":"image","data":"/media/o.png","pack":"lost"}]})"));
    stickers->applyStickerCatalog(server);

    // The server's items come first in the server's order, and the surviving local sticker follows
    // them.
    EXPECT_EQ(ids(stickers->customStickers()), QStringList({"shared", "s_orphan", "local_inline"}));
    EXPECT_EQ(stickers->stickerById(QStringLiteral("shared"))->data, QStringLiteral("<svg>server</svg>"));
    EXPECT_TRUE(stickers->customStickers().front().id.startsWith(QLatin1String("tlk_"))) << "built-ins stay first";
    QStringList packs;
    for (const auto &p : stickers->stickerPacks())
        packs << p.id + QLatin1Char('=') + p.name;
    // Both packs that had to be made are named by their own id: "lost" for the server's orphan,
    // "p1" for the local sticker that survived. The built-in pack's name is read back from the
    // state, so the test does not depend on its wording.
    EXPECT_EQ(packs, QStringList({"talvik=" + stickers->packById("talvik")->name, "p2=Server", "lost=lost", "p1=p1"}))
        << "the first copy of a pack wins; packs named by stickers but missing are made";

    // A value that is not an object changes nothing.
    const auto before = stickers->customStickers();
    stickers->applyStickerCatalog(json(QStringLiteral("[1,2]")));
    EXPECT_EQ(stickers->customStickers(), before);
}

// The merge asks whether an emoji could already have reached the server. A glyph needs no upload,
// so its absence there counts as a deletion; an inline raster has to be hosted first, so its
// absence proves nothing.
TEST_F(StickerStateTest, EmojiMergeKeepsOnlyLocalEmojiThatCannotTravelYet)
{
    stickerBackend.holdUploads = true; // the emoji sync started by the creation waits
    stickers->createCustomEmoji(QStringLiteral("image"), QStringLiteral("iVBORw0KGgo="), QStringLiteral("inline"));
    // A new emoji is put at the front of the list, so its generated id can be read there directly
    // after creation.
    const QString inlineId = stickers->customEmojis().front().id;
    stickers->createCustomEmoji(QStringLiteral("emoji"), QStringLiteral("🙂"), QStringLiteral("glyph"));
    stickers->applyEmojiCatalog(json(QStringLiteral(R"([{"id":"srv","format":"image","data":"/media/e.png"}])")));
    EXPECT_EQ(ids(stickers->customEmojis()), QStringList({"srv", inlineId}))
        << "a published glyph missing on the server goes, the inline raster stays";
}

// Follows one run held in its upload. Renaming the pack and moving the sticker both ask for a
// synchronisation meanwhile, and both requests merge into a single run that starts when the held
// one ends. Without that second run the changes made during the upload could miss the server.
TEST_F(StickerStateTest, SavesDuringASyncRunCoalesceIntoExactlyOneMoreRun)
{
    stickerBackend.holdUploads = true;
    // Preparing the account may have started runs already, so the test compares with this baseline
    // instead of with zero.
    const int runs = stickers->syncRuns();
    stickers->addCustomSticker(sticker("a", "image", QString::fromLatin1(pngBytes().toBase64())));
    settle();
    ASSERT_TRUE(stickers->syncRunning());
    stickers->renameStickerPack(QStringLiteral("talvik"), QStringLiteral("Renamed"));
    stickers->moveStickerToPack(QStringLiteral("a"), QStringLiteral("talvik"));
    settle();
    EXPECT_EQ(stickers->syncRuns(), runs + 1) << "asked twice during the run, started once";
    stickerBackend.uploadGate.open();
    settle();
    EXPECT_EQ(stickers->syncRuns(), runs + 2);
    EXPECT_FALSE(stickers->syncRunning());
    EXPECT_EQ(stickerBackend.uploads.size(), 1) << "the second run finds the sticker hosted";
    // Two runs give two pushes, the second after the hosted address was stored.
    ASSERT_EQ(stickerBackend.pushes.size(), 2);
    const model::Json last = json(stickerBackend.pushes.last());
    // Item 0 is the test's own sticker although built-ins come first in the local list, so
    // built-ins are not among the pushed items.
    EXPECT_EQ(last["stickers"]["items"][0]["data"], "/media/up1.png");
}

// Checks that an upload's result finds its sticker by id. Deleting "first" during its upload moves
// "second" into its place, so a result stored by position would put a PNG address on a Lottie
// sticker. The checks on the endings ".json" and ".png" would reveal such a swap.
TEST_F(StickerStateTest, HostedCopiesGoBackByIdNotByPosition)
{
    const QString b64 = QString::fromLatin1(pngBytes().toBase64());
    stickerBackend.holdUploads = true;
    stickers->addCustomSticker(sticker("first", "image", b64));
    settle(); // the run holds "first"'s upload; later saves coalesce
    stickers->addCustomSticker(sticker("second", "lottie", R"({"layers":[]})"));
    stickers->addCustomSticker(sticker("third", "image", b64));
    settle();
    // While "first" uploads, it is deleted; the run after it hosts the others.
    stickers->removeCustomSticker(QStringLiteral("first"));
    // Opened once for each of the three uploads: one that begins after an opening waits for the
    // next.
    stickerBackend.uploadGate.open();
    settle();
    stickerBackend.uploadGate.open();
    settle();
    stickerBackend.uploadGate.open();
    settle();
    EXPECT_FALSE(stickers->ownsSticker(QStringLiteral("first"))) << "a deleted sticker is not brought back";
    EXPECT_TRUE(stickers->stickerById(QStringLiteral("second"))->data.startsWith(QLatin1String("/media/")));
    EXPECT_TRUE(stickers->stickerById(QStringLiteral("second"))->data.endsWith(QLatin1String(".json")));
    EXPECT_TRUE(stickers->stickerById(QStringLiteral("third"))->data.endsWith(QLatin1String(".png")));
    EXPECT_EQ(ids(stickers->customStickers()), QStringList({"second", "third"}));

    // A sticker whose content changed during its upload keeps the newer content.
    EXPECT_FALSE(stickers->adoptHostedData(QStringLiteral("third"), b64, QStringLiteral("/media/late.png")));
    // An id that is no longer present is refused, so a late upload cannot bring a sticker back.
    // The call above fails for another reason: "third" already holds its hosted address, which no
    // longer equals the base64 text passed as the uploaded content.
    EXPECT_FALSE(stickers->adoptHostedData(QStringLiteral("gone"), b64, QStringLiteral("/media/late.png")));
}

// The same rule for emoji: the first is removed while its upload is held, and the address that
// arrives for it must neither restore it nor land on the second.
TEST_F(StickerStateTest, CustomEmojiHostingAlsoGoesBackById)
{
    const QString b64 = QString::fromLatin1(pngBytes().toBase64());
    stickerBackend.holdUploads = true;
    stickers->createCustomEmoji(QStringLiteral("image"), b64, QStringLiteral("one"));
    const QString first = stickers->customEmojis().front().id;
    settle();
    stickers->createCustomEmoji(QStringLiteral("image"), b64, QStringLiteral("two"));
    const QString second = stickers->customEmojis().front().id;
    stickers->removeCustomEmoji(first);
    // More openings than there are emoji to host, so the result does not depend on which turn of
    // the loop an upload begins waiting in.
    for (int i = 0; i < 4; ++i) {
        stickerBackend.uploadGate.open();
        settle();
    }
    ASSERT_EQ(stickers->customEmojis().size(), size_t(1));
    EXPECT_EQ(stickers->customEmojis().front().id, second);
    EXPECT_TRUE(stickers->customEmojis().front().data.startsWith(QLatin1String("/media/")));
}

TEST_F(StickerStateTest, FileKindsByNameThenBytes)
{
    const QByteArray png = pngBytes();
    // The length is given explicitly because the data starts with zero bytes, which would end a
    // plain C string at once. The literal is split after the hex escape, since the "f" of "ftyp"
    // is itself a hex digit and would be read as part of the escape.
    const QByteArray heic("\0\0\0\x18"
                          "ftypheic"
                          "xxxx",
        16);
    struct Case
    {
        const char *name;
        const char *mime;
        QByteArray bytes;
        const char *format;
    };
    // The content "x" in the first rows shows that a known extension decides alone, in either
    // letter case. "drawing" has no extension and falls back to its MIME type, "noext" and "photo"
    // to their bytes. In "clip.png.svg" the last extension counts. An empty format means that the
    // file is not accepted.
    const Case cases[] = {
        {"a.PNG", "", "x", "image"},
        {"a.jpeg", "", "x", "image"},
        {"a.webp", "", "x", "image"},
        {"a.heif", "", "x", "image"},
        {"a.bmp", "", "x", "image"},
        {"a.svg", "", "<svg/>", "svg"},
        {"drawing", "image/svg+xml", "<svg/>", "svg"},
        {"anim.tgs", "", "x", "lottie"},
        {"anim.json", "", "{}", "lottie"},
        {"photo", "", heic, "image"}, // a HEIC brand
        {"noext", "", png, "image"}, // a picture the readers know
        {"clip.png.svg", "", "<svg/>", "svg"},
        {"notes.txt", "text/plain", "hello", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(state::stickerFileFormat(QString::fromUtf8(c.name), QString::fromUtf8(c.mime), c.bytes),
            QString::fromLatin1(c.format))
            << c.name;
}

// Of four files the text file is skipped and the other three become stickers in the order given,
// so one bad file does not spoil the pack. The pack's name is trimmed, its first sticker becomes
// the cover and the pack becomes the active one.
TEST_F(StickerStateTest, FilesBecomeStickersOfThePackAndBadOnesAreRefused)
{
    account.in = false; // kept inline here: no sync hosts them
    // Valid SVG that refers to a picture on another host. The sticker is accepted, but the
    // reference must be gone from the stored data, or showing it could fetch from that host.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="https://evil.example/x"/></svg>)";
    const QByteArray tgs = gzip(R"({"v":"5","layers":[]})");
    auto task = stickers->createPackWithStickers(QStringLiteral("  Mine  "),
        {file("a.png", pngBytes()), file("b.svg", svg), file("c.tgs", tgs), file("d.txt", "x")});
    const auto pack = wait(std::move(task));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->name, QStringLiteral("Mine"));
    const auto inPack = stickers->stickersInPack(pack->id);
    ASSERT_EQ(inPack.size(), size_t(3));
    EXPECT_EQ(inPack[0].format, QStringLiteral("image"));
    EXPECT_EQ(inPack[1].format, QStringLiteral("svg"));
    EXPECT_FALSE(inPack[1].data.contains(QLatin1String("evil.example")));
    EXPECT_EQ(inPack[2].format, QStringLiteral("lottie"));
    // The compressed animation is stored unpacked, so its JSON keys can be read in the data.
    EXPECT_TRUE(inPack[2].data.contains(QLatin1String("layers")));
    EXPECT_EQ(stickers->packById(pack->id)->coverStickerId, inPack[0].id);
    EXPECT_EQ(stickers->activePackId(), pack->id);
    EXPECT_EQ(app->toast(), QStringLiteral("Добавлено стикеров: 3"));

    // Nothing usable: no pack is left behind and the user hears what is accepted.
    const QByteArray bomb = gzip(QByteArray(50 * 1024 * 1024, '\0'));
    const size_t packs = stickers->stickerPacks().size();
    // All three names promise an accepted format, so the refusals come from the content: 50 MiB of
    // zero bytes once unpacked, a root element that is not svg, and bytes that are no picture.
    const auto none = wait(stickers->createPackWithStickers(
        QString(), {file("bomb.tgs", bomb), file("e.svg", "<html/>"), file("f.png", "not a png")}));
    EXPECT_FALSE(none);
    // The count is compared as well as the missing result, because a pack could be made before its
    // files are checked and then stay behind empty.
    EXPECT_EQ(stickers->stickerPacks().size(), packs);
    EXPECT_EQ(app->toast(), QStringLiteral("Нужен PNG, JPG, GIF, WEBP, HEIC, SVG или Lottie"));
}

// Four sends show the three wire forms. A custom sticker travels as a serialised object, a
// built-in one as "tlk:" plus its id, and a plain emoji as the text itself. The first send uploads
// the picture and the second finds its address already stored.
TEST_F(StickerStateTest, CustomStickersTravelHostedOnceBuiltInsByReference)
{
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    account.in = false; // no background sync hosts the sticker before its first send
    const QString b64 = QString::fromLatin1(pngBytes().toBase64());
    // Added as a data URL, not bare base64, so the send also has to cope with that prefix.
    stickers->addCustomSticker(sticker("mine", "image", QStringLiteral("data:image/png;base64,") + b64));
    settle();
    ASSERT_TRUE(stickerBackend.uploads.isEmpty());
    state::StickerSends *sends = app->stickerSends();

    sends->sendCustomStickerById(QStringLiteral("mine"));
    settle();
    sends->sendCustomStickerById(QStringLiteral("mine"));
    sends->sendCustomStickerById(QStringLiteral("tlk_salute"));
    sends->sendSticker(QStringLiteral("👍"));
    settle();
    ASSERT_EQ(stickerBackend.sent.size(), 4);
    const auto wire = model::CustomSticker::fromWire(stickerBackend.sent[0]);
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->id, QStringLiteral("mine"));
    EXPECT_TRUE(wire->data.startsWith(QLatin1String("/media/"))) << "raster data travels as its hosted address";
    EXPECT_EQ(stickerBackend.sent[1], stickerBackend.sent[0]) << "the second send reuses the hosted copy";
    EXPECT_EQ(stickerBackend.sent[2], QStringLiteral("tlk:tlk_salute"));
    EXPECT_EQ(stickerBackend.sent[3], QStringLiteral("👍"));
    EXPECT_EQ(stickerBackend.uploads.size(), 1) << "hosted once";
    // The address that was sent is also written back to the collection; this is what spares the
    // second send an upload.
    EXPECT_EQ(stickers->stickerById(QStringLiteral("mine"))->data, wire->data);
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 4);
    // Rows first appear as local echoes. Each has to take the server's id once answered, or a
    // later copy from the stream could not be matched with it.
    for (const auto &m : *app->history()->list(QStringLiteral("c1")))
        EXPECT_TRUE(m->id && m->id->startsWith(QLatin1String("st-msg-"))) << "each echo took its answer's id";
}

// An empty chat's greeting: the built-in salute, sent by reference to the open chat, and nothing without one.
TEST_F(StickerStateTest, TheGreetingStickerGoesByReferenceToTheOpenChatOnly)
{
    state::StickerSends *sends = app->stickerSends();
    const QVariantMap greeting = sends->greetingSticker();
    EXPECT_EQ(greeting.value(QStringLiteral("id")).toString(), QStringLiteral("tlk_salute"));
    EXPECT_EQ(greeting.value(QStringLiteral("format")).toString(), QStringLiteral("lottie"));
    EXPECT_FALSE(greeting.value(QStringLiteral("data")).toString().isEmpty());

    // Tried before any chat is opened: the return value tells the caller that nothing was sent.
    EXPECT_FALSE(sends->sendGreetingSticker()) << "no open chat";
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    EXPECT_TRUE(sends->sendGreetingSticker());
    settle();
    ASSERT_EQ(stickerBackend.sent.size(), 1);
    EXPECT_EQ(stickerBackend.sent[0], QStringLiteral("tlk:tlk_salute"));
    // The greeting is sent by reference, so its Lottie data is not uploaded.
    EXPECT_TRUE(stickerBackend.uploads.isEmpty());
}

// The live stream can deliver a message before the send itself is answered. The echo has no server
// id at that time, so the two rows can be united only when the answer names the id that the stream
// already brought.
TEST_F(StickerStateTest, AStreamCopyBeforeTheAnswerIsShownOnceAndAFailureRemovesTheEcho)
{
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    stickerBackend.holdSends = true;
    app->stickerSends()->sendSticker(QStringLiteral("🔥"));
    settle();
    ASSERT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    // Carries the id and sequence number that the fake gives its first answer, so the held send
    // later resolves to this very message.
    model::Message copy = message(QStringLiteral("st-msg-1"), 502, QString(), QStringLiteral("u1"));
    // Without its text the copy is a pure sticker message, like the one being sent.
    copy.text.reset();
    copy.sticker = QStringLiteral("🔥");
    app->live()->ingestRemote(QStringLiteral("c1"), copy);
    settle();
    stickerBackend.sendGate.open();
    settle();
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1) << "the stream copy stands for the send";

    stickerBackend.holdSends = false;
    stickerBackend.failSends = true;
    app->stickerSends()->sendSticker(QStringLiteral("😎"));
    settle();
    // The row left is the earlier fire sticker. The refused send added an echo and took it away
    // again, and a toast tells the user.
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    EXPECT_EQ(app->toast(), QStringLiteral("Невозможно отправить сообщение"));
}

// The check is a plain function over a chat, an optional cached admin state and the user's id, so
// it needs no application fixture.
TEST(StickerRightsTest, StickersFollowPostingAndTheStickerPermission)
{
    // The permission argument is the user's own permission set, which decides in guild channels;
    // the other cases leave it at zero.
    auto chatOf = [](const char *kind, bool group, qint64 myPerms = 0, const char *guild = "") {
        model::Chat c;
        c.id = QStringLiteral("c");
        c.kind = QString::fromLatin1(kind);
        c.group = group;
        c.myPerms = myPerms;
        c.guildId = QString::fromLatin1(guild);
        return c;
    };
    // Here the permissions are the chat's defaults for members, while the last argument holds the
    // personal rights of an admin.
    auto admin = [](const char *role, qint64 perms, qint64 restricted = 0, qint64 rights = 0) {
        model::ChatAdminState a;
        a.myRole = QString::fromLatin1(role);
        a.defaultPerms = perms;
        a.myRestrictedUntil = restricted;
        a.myRights = rights;
        return a;
    };
    struct Case
    {
        const char *what;
        model::Chat chat;
        std::optional<model::ChatAdminState> state;
        bool stickers;
    };
    // By the row names, 256 is sending in a guild, 1 writing and 4 stickers in a group, and 64
    // posting in a channel. A member with 1 | 4 = 5 may send, with 1 alone may not, and a
    // restriction overrides both bits. The same 5 does not help a channel reader, because channels
    // ask for the admin's posting right. With nothing cached, a group allows and a channel
    // refuses.
    const Case cases[] = {
        {"direct chat", chatOf("", false), std::nullopt, true},
        {"guild channel with send", chatOf("guild_text", true, 256, "g1"), std::nullopt, true},
        {"guild channel without send", chatOf("guild_text", true, 0, "g1"), std::nullopt, false},
        {"group, nothing cached", chatOf("group", true), std::nullopt, true},
        {"channel, nothing cached, not owner", chatOf("channel", true), std::nullopt, false},
        {"group member with write and stickers", chatOf("group", true), admin("member", 1 | 4), true},
        {"group member without the sticker bit", chatOf("group", true), admin("member", 1), false},
        {"restricted member", chatOf("group", true), admin("member", 1 | 4, 99), false},
        {"group admin", chatOf("group", true), admin("admin", 0), true},
        {"channel admin with post right", chatOf("channel", true), admin("admin", 0, 0, 64), true},
        {"channel admin without post right", chatOf("channel", true), admin("admin", 0, 0, 1), false},
        {"channel reader", chatOf("channel", true), admin("member", 1 | 4), false},
        {"owner", chatOf("channel", true), admin("owner", 0), true},
    };
    // A null state pointer stands for "nothing cached" and must not be confused with a cached
    // state whose permissions are all zero.
    for (const auto &c : cases)
        EXPECT_EQ(state::canISendStickers(c.chat, c.state ? &*c.state : nullptr, QStringLiteral("me")), c.stickers)
            << c.what;
}

// A saved sticker keeps the id its sender gave it, which is how a second attempt is recognised as
// a duplicate. Its content is checked before it is kept: a picture at a foreign address and a
// Lottie file without layers are refused.
TEST_F(StickerStateTest, SavingAnotherUsersStickerKeepsItsIdAndChecksItsContent)
{
    model::CustomSticker theirs = sticker("st_99_0", "image", "/media/their.png", "their_pack");
    EXPECT_FALSE(stickers->ownsSticker(theirs.id));
    EXPECT_TRUE(stickers->addStickerToCollection(theirs));
    EXPECT_TRUE(stickers->ownsSticker(QStringLiteral("st_99_0")));
    // The sender's pack is unknown here, so a pack with that id is made to hold the sticker.
    EXPECT_TRUE(stickers->packById(QStringLiteral("their_pack")));
    EXPECT_FALSE(stickers->addStickerToCollection(theirs)) << "owned already";

    EXPECT_FALSE(stickers->addStickerToCollection(sticker("st_x", "image", "https://evil.example/a.png")));
    EXPECT_FALSE(stickers->addStickerToCollection(sticker("st_y", "lottie", "{\"no\":\"layers\"}")));
    EXPECT_FALSE(stickers->ownsSticker(QStringLiteral("st_x")));
    const model::CustomSticker svg = sticker(
        "st_z", "svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="http://evil.example/p"/></svg>)");
    // Unlike the foreign picture above, an SVG is accepted after its outside reference has been
    // removed, since the drawing itself is still usable.
    EXPECT_TRUE(stickers->addStickerToCollection(svg));
    EXPECT_FALSE(stickers->stickerById(QStringLiteral("st_z"))->data.contains(QLatin1String("evil")));
}

// The settings text is shared with other screens, so a push has to start from the stored text and
// replace just its own keys. Sending only the sticker keys would wipe the rest of the user's
// settings.
TEST_F(StickerStateTest, StatusAndEmojiTravelInTheSettingsTextBesideOtherSettings)
{
    // Placed directly in the preferences as if another screen had saved it; the old empty status
    // must be replaced and the "notif" part kept.
    app->accountPrefs().setString(QStringLiteral("settings.blob"), R"({"notif":{"private":true},"emojiStatus":""})");
    stickers->setEmojiStatus(QStringLiteral("😎"));
    settle();
    ASSERT_FALSE(stickerBackend.pushes.isEmpty());
    const model::Json pushed = json(stickerBackend.pushes.last());
    EXPECT_EQ(pushed["notif"]["private"], true) << "settings of other screens travel back unchanged";
    EXPECT_EQ(pushed["emojiStatus"], "😎");
    EXPECT_TRUE(pushed.contains("stickers"));

    // The server's copy applies its status and custom emoji.
    stickerBackend.serverSettings
        = QStringLiteral(R"({"emojiStatus":"custom:ce_1","emojis":[{"id":"ce_1","format":"emoji","data":"🐱"}]})");
    wait(stickers->loadServerSettings());
    // "custom:" followed by an id makes the status refer to a custom emoji, here to the one
    // delivered in the same text.
    EXPECT_EQ(stickers->emojiStatus(), QStringLiteral("custom:ce_1"));
    ASSERT_TRUE(stickers->customEmojiById(QStringLiteral("ce_1")));

    // Removing the emoji in use clears the status.
    stickers->removeCustomEmoji(QStringLiteral("ce_1"));
    // The status still named "custom:ce_1"; left alone it would refer to an emoji that no longer
    // exists.
    EXPECT_TRUE(stickers->emojiStatus().isEmpty());
}

// The panel, the manager and the sticker creator replace one another, while the status picker and
// the emoji creator stack on top of what is open. After the five openings three overlays remain,
// and closing from the top takes the emoji creator, then the picker, then the sticker creator.
TEST_F(StickerStateTest, OverlaysOpenExclusivelyAndCloseFromEscape)
{
    QSignalSpy changed(stickers, &state::StickerState::overlaysChanged);
    stickers->closeEmojiCreate();
    EXPECT_EQ(changed.count(), 0) << "closing a closed overlay says nothing";
    stickers->setStickerPanelOpen(true);
    stickers->openStickerManager();
    EXPECT_FALSE(stickers->stickerPanelOpen());
    stickers->openStickerCreate();
    EXPECT_FALSE(stickers->stickerManagerOpen());
    stickers->openEmojiStatusPicker();
    stickers->openEmojiCreate();
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(stickers->emojiCreateOpen()) << "the emoji creator lies above the picker";
    EXPECT_TRUE(stickers->emojiStatusPickerOpen());
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(stickers->stickerCreateOpen());
}

TEST_F(StickerStateTest, TheStickerBotAnswersInItsChatAndCallsTheStickersTheUsersOwn)
{
    // The flag on the chat marks it as the bot's; the second chat, without it, serves as the
    // counterexample.
    model::Chat bot = chat(QStringLiteral("bot1"), QStringLiteral("b1"));
    bot.bot = true;
    loadChats({bot, chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    // Returns the last n rows of a chat as text, with a marker in place of a sticker. A chat
    // without a list gives an empty result.
    auto lastTexts = [&](const QString &chatId, int n) {
        QStringList out;
        const auto *list = app->history()->list(chatId);
        for (int i = list ? int(list->size()) - n : 0; list && i < int(list->size()); ++i) {
            const auto &m = (*list)[size_t(i)];
            out << (m->customSticker ? QStringLiteral("[sticker]") : m->text.value_or(QString()));
        }
        return out;
    };
    // The composer sends to the open chat, so the chat is opened before the draft is set. Settling
    // afterwards gives the bot's replies time to appear.
    auto sendText = [&](const QString &chatId, const QString &text) {
        open(chatId);
        app->composer()->setDraft(text);
        app->composer()->send();
        settle();
    };
    struct Case
    {
        const char *text;
        QStringList replies; // after the user's own message
    };
    const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="2" height="2"/></svg>)");
    // Greetings are matched without regard to case, and a word that merely begins with "hi" is
    // answered with the help text as well. So is a greeting followed by an empty svg element.
    const Case cases[] = {
        {"ПРИВЕТ", {state::StickerBot::helpText()}},
        {"hi there", {state::StickerBot::helpText()}},
        {"history", {state::StickerBot::helpText()}},
        {"hi <svg></svg>", {state::StickerBot::helpText()}},
    };
    for (const auto &c : cases) {
        sendText(QStringLiteral("bot1"), QString::fromUtf8(c.text));
        EXPECT_EQ(lastTexts(QStringLiteral("bot1"), 1), c.replies) << c.text;
    }
    const size_t before = stickers->customStickers().size();
    sendText(QStringLiteral("bot1"), svg);
    EXPECT_EQ(stickers->customStickers().size(), before + 1);
    // A usable drawing gets three rows in answer: the success text, the sticker itself and a
    // closing text. Asking for the last three leaves out the user's own message.
    const QStringList replies = lastTexts(QStringLiteral("bot1"), 3);
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0], state::StickerBot::successText(1));
    EXPECT_EQ(replies[1], QStringLiteral("[sticker]"));
    EXPECT_TRUE(replies[2].contains(QLatin1String("Zelmor Chat")) || replies[2].contains(QLatin1String("«")));
    // The word looked for means "to everyone". None of the bot's texts may suggest that the
    // stickers are published, as they go to the user's own collection.
    for (const QString &t : {state::StickerBot::helpText(), state::StickerBot::successText(1),
             state::StickerBot::successText(3), replies[2]})
        EXPECT_FALSE(t.contains(QLatin1String("всем"))) << "the stickers are the user's own: " << t.toStdString();

    // Another chat never reaches the bot.
    const int rows = rowCountOf(QStringLiteral("c1"));
    sendText(QStringLiteral("c1"), QStringLiteral("привет"));
    // The greeting that the bot answers in its own chat adds a single row here, the user's
    // message.
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), rows + 1);
}
