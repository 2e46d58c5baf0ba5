#include "StickerGallery.h"

#include "state/AppState.h"
#include "state/stickers/StickerState.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTimer>

namespace gallery {

namespace {

model::CustomSticker svgSticker(const QString &id, const QString &pack, const char *colour)
{
    model::CustomSticker s;
    s.id = id;
    s.format = QStringLiteral("svg");
    s.data = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                            R"(<circle cx="5" cy="5" r="4.5" fill="%1"/></svg>)")
                 .arg(QLatin1String(colour));
    s.pack = pack;
    return s;
}

QQuickItem *firstStickerCell(QQuickItem *item)
{
    if (item->objectName().startsWith(QLatin1String("sticker_")) && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = firstStickerCell(child))
            return found;
    return nullptr;
}

} // namespace

void seedStickers(state::AppState &app)
{
    state::StickerState &st = *app.stickers();
    const auto fruit = st.createStickerPack(QStringLiteral("Фрукты"));
    const auto empty = st.createStickerPack(QStringLiteral("Пустой набор"));
    Q_UNUSED(empty);
    st.setActivePack(fruit.id);
    const char *colours[] = {"#FF6B6B", "#FFD93D", "#6BCB77", "#4D96FF", "#B983FF"};
    for (int i = 0; i < 5; ++i)
        st.addCustomSticker(svgSticker(QStringLiteral("gal_%1").arg(i), fruit.id, colours[i]));
    st.addCustomSticker(svgSticker(QStringLiteral("gal_loose"), QStringLiteral("pack_gone"), "#FF9F45"));
    st.createCustomEmoji(QStringLiteral("emoji"), QStringLiteral("🦊"), QStringLiteral("fox"));
    st.createCustomEmoji(QStringLiteral("emoji"), QStringLiteral("🌈"), QString());
}

void showStickerDialog(state::AppState &app, const QString &which)
{
    seedStickers(app);
    state::StickerState &st = *app.stickers();
    if (which == QLatin1String("manager"))
        st.openStickerManager();
    else if (which == QLatin1String("create"))
        st.openStickerCreate();
    else if (which == QLatin1String("emojiCreate"))
        st.openEmojiCreate();
    else
        st.showStickerPackSheet(svgSticker(QStringLiteral("friend_1"), QStringLiteral("pk_friend"), "#4D96FF"));
}

void holdFirstSticker(QQuickWindow &window)
{
    QQuickItem *cell = firstStickerCell(window.contentItem());
    if (!cell)
        return;
    const QPointF at = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &press);
    QEventLoop loop;
    QTimer::singleShot(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 500, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace gallery
