// The pack sheet of a sticker seen in a message: its title and cells, saving a foreign sticker (and its
// pack), and a send from the sheet that the chat refuses, on a real window over the application state.
#include "features/common/StickerViewFixture.h"

#include "features/stickers/StickerPackSheetModel.h"

// Puts a sticker into the state's pack sheet, loads the sheet's QML and compares title, cells and
// button with what the sticker state holds. The sheet takes either a sticker or its wire text, and
// can be given another sticker while it is on screen. The helpers read the live view, so they work
// only after show. Clicks then lead back into the state: the button adds the sticker, and a tap on
// a cell tries to send it.
class StickerPackSheetTest : public StickerViewTest
{
protected:
    QString buttonText() const { return find(QStringLiteral("packSheetButtonText"))->property("text").toString(); }
    QString title() const { return find(QStringLiteral("packSheetTitle"))->property("text").toString(); }
    // Goes through the model's stickers and counts those with a cell on the view, found by id. A
    // sticker that got no cell lowers the number, but a cell without a sticker in the model would
    // go unnoticed.
    int cells() const
    {
        int n = 0;
        for (const auto &s : view->property("model").value<stickers::StickerPackSheetModel *>()->stickers())
            n += find(QStringLiteral("sheetSticker_") + s.toMap().value(QStringLiteral("id")).toString()) ? 1 : 0;
        return n;
    }
};

TEST_F(StickerPackSheetTest, AStickerWithoutPackShowsAloneUnderItsTitle)
{
    ASSERT_TRUE(stickers()->showStickerPackSheet(sticker(QStringLiteral("x1"), QString()).toWire()));
    // Text that cannot be read as a sticker is refused and leaves the sheet alone: the title and
    // the single cell below still belong to x1.
    EXPECT_FALSE(stickers()->showStickerPackSheet(QStringLiteral("not a sticker")));
    show(QStringLiteral("StickerPackSheet.qml"));
    EXPECT_EQ(title(), QStringLiteral("Стикер"));
    EXPECT_EQ(cells(), 1);
}

TEST_F(StickerPackSheetTest, SavingAForeignStickerMakesItsPackAndTurnsTheButton)
{
    const auto mine = stickers()->createStickerPack(QStringLiteral("Свои"));
    stickers()->addCustomSticker(sticker(QStringLiteral("own1"), mine.id));
    stickers()->addCustomSticker(sticker(QStringLiteral("own2"), mine.id));
    // An owned sticker is listed once, at its place in the pack.
    stickers()->showStickerPackSheet(*stickers()->stickerById(QStringLiteral("own2")));
    show(QStringLiteral("StickerPackSheet.qml"));
    EXPECT_EQ(title(), QStringLiteral("Свои"));
    // The shown sticker is also in the pack, and the two are merged by id: own1 and own2 make 2
    // cells, not 3.
    EXPECT_EQ(cells(), 2);
    EXPECT_EQ(buttonText(), QStringLiteral("Уже в коллекции"));
    EXPECT_FALSE(find(QStringLiteral("packSheetButton"))->isEnabled());

    stickers()->showStickerPackSheet(sticker(QStringLiteral("theirs"), QStringLiteral("pk_friend")));
    // The view is already loaded, so its bindings need a moment to follow the new sticker before
    // the texts are read.
    settle();
    EXPECT_EQ(title(), QStringLiteral("pk_friend")) << "no such pack here: its id";
    EXPECT_EQ(buttonText(), QStringLiteral("Добавить стикер"));
    click(find(QStringLiteral("packSheetButton")));
    EXPECT_EQ(app->toast(), QStringLiteral("Стикер добавлен"));
    EXPECT_TRUE(stickers()->ownsSticker(QStringLiteral("theirs"))) << "the sticker keeps its id";
    // Adding the sticker also made a pack under the foreign id, so the sticker does not end up
    // loose.
    ASSERT_TRUE(stickers()->packById(QStringLiteral("pk_friend")));
    EXPECT_EQ(buttonText(), QStringLiteral("Уже в коллекции"));
    EXPECT_TRUE(stickers()->packSheetOpen()) << "the sheet stays open";
}

TEST_F(StickerPackSheetTest, ARefusedSendToastsAndClosesTheSheet)
{
    model::Chat channel = chat(QStringLiteral("ch"));
    // The chat kind is what brings the refusal; the chat must be open as well, since the sheet is
    // given no chat of its own.
    channel.kind = QStringLiteral("channel");
    loadChats({channel});
    open(QStringLiteral("ch"));
    stickers()->showStickerPackSheet(sticker(QStringLiteral("t1"), QString()));
    show(QStringLiteral("StickerPackSheet.qml"));
    click(find(QStringLiteral("sheetSticker_t1")));
    // Either refusal text will do; on failure the actual toast is printed.
    EXPECT_TRUE(app->toast() == QStringLiteral("Только администраторы могут публиковать")
        || app->toast() == QStringLiteral("Невозможно отправить сообщение"))
        << app->toast().toStdString();
    EXPECT_FALSE(stickers()->packSheetOpen());
    // The refused sticker leaves no row behind in the chat.
    EXPECT_EQ(rowCountOf(QStringLiteral("ch")), 0);
}
