#pragma once

#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace widgets {

// The gradient discs of avatars without a photo, drawn as small pictures ("image://avatardisc/<css>" at the
// requested size). Avatars of one gradient and size share one picture and, on the GPU, one place in the
// texture atlas, so a list of them draws in one batch and a recycled row paints nothing.
class AvatarDiscs : public QQuickImageProvider
{
public:
    static constexpr const char *kName = "avatardisc";
    static constexpr int kDefaultSide = 64;

    AvatarDiscs();

    // Adds the provider to the engine unless it has one.
    static void installOn(QQmlEngine *engine);
    static QUrl sourceFor(const QString &css);
    // The disc of a CSS linear gradient filling a square of `side` pixels; transparent for no colours.
    static QImage paint(const QString &css, int side);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace widgets
