// The custom emoji dialog: what the choice resolves to (a file over a glyph, names in any case), the checks
// at create (a JPEG stored as PNG, a .tgs unpacked, an undecodable picture refused), drops, and deleting the
// emoji that is the status, on a real window over the application state.
#include "features/common/StickerViewFixture.h"

#include "features/stickers/CustomEmojiForm.h"
#include "services/stickers/StickerRaster.h"

#include <zlib.h>

using stickers::CustomEmojiForm;

namespace {

// Drives a CustomEmojiForm through picks, drops and glyphs, and in the last test through the QML
// window, then reads the result back from the shared sticker state. Creation finishes
// asynchronously: the dialog's open flag turning false marks success, and only then is the front
// of the emoji list the new entry. That flag is shared by the forms, so a second create within a
// test needs openEmojiCreate first. A refusal shows as a toast with the dialog still open.
QByteArray gzip(const QByteArray &plain)
{
    // Zeroing leaves the allocator hooks null, which makes zlib use its own; they are read by
    // deflateInit2, so this comes first.
    z_stream z{};
    // 15 is the largest window (32 KB); adding 16 makes zlib write a gzip header and trailer
    // instead of its own wrapper.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings above, so it follows the init. With that much room the
    // single Z_FINISH call below can complete.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the zero padding, which would otherwise trail the gzip data.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

class CustomEmojiTest : public StickerViewTest
{
protected:
    CustomEmojiForm form;
    void SetUp() override
    {
        StickerViewTest::SetUp();
        form.setApp(app.get());
        stickers()->openEmojiCreate();
    }
    // Creates and waits for the dialog to close; the newest emoji.
    std::optional<model::CustomEmoji> createAndWait()
    {
        form.create();
        // A timeout gives nullopt, so the caller's assertion fails instead of an older emoji being
        // taken for the new one.
        if (!QTest::qWaitFor([&] { return !stickers()->emojiCreateOpen(); }, 5000))
            return std::nullopt;
        return stickers()->customEmojis().front();
    }
};

TEST_F(CustomEmojiTest, ChoiceResolvesFileOverGlyph)
{
    EXPECT_FALSE(form.canCreate());
    form.setGlyph(QStringLiteral("   "));
    EXPECT_FALSE(form.canCreate()) << "blanks alone";
    // The glyph set here stays for the rest of the test, so every later pick competes with it.
    form.setGlyph(QStringLiteral(" 🦄 "));
    EXPECT_TRUE(form.canCreate());
    EXPECT_EQ(form.preview().value(QStringLiteral("format")).toString(), QStringLiteral("emoji"));
    EXPECT_EQ(form.preview().value(QStringLiteral("data")).toString(), QStringLiteral("🦄"));

    struct Case
    {
        const char *name;
        const char *format;
    };
    for (const Case c :
        {Case{"A.SVG", "svg"}, Case{"Anim.TGS", "lottie"}, Case{"x.json", "lottie"}, Case{"p.heic", "image"}}) {
        // p.heic is written with Lottie text and still has to preview as "image": the format comes
        // from the name, not the bytes.
        form.pick({write(QString::fromLatin1(c.name), c.format == std::string("svg") ? svg() : lottie())});
        EXPECT_EQ(form.preview().value(QStringLiteral("format")).toString(), QString::fromLatin1(c.format)) << c.name;
    }

    // A picked file without bytes resolves to nothing, the glyph is not used either.
    form.pick({write(QStringLiteral("empty.png"), {})});
    // canCreate can be true while the preview is empty, so create has to refuse by itself. The
    // toast is read without waiting, so this refusal must come synchronously.
    EXPECT_TRUE(form.canCreate());
    EXPECT_TRUE(form.preview().isEmpty());
    form.create();
    EXPECT_EQ(app->toast(), QStringLiteral("Выберите картинку или введите эмодзи"));
    EXPECT_TRUE(stickers()->emojiCreateOpen());
}

TEST_F(CustomEmojiTest, CreateStoresCheckedContent)
{
    form.pick({write(QStringLiteral("photo.jpg"), picture("JPEG"))});
    form.setName(QStringLiteral("  party "));
    auto made = createAndWait();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->format, QStringLiteral("image"));
    // Picture data is held as base64 text and has to be decoded before its signature can be
    // checked.
    EXPECT_TRUE(services::isPngBytes(QByteArray::fromBase64(made->data.toLatin1()))) << "a JPEG is kept as PNG";
    EXPECT_EQ(made->name, QStringLiteral("party"));

    stickers()->openEmojiCreate();
    // A separate form starts without the picture and name given to the first one.
    CustomEmojiForm gif;
    gif.setApp(app.get());
    // Qt writes no GIF: the smallest one by hand.
    const QByteArray gifBytes = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000"
                                                    "010001000002024401003b");
    gif.pick({write(QStringLiteral("a.gif"), gifBytes)});
    gif.create();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers()->emojiCreateOpen(); }, 5000));
    // Compared byte for byte: unlike the JPEG above, a GIF passes through unconverted.
    EXPECT_EQ(QByteArray::fromBase64(stickers()->customEmojis().front().data.toLatin1()), gifBytes);

    // A .tgs is gzip: stored as the Lottie text inside.
    stickers()->openEmojiCreate();
    CustomEmojiForm tgs;
    tgs.setApp(app.get());
    tgs.pick({write(QStringLiteral("a.tgs"), gzip(lottie()))});
    tgs.create();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers()->emojiCreateOpen(); }, 5000));
    EXPECT_EQ(stickers()->customEmojis().front().format, QStringLiteral("lottie"));
    // A leading brace proves both steps: gzip bytes start 1f 8b, and their base64 would start with
    // "H4s".
    EXPECT_TRUE(stickers()->customEmojis().front().data.startsWith(QLatin1Char('{')));
}

TEST_F(CustomEmojiTest, UndecodablePictureIsRefusedAndKept)
{
    const size_t before = stickers()->customEmojis().size();
    form.pick({write(QStringLiteral("bad.png"), "this is not a picture")});
    form.create();
    // Waits, since this refusal arrives only after the bytes have been tried, unlike the one for
    // an empty file.
    ASSERT_TRUE(waitToast(QStringLiteral("Этот формат здесь не открывается. Сохраните как PNG или JPG")));
    EXPECT_TRUE(stickers()->emojiCreateOpen());
    EXPECT_TRUE(form.hasFile());
    EXPECT_EQ(stickers()->customEmojis().size(), before);
}

TEST_F(CustomEmojiTest, DropsTakeTheFirstAcceptedName)
{
    // The heic file holds real PNG bytes, yet a drop turns it down by name, although pick takes
    // that name.
    form.drop({write(QStringLiteral("p.heic"), picture("PNG")), write(QStringLiteral("n.txt"), "x")});
    EXPECT_EQ(app->toast(), QStringLiteral("Перетащите картинку, SVG или Lottie"));
    EXPECT_FALSE(form.hasFile());
    // The folder is passed over, the upper-case suffix counts, and one.SVG wins over two.png by
    // order alone.
    form.drop({QUrl::fromLocalFile(dir.path()), write(QStringLiteral("one.SVG"), svg()),
        write(QStringLiteral("two.png"), picture("PNG"))});
    EXPECT_EQ(form.preview().value(QStringLiteral("format")).toString(), QStringLiteral("svg"));
}

TEST_F(CustomEmojiTest, WindowTypesAGlyphAndDeletesTheStatusEmoji)
{
    const auto old = stickers()->createCustomEmoji(QStringLiteral("emoji"), QStringLiteral("🐙"), QString());
    // The status refers to a custom emoji by "custom:" plus its id, which is how deleting that id
    // can clear it.
    stickers()->setEmojiStatus(QStringLiteral("custom:") + old.id);
    show(QStringLiteral("CustomEmojiCreate.qml"));
    EXPECT_FALSE(find(QStringLiteral("emojiCreate"))->isEnabled());

    // The button is looked up inside this emoji's own item, so the click cannot land on another
    // one's.
    click(find(find(QStringLiteral("existingEmoji_") + old.id), QStringLiteral("deleteEmoji")));
    EXPECT_TRUE(stickers()->emojiStatus().isEmpty()) << "deleting the status emoji clears the status";
    EXPECT_TRUE(find(QStringLiteral("noCustomEmoji"))->isVisible());

    // Focus goes to the field before typing so that the keys reach it.
    find(QStringLiteral("glyphField"))->forceActiveFocus();
    type(QStringLiteral("🎉"));
    settle();
    EXPECT_TRUE(find(QStringLiteral("emojiPreview"))->isVisible());
    click(find(QStringLiteral("emojiCreate")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers()->emojiCreateOpen(); }, 5000));
    EXPECT_EQ(stickers()->customEmojis().front().data, QStringLiteral("🎉"));
}
