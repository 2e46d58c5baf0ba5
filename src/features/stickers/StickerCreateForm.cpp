#include "features/stickers/StickerCreateForm.h"

#include "features/stickers/StickerFiles.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stickers/StickerState.h"

#include <QVariantMap>

namespace stickers {

StickerCreateForm::StickerCreateForm(QObject *parent)
    : QObject(parent)
{ }

void StickerCreateForm::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit appChanged();
}

void StickerCreateForm::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

QVariantMap StickerCreateForm::cover() const
{
    return m_cover ? stickerPreview(*m_cover) : QVariantMap();
}

QVariantList StickerCreateForm::staged() const
{
    QVariantList out;
    for (const auto &file : m_staged)
        out.append(stickerPreview(file));
    return out;
}

void StickerCreateForm::chooseCover(const QList<QUrl> &urls)
{
    const auto files = readStickerFiles(urls);
    if (files.isEmpty())
        return;
    m_cover = files.first();
    emit changed();
}

void StickerCreateForm::addFiles(const QList<QUrl> &urls)
{
    const auto files = readStickerFiles(urls);
    if (files.isEmpty())
        return;
    m_staged.append(files);
    emit changed();
}

void StickerCreateForm::drop(const QList<QUrl> &urls)
{
    QList<model::MediaFile> kept;
    for (const auto &file : readStickerFiles(urls)) {
        if (file.isImage
            || !state::stickerFileFormat(file.name, file.mime.value_or(QString()), file.bytes.value_or(QByteArray()))
                    .isEmpty())
            kept.append(file);
    }
    if (kept.isEmpty()) {
        if (m_app)
            m_app->showToast(l10n::tr(QStringLiteral("Перетащите картинку, GIF, SVG или Lottie")));
        return;
    }
    if (!m_cover)
        m_cover = kept.takeFirst();
    m_staged.append(kept);
    emit changed();
}

void StickerCreateForm::removeStaged(int index)
{
    if (index < 0 || index >= m_staged.size())
        return;
    m_staged.removeAt(index);
    emit changed();
}

void StickerCreateForm::create()
{
    if (!canCreate() || !m_app)
        return;
    QList<model::MediaFile> files{*m_cover};
    files.append(m_staged);
    m_busy = true;
    emit changed();
    state::detach(createPack(m_name.trimmed(), files), QStringLiteral("StickerCreate"));
}

QCoro::Task<> StickerCreateForm::createPack(QString name, QList<model::MediaFile> files)
{
    QPointer self(this);
    QPointer<state::AppState> app = m_app;
    const auto pack = co_await app->stickers()->createPackWithStickers(name, files);
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
    if (pack && app)
        app->stickers()->closeStickerCreate();
}

void StickerCreateForm::close()
{
    if (m_app)
        m_app->stickers()->closeStickerCreate();
}

} // namespace stickers
