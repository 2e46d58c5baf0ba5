/*
 * Keeps one enlarged sticker preview in the window's root layer and computes its size.
 */
#include "features/stickers/StickerPreviewHost.h"

#include "widgets/RootLayer.h"

#include <QQuickItem>

#include <algorithm>

namespace stickers {

double stickerPreviewEdge(double windowWidth, double windowHeight)
{
    // An 800×600 window gives 372, cut to 320; 400×700 gives 248; 200×300 gives 124, raised to
    // 160.
    return std::clamp(0.62 * std::min(windowWidth, windowHeight), 160.0, 320.0);
}

StickerPreviewHost::StickerPreviewHost(QObject *parent)
    : QObject(parent)
{ }

StickerPreviewHost::~StickerPreviewHost()
{
    widgets::RootLayer::remove(m_entry);
}

void StickerPreviewHost::show(QQuickItem *cell, const QVariant &sticker)
{
    if (m_entry)
        return;
    m_entry
        = widgets::RootLayer::show(cell, QUrl(QStringLiteral("qrc:/Zelmor/Features/Stickers/qml/StickerPreview.qml")),
            {{QStringLiteral("sticker"), sticker}});
    // The layer may return no item; previewing then stays false and nothing is signalled.
    if (m_entry)
        emit previewingChanged();
}

void StickerPreviewHost::hide()
{
    if (!m_entry)
        return;
    widgets::RootLayer::remove(m_entry);
    m_entry = nullptr;
    emit previewingChanged();
}

} // namespace stickers
