// The new sticker pack dialog: the cover and staged files from the picker and from drops, the create rule,
// and the pack it makes, on a real window over the application state.
#include "features/common/StickerViewFixture.h"

#include "features/stickers/StickerCreateForm.h"

using stickers::StickerCreateForm;

// Feeds files to the sticker pack form by drop, cover picker and add, then checks what it holds
// and what creating a pack leaves in the sticker state. Two tests call the fixture's own form,
// which gets the application in SetUp after the base set-up has run. The other two load the dialog
// and take the form from the view's property, so keys and clicks act on the same object. Those two
// open the dialog in the state first, because its open flag tells whether creation went through.
class StickerCreateTest : public StickerViewTest
{
protected:
    StickerCreateForm form;
    void SetUp() override
    {
        StickerViewTest::SetUp();
        form.setApp(app.get());
    }
};

TEST_F(StickerCreateTest, DropsTakeStickerFilesAndTheFirstBecomesTheCover)
{
    form.drop({write(QStringLiteral("a.svg"), svg()), write(QStringLiteral("notes.txt"), "words"),
        write(QStringLiteral("b.PNG"), picture("PNG")), write(QStringLiteral("c.json"), lottie())});
    ASSERT_TRUE(form.hasCover());
    EXPECT_EQ(form.cover().value(QStringLiteral("name")).toString(), QStringLiteral("a.svg"));
    // The cover counts too: a.svg as cover plus b.PNG and c.json make 3. The upper-case extension
    // is accepted.
    EXPECT_EQ(form.count(), 3) << "the text file is left out";
    const QVariantList staged = form.staged();
    // The staged list leaves the cover out, so index 0 is b.PNG and index 1 is c.json.
    EXPECT_EQ(staged.at(0).toMap().value(QStringLiteral("format")).toString(), QStringLiteral("image"));
    EXPECT_EQ(staged.at(1).toMap().value(QStringLiteral("format")).toString(), QStringLiteral("lottie"));

    // With a cover, dropped files are staged; the cover is replaced only through the picker.
    form.drop({write(QStringLiteral("d.svg"), svg())});
    EXPECT_EQ(form.count(), 4);
    form.removeStaged(0);
    EXPECT_EQ(form.count(), 3);
    // The old cover is replaced, not moved to the staged files: e.gif plus c.json and d.svg still
    // make 3.
    form.chooseCover({write(QStringLiteral("e.gif"), picture("GIF")), write(QStringLiteral("f.svg"), svg())});
    EXPECT_EQ(form.cover().value(QStringLiteral("name")).toString(), QStringLiteral("e.gif"));
    EXPECT_EQ(form.count(), 3) << "the picker's other files are ignored";

    // Nothing usable dropped: the toast, the contents kept.
    form.drop({write(QStringLiteral("x.txt"), "words"), QUrl::fromLocalFile(dir.path())});
    EXPECT_EQ(app->toast(), QStringLiteral("Перетащите картинку, GIF, SVG или Lottie"));
    EXPECT_EQ(form.count(), 3);
}

TEST_F(StickerCreateTest, CreateNeedsANameAndACover)
{
    // The name is judged without its outer blanks: three spaces count as no name even with a
    // cover, while " Набор " with a cover passes.
    struct Case
    {
        const char *name;
        bool cover;
        bool enabled;
    };
    for (const Case c :
        {Case{"", false, false}, Case{"   ", true, false}, Case{"Набор", false, false}, Case{" Набор ", true, true}}) {
        // A new form for each case, so a cover chosen in one cannot carry over to the next.
        StickerCreateForm f;
        f.setApp(app.get());
        f.setName(QString::fromUtf8(c.name));
        if (c.cover)
            f.chooseCover({write(QStringLiteral("c.svg"), svg())});
        EXPECT_EQ(f.canCreate(), c.enabled) << c.name << " cover " << c.cover;
    }
    const size_t packs = stickers()->stickerPacks().size();
    form.setName(QStringLiteral("Набор"));
    // Called directly, past any disabled button: create itself must refuse a form that has a name
    // but no cover.
    form.create();
    EXPECT_EQ(stickers()->stickerPacks().size(), packs) << "no cover: nothing made";
}

TEST_F(StickerCreateTest, AnUnusableCoverLeavesTheFirstUsableStickerAsCover)
{
    stickers()->openStickerCreate();
    show(QStringLiteral("StickerCreate.qml"));
    auto *f = view->property("form").value<StickerCreateForm *>();
    ASSERT_TRUE(f);
    // The broken drawing is taken as cover here; its content is judged when the pack is made, so
    // it still counts in the 3 below.
    f->chooseCover({write(QStringLiteral("broken.svg"), "not a drawing")});
    f->addFiles({write(QStringLiteral("good.svg"), svg()), write(QStringLiteral("p.png"), picture("PNG"))});
    EXPECT_FALSE(find(QStringLiteral("createPack"))->isEnabled());
    QQuickItem *field = find(QStringLiteral("packNameField"));
    field->forceActiveFocus();
    type(QStringLiteral("Мой набор"));
    settle();
    EXPECT_TRUE(find(QStringLiteral("createPack"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("stagedCount"))->property("text").toString(), QStringLiteral("3"));

    QTest::keyClick(&window, Qt::Key_Return);
    // The pack is made after the key press returns, so the test waits for the dialog to close
    // before reading the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stickers()->stickerCreateOpen(); }, 5000));
    // The new pack becomes the active one, which is how its id is found.
    const auto pack = stickers()->packById(stickers()->activePackId());
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->name, QStringLiteral("Мой набор"));
    const auto made = stickers()->stickersInPack(pack->id);
    ASSERT_EQ(made.size(), 2u);
    // Of three files two become stickers, and good.svg, the first of them, takes over as cover. An
    // unset cover id turns into an empty string and fails the comparison.
    EXPECT_EQ(pack->coverStickerId.value_or(QString()), made.front().id);
    EXPECT_EQ(made.front().format, QStringLiteral("svg"));
}

TEST_F(StickerCreateTest, NothingUsableKeepsTheDialogOpenWithItsFiles)
{
    stickers()->openStickerCreate();
    show(QStringLiteral("StickerCreate.qml"));
    auto *f = view->property("form").value<StickerCreateForm *>();
    const size_t packs = stickers()->stickerPacks().size();
    f->chooseCover({write(QStringLiteral("broken.svg"), "no drawing here")});
    f->setName(QStringLiteral("Пусто"));
    click(find(QStringLiteral("createPack")));
    // The refusal arrives later as a toast; the pack count means something only after it, once the
    // attempt is over.
    ASSERT_TRUE(waitToast(QStringLiteral("Нужен PNG, JPG, GIF, WEBP, HEIC, SVG или Lottie")));
    EXPECT_TRUE(stickers()->stickerCreateOpen());
    EXPECT_TRUE(f->hasCover());
    EXPECT_EQ(stickers()->stickerPacks().size(), packs) << "the new pack is taken back";
}
