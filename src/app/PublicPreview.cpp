#include "app/PublicPreview.h"

#include "app/SessionGate.h"
#include "l10n/L10n.h"

#include <QQmlEngine>

#include <cmath>

namespace app {

PublicPreview::PublicPreview(QObject *parent)
    : QObject(parent)
{ }

PublicPreview *PublicPreview::of(QQmlEngine *engine)
{
    if (auto *existing = engine->findChild<PublicPreview *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PublicPreview(engine);
}

PublicPreview *PublicPreview::create(QQmlEngine *engine, QJSEngine *)
{
    PublicPreview *preview = of(engine);
    QQmlEngine::setObjectOwnership(preview, QQmlEngine::CppOwnership);
    return preview;
}

QString PublicPreview::compactCount(qint64 count)
{
    const auto scaled = [](double quotient, const char *suffix) {
        // One decimal below 10 (rounded), none from 10 on.
        const QString digits
            = quotient < 10 ? QString::number(quotient, 'f', 1) : QString::number(qint64(std::llround(quotient)));
        return digits + QLatin1String(suffix);
    };
    if (count > 999'999)
        return scaled(double(count) / 1'000'000, "M");
    if (count < 1000)
        return QString::number(count);
    return scaled(double(count) / 1000, "K");
}

QString PublicPreview::countLineFor(qint64 count, const QString &kind)
{
    return compactCount(count) + u' '
        + (kind == QLatin1String("channel") ? l10n::tr(QStringLiteral("подписчиков"))
                                            : l10n::tr(QStringLiteral("участников")));
}

void PublicPreview::setCard(const Card &card)
{
    m_card = card;
    m_loaded = true;
    emit changed();
}

void PublicPreview::clear()
{
    m_card = Card();
    m_loaded = false;
    emit changed();
}

void PublicPreview::exitToAuth()
{
    if (auto *engine = qobject_cast<QQmlEngine *>(parent()))
        SessionGate::of(engine)->setPublicPreview(false);
    emit exitRequested();
}

} // namespace app
