#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQmlIntegration>

namespace stickers {

// The enlarged sticker's edge in a window of W×H: 0.62 of the shorter side, kept within [160, 320].
double stickerPreviewEdge(double windowWidth, double windowHeight);

// A sticker tile's held preview: at most one entry of the window's root layer, removed on hide and with the
// tile (a grid that goes away while the press lasts takes its preview with it).
class StickerPreviewHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewingChanged)
public:
    explicit StickerPreviewHost(QObject *parent = nullptr);
    ~StickerPreviewHost() override;

    bool previewing() const { return m_entry != nullptr; }
    // Lays the preview of `sticker` over the window of `cell`; nothing while one is shown.
    Q_INVOKABLE void show(QQuickItem *cell, const QVariant &sticker);
    Q_INVOKABLE void hide();

signals:
    void previewingChanged();

private:
    QPointer<QQuickItem> m_entry;
};

// The preview's sizing for its view.
class StickerPreviewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double edge(double windowWidth, double windowHeight)
    {
        return stickerPreviewEdge(windowWidth, windowHeight);
    }
};

} // namespace stickers
