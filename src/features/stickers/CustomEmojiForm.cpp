#include "features/stickers/CustomEmojiForm.h"

#include "features/stickers/StickerFiles.h"
#include "l10n/L10n.h"
#include "services/stickers/StickerContent.h"
#include "services/stickers/StickerRaster.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stickers/StickerState.h"

#include <qcoro/qcorofuture.h>

namespace stickers {

namespace {

const QString kUnreadable = QStringLiteral("Этот формат здесь не открывается. Сохраните как PNG или JPG");

struct Choice
{
    QString format;
    QString data;
};

// A file by its name (any case); a glyph only while no file is picked.
std::optional<Choice> resolve(const std::optional<model::MediaFile> &file, const QString &glyph)
{
    if (file) {
        const QByteArray bytes = file->bytes.value_or(QByteArray());
        if (bytes.isEmpty())
            return std::nullopt;
        const QString lower = file->name.toLower();
        if (lower.endsWith(QLatin1String(".svg")))
            return Choice{QStringLiteral("svg"), QString::fromUtf8(bytes)};
        if (lower.endsWith(QLatin1String(".json")) || lower.endsWith(QLatin1String(".tgs")))
            return Choice{QStringLiteral("lottie"), QString::fromUtf8(bytes)};
        return Choice{QStringLiteral("image"), QString::fromLatin1(bytes.toBase64())};
    }
    const QString trimmed = glyph.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return Choice{QStringLiteral("emoji"), trimmed};
}

bool acceptedDropName(const QString &name)
{
    const QString lower = name.toLower();
    for (const char *ext : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg", ".json", ".tgs"}) {
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    }
    return false;
}

} // namespace

CustomEmojiForm::CustomEmojiForm(QObject *parent)
    : QObject(parent)
{ }

void CustomEmojiForm::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit appChanged();
}

void CustomEmojiForm::setGlyph(const QString &glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    emit changed();
}

void CustomEmojiForm::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

QVariantMap CustomEmojiForm::preview() const
{
    const auto choice = resolve(m_file, m_glyph);
    if (!choice)
        return {};
    if (choice->format == QStringLiteral("emoji"))
        return {{QStringLiteral("format"), QStringLiteral("emoji")}, {QStringLiteral("data"), choice->data}};
    // A ".tgs" is gzip: the preview unpacks it like the stored copy will be.
    if (choice->format == QStringLiteral("lottie")) {
        const auto lottie = services::checkLottie(m_file->bytes.value_or(QByteArray()));
        return {{QStringLiteral("format"), choice->format},
            {QStringLiteral("data"), lottie.ok() ? QString::fromUtf8(*lottie.bytes) : choice->data}};
    }
    return {{QStringLiteral("format"), choice->format}, {QStringLiteral("data"), choice->data}};
}

void CustomEmojiForm::pick(const QList<QUrl> &urls)
{
    const auto files = readStickerFiles(urls);
    if (files.isEmpty())
        return;
    m_file = files.first();
    emit changed();
}

void CustomEmojiForm::drop(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        auto file = readStickerFile(url);
        if (file && acceptedDropName(file->name)) {
            m_file = std::move(file);
            emit changed();
            return;
        }
    }
    if (m_app)
        m_app->showToast(l10n::tr(QStringLiteral("Перетащите картинку, SVG или Lottie")));
}

void CustomEmojiForm::create()
{
    if (!m_app || m_busy)
        return;
    const auto choice = resolve(m_file, m_glyph);
    if (!choice) {
        m_app->showToast(l10n::tr(QStringLiteral("Выберите картинку или введите эмодзи")));
        return;
    }
    m_busy = true;
    emit changed();
    state::detach(createEmoji(choice->format, choice->data, m_name.trimmed()), QStringLiteral("CustomEmojiCreate"));
}

QCoro::Task<> CustomEmojiForm::createEmoji(QString format, QString data, QString name)
{
    QPointer self(this);
    QString stored = data;
    bool ok = true;
    if (format == QStringLiteral("image")) {
        const auto normalized = co_await services::normalizeStickerRasterAsync(QByteArray::fromBase64(data.toLatin1()));
        if (!self)
            co_return;
        ok = normalized && normalized->bytes.size() <= services::kRasterMaxBytes;
        if (ok)
            stored = QString::fromLatin1(normalized->bytes.toBase64());
    } else if (format == QStringLiteral("svg")) {
        // Kept as the sanitised drawing: other users render it too.
        const auto svg = services::sanitizeSvg(data.toUtf8());
        ok = svg.ok() && data.contains(QLatin1String("<svg"), Qt::CaseInsensitive);
        if (ok)
            stored = QString::fromUtf8(*svg.bytes);
    } else if (format == QStringLiteral("lottie")) {
        const auto lottie = services::checkLottie(m_file->bytes.value_or(QByteArray()));
        ok = lottie.ok();
        if (ok)
            stored = QString::fromUtf8(*lottie.bytes);
    }
    m_busy = false;
    emit changed();
    if (!m_app)
        co_return;
    if (!ok) {
        m_app->showToast(kUnreadable);
        co_return;
    }
    m_app->stickers()->createCustomEmoji(format, stored, name);
    m_app->stickers()->closeEmojiCreate();
}

void CustomEmojiForm::remove(const QString &id)
{
    if (m_app)
        m_app->stickers()->removeCustomEmoji(id);
}

void CustomEmojiForm::close()
{
    if (m_app)
        m_app->stickers()->closeEmojiCreate();
}

} // namespace stickers
