#pragma once

#include "services/media/MediaCache.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// The rules of a round avatar: its photo address, the pixel width it decodes at and the server's size variant.
class AvatarLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Raised when the media cache is cleared; photo bindings pass it to photoSource so they follow.
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    static AvatarLook *instance();
    static AvatarLook *create(QQmlEngine *, QJSEngine *);

    // Absolute address with "?v=" or "&v=" and the version when it is above 0; empty for no photo.
    static QString photoAddress(const QString &address, int version, const QString &base);
    // Device ratio (1 when none) times the decode size, rounded and clamped to 1..4096.
    Q_INVOKABLE static int decodeWidth(double devicePixelRatio, double decodeSize);
    // 160 up to 160 px, 512 up to 512 px, else 0 (the full image).
    Q_INVOKABLE static int variantFor(int decodeWidth);
    // The image source of a photo, or an empty address when there is no photo or no media cache. `generation`
    // is the caller's binding on generation(): a new one after a clear gives a new source.
    Q_INVOKABLE QUrl photoSource(
        const QString &address, int version, double devicePixelRatio, double decodeSize, int generation = 0);
    // The same photo decoded as a disc (its centre square cut to a circle), for round avatars: they draw it as
    // it comes, with no mask pass of their own.
    Q_INVOKABLE QUrl discPhotoSource(
        const QString &address, int version, double devicePixelRatio, double decodeSize, int generation = 0);

    // The picture of the gradient disc shown without a photo (drawn by AvatarDiscs, which every engine using
    // this singleton has).
    Q_INVOKABLE static QUrl discSource(const QString &css);

    // The media cache that serves photos to this process (none in tests and before the bootstrap).
    void setCache(services::MediaCache *cache);
    services::MediaCache *cache() const { return m_cache; }
    int generation() const { return m_cache ? m_cache->generation() : 0; }

signals:
    void generationChanged();

private:
    AvatarLook() = default;
    QUrl source(const QString &address, int version, double devicePixelRatio, double decodeSize, bool disc);
    QPointer<services::MediaCache> m_cache;
    QMetaObject::Connection m_cleared;
};

} // namespace widgets
