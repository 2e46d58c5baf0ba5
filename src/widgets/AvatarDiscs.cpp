/*
 * Carries a CSS gradient inside an image URL and paints it when the engine asks for that image.
 * sourceFor() encodes the gradient, and requestImage() decodes it from the id and hands it to
 * paint().
 */
#include "widgets/AvatarDiscs.h"

#include "util/Css.h"
#include "widgets/GradientFill.h"

#include <QPainter>
#include <QQmlEngine>

#include <algorithm>

namespace widgets {

AvatarDiscs::AvatarDiscs()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

void AvatarDiscs::installOn(QQmlEngine *engine)
{
    // The engine owns the provider once it is added, so nothing here deletes it.
    if (engine && !engine->imageProvider(QString::fromLatin1(kName)))
        engine->addImageProvider(QString::fromLatin1(kName), new AvatarDiscs);
}

QUrl AvatarDiscs::sourceFor(const QString &css)
{
    // The gradient travels as the path in URL-safe base64 (its '#' and '%' would be read as URL syntax); the
    // size comes from the Image's sourceSize.
    return QUrl(QStringLiteral("image://") + QString::fromLatin1(kName) + u'/'
        + QString::fromLatin1(css.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

QImage AvatarDiscs::paint(const QString &css, int side)
{
    // At least 1, since a QPainter cannot paint on an empty image; at most 1024, which caps the
    // pixels at 4 MiB.
    side = std::clamp(side, 1, 1024);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const util::CssGradient gradient = util::Css::linear(css);
    if (gradient.colors.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    GradientFill::fillLinear(&painter, QRectF(0, 0, side, side), gradient, side / 2.0);
    return image;
}

QImage AvatarDiscs::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // A request with one side set, such as 40 by 0, gives 40; with neither set the default
    // applies.
    int side = std::max(requestedSize.width(), requestedSize.height());
    if (side <= 0)
        side = kDefaultSide;
    // A malformed id is rejected whole, not decoded in part.
    const auto css = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QImage image = paint(css ? QString::fromUtf8(*css) : QString(), side);
    if (size)
        *size = image.size();
    return image;
}

} // namespace widgets
