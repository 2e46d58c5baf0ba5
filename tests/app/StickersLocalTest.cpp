// Stickers between two people through the real windows and the local service: Anna makes a pack from three
// files, sends one from the panel, Boris sees it and saves it; Anna's emoji status reaches Boris's chat list;
// Anna's second device gets the pack through the account's settings.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/GifState.h"
#include "state/composer/MediaTopics.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace apptest;

namespace {

QByteArray pngBytes()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(30, 160, 90));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

QByteArray gzip(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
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

bool allHostedOrSvg(const std::vector<model::CustomSticker> &stickers)
{
    for (const auto &s : stickers) {
        if (s.format != QLatin1String("svg") && !s.data.startsWith(QLatin1String("/media/")))
            return false;
    }
    return true;
}

} // namespace

TEST(StickersLocal, PackSentSavedStatusShownAndSecondDeviceSynced)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    state::StickerState *annaStickers = anna.appState().stickers();

    const QByteArray svg
        = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#7C5CFF"/></svg>)";
    const QByteArray tgs = gzip(R"({"v":"5.7","fr":30,"ip":0,"op":30,"w":64,"h":64,"layers":[]})");
    const auto pack = wait(annaStickers->createPackWithStickers(
        QStringLiteral("Мой набор"), {file("a.png", pngBytes()), file("b.svg", svg), file("c.tgs", tgs)}));
    ASSERT_TRUE(pack);
    ASSERT_EQ(annaStickers->stickersInPack(pack->id).size(), size_t(3));
    // The sync hosts the raster and the animation on the service.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allHostedOrSvg(annaStickers->stickersInPack(pack->id)); }, 15000));
    const model::CustomSticker sent = annaStickers->stickersInPack(pack->id).front();

    // From the panel: the emoji button, the sticker tab, the sticker under its pack's caption.
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    QQuickItem *emojiButton = anna.find(QStringLiteral("emojiButton"));
    ASSERT_TRUE(emojiButton);
    anna.click(emojiButton);
    QQuickItem *tab = anna.find(QStringLiteral("panelTab_stickers"));
    ASSERT_TRUE(tab);
    anna.click(tab);
    // The page builds only the rows near the screen: bring each row into view until the sticker's shows.
    QQuickItem *grid = anna.find(QStringLiteral("stickerGrid"));
    ASSERT_TRUE(grid);
    const QRect shown = grid->mapRectToScene(grid->boundingRect()).toRect();
    QQuickItem *tile = nullptr;
    for (int row = 0; !tile && row < grid->property("count").toInt(); ++row) {
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* ListView.Beginning */));
        tile = anna.find(QStringLiteral("sticker_") + sent.id, 0);
        if (tile && !shown.contains(anna.centreOf(tile)))
            tile = nullptr;
    }
    ASSERT_TRUE(tile);
    anna.click(tile);
    EXPECT_FALSE(annaStickers->stickerPanelOpen()) << "sending closes the panel";

    // Boris sees it and saves it under its own id.
    std::optional<model::CustomSticker> received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *list = boris.appState().history()->list(kAnnaBorisChat);
            if (!list)
                return false;
            for (const auto &m : *list) {
                if (m->customSticker && m->customSticker->id == sent.id)
                    received = *m->customSticker;
            }
            return received.has_value();
        },
        10000));
    EXPECT_EQ(received->data, sent.data);
    state::StickerState *borisStickers = boris.appState().stickers();
    EXPECT_FALSE(borisStickers->ownsSticker(sent.id));
    EXPECT_TRUE(borisStickers->addStickerToCollection(*received));
    EXPECT_TRUE(borisStickers->ownsSticker(sent.id));

    // Anna's status reaches Boris's chat list with its next poll.
    annaStickers->setEmojiStatus(QStringLiteral("😎"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const model::Chat *chat = boris.appState().chatStore()->find(kAnnaBorisChat);
            return chat && chat->emojiStatus == QStringLiteral("😎");
        },
        15000));

    // A second device of Anna's gets the pack from the account's settings.
    LocalApp annaAgain(service);
    ASSERT_TRUE(annaAgain.signInDirect(kAnna));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *s = annaAgain.appState().stickers();
            return s->packById(pack->id) && s->stickersInPack(pack->id).size() == 3
                && s->emojiStatus() == QStringLiteral("😎");
        },
        15000));
    // The sticker views said nothing (the avatar pictures of the seeded accounts have warnings of their own).
    for (const QString &line : anna.warnings())
        EXPECT_FALSE(line.contains(QLatin1String("Sticker")) || line.contains(QLatin1String("Emoji")))
            << line.toStdString();
}

TEST(StickersLocal, GifSearchedInThePanelAndStickerSavedFromItsSheet)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));

    // The GIF tab: an edit of the search searches after the pause, a tap sends the GIF.
    anna.click(anna.find(QStringLiteral("emojiButton")));
    anna.click(anna.find(QStringLiteral("panelTab_gifs")));
    QQuickItem *search = anna.find(QStringLiteral("panelSearch"));
    ASSERT_TRUE(search);
    search->setProperty("text", QStringLiteral("dog")); // the field's edit, as the panel sees it
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return anna.appState().media()->gifs()->gifQuery() == QStringLiteral("dog")
                && !anna.appState().media()->gifs()->gifsLoading();
        },
        10000));
    QQuickItem *first = anna.find(QStringLiteral("gif_0"));
    ASSERT_TRUE(first);
    anna.click(first);
    auto borisHas = [&](const std::function<bool(const model::Message &)> &match) {
        return QTest::qWaitFor(
            [&] {
                const auto *list = boris.appState().history()->list(kAnnaBorisChat);
                return list && std::any_of(list->begin(), list->end(), [&](const auto &m) { return match(*m); });
            },
            10000);
    };
    EXPECT_TRUE(borisHas([](const model::Message &m) { return bool(m.gif); })) << "Boris sees the GIF";

    // Escape closes the panel on its GIF page, with the keys in its search, and what is typed next goes to the
    // message field. The window is the active one, as the user's clicks in it made it.
    anna.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(anna.window(), 5000));
    if (!anna.appState().stickers()->stickerPanelOpen()) {
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("emojiButton")));
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("panelTab_gifs")));
    }
    QQuickItem *panelSlot = anna.find(QStringLiteral("stickerPanelSlot"));
    ASSERT_TRUE(panelSlot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelSlot->isVisible(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return anna.window()->activeFocusItem() == anna.find(QStringLiteral("panelSearch"), 0); }, 3000))
        << "the panel's search does not have the keys";
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.appState().stickers()->stickerPanelOpen(); }, 3000))
        << "Escape left the GIF panel open";
    EXPECT_FALSE(panelSlot->isVisible());
    anna.type(QStringLiteral("ok"));
    EXPECT_EQ(anna.appState().composer()->draftText(), QStringLiteral("ok"));
    anna.appState().composer()->setDraft(QString());

    // Anna sends a sticker of her own; Boris opens its sheet from the message and saves it.
    const QByteArray svg
        = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)";
    const auto pack
        = wait(anna.appState().stickers()->createPackWithStickers(QStringLiteral("Листья"), {file("l.svg", svg)}));
    ASSERT_TRUE(pack);
    const model::CustomSticker sent = anna.appState().stickers()->stickersInPack(pack->id).front();
    anna.appState().stickerSends()->sendCustomSticker(sent);
    std::optional<model::CustomSticker> received;
    ASSERT_TRUE(borisHas([&](const model::Message &m) {
        if (m.customSticker && m.customSticker->id == sent.id)
            received = *m.customSticker;
        return received.has_value();
    }));
    state::StickerState *borisStickers = boris.appState().stickers();
    borisStickers->showStickerPackSheet(*received);
    QQuickItem *save = boris.find(QStringLiteral("packSheetButton"));
    ASSERT_TRUE(save);
    boris.click(save);
    EXPECT_TRUE(borisStickers->ownsSticker(sent.id));
    ASSERT_TRUE(borisStickers->packById(pack->id)) << "the pack is made under its id";

    // His manager lists it; a tap on the scrim closes the manager.
    borisStickers->closeStickerPackSheet();
    borisStickers->openStickerManager();
    EXPECT_TRUE(boris.find(QStringLiteral("managerTile_") + sent.id));
    boris.click(boris.find(QStringLiteral("managerClose")));
    EXPECT_FALSE(borisStickers->stickerManagerOpen());
}
