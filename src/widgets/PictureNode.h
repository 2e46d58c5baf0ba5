#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>

namespace widgets {

// The software renderer draws no geometry of its own: there an item that builds geometry paints a picture.
inline bool drawsPictures(const QQuickItem &item)
{
    return item.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

// The image node such a picture goes into: `old` when the item has one, else a new one owning its texture
// (`made` tells which).
inline QSGImageNode *pictureNode(const QQuickItem &item, QSGNode *old, bool *made = nullptr)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (made)
        *made = !node;
    if (!node) {
        node = item.window()->createImageNode();
        node->setOwnsTexture(true);
    }
    return node;
}

} // namespace widgets
