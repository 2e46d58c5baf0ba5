/*
 * Turns the pending files held by the upload state into values the preview modal can bind to. Each
 * previewChanged from that state runs refresh(), which rebuilds the header, flags, album cells and
 * file rows together and then emits one changed(). The modal's actions are passed straight to the
 * same state and alter no field here, so what is shown follows the state. Without an app the
 * actions do nothing and the lists are empty.
 */
#include "features/composer/MediaPreviewModel.h"

#include "features/conversation/AlbumLayout.h"
#include "features/conversation/LocalPictures.h"
#include "features/conversation/MediaTileRules.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/composer/MediaSendState.h"

#include <QFileInfo>
#include <QQmlEngine>

namespace composer {

MediaPreviewModel::MediaPreviewModel(QObject *parent)
    : QObject(parent)
{ }

QObject *MediaPreviewModel::appObject() const
{
    return m_app;
}

void MediaPreviewModel::setAppObject(QObject *app)
{
    // An object of another type casts to null and is treated as clearing the app.
    auto *next = qobject_cast<state::AppState *>(app);
    if (next == m_app)
        return;
    disconnect(m_link);
    // m_app has to be set before uploads() is called, because uploads() reads it.
    m_app = next;
    if (auto *u = uploads())
        m_link = connect(u, &state::MediaSendState::previewChanged, this, &MediaPreviewModel::refresh);
    emit appChanged();
    // Runs for a null app too, so the old app's tiles and rows do not stay on screen.
    refresh();
}

state::MediaSendState *MediaPreviewModel::uploads() const
{
    return m_app ? m_app->media()->uploads() : nullptr;
}

void MediaPreviewModel::refresh()
{
    m_tiles.clear();
    m_files.clear();
    m_blockWidth = m_blockHeight = 0;
    auto *u = uploads();
    const QList<model::MediaFile> pending = u ? u->previewFiles() : QList<model::MediaFile>{};
    m_header = conversation::previewCountLabel(int(pending.size()));
    m_media = conversation::previewHasMedia(pending);
    // With no media among the files the preview is in file mode whatever the state says. This must
    // be settled before the loop below, which passes it on to choose the files to display.
    m_asFile = (u && u->previewAsFile()) || !m_media;

    QList<model::MediaFile> album;
    QList<model::MediaFile> rows;
    for (model::MediaFile file : conversation::previewDisplayFiles(pending, m_asFile)) {
        // A photo the preview cannot draw from anything local goes as a row, like any other file.
        const bool tile = file.kind == QLatin1String("video")
            || (file.kind == QLatin1String("photo")
                && !conversation::localPhotoSource(file, qmlEngine(this)).isEmpty());
        (tile ? album : rows).push_back(std::move(file));
    }
    // The full width stands when there are only rows: two documents give a block of 260 wide and 0
    // high. An album replaces it with its own width, which the cell layout then uses.
    m_blockWidth = kMaxWidth;
    if (!album.isEmpty()) {
        m_blockWidth = conversation::blockWidth(album, kMaxWidth);
        const auto cells = conversation::layoutAlbum(conversation::albumSizes(album), m_blockWidth);
        m_blockHeight = conversation::albumHeight(cells);
        // Cells are matched to files by index, and the loop ends with the shorter list, so neither
        // is read past its end.
        for (qsizetype i = 0; i < album.size() && std::size_t(i) < cells.size(); ++i) {
            const auto &file = album[i];
            const auto &cell = cells[std::size_t(i)];
            const bool video = file.kind == QLatin1String("video");
            m_tiles.push_back(QVariantMap{{QStringLiteral("x"), cell.x}, {QStringLiteral("y"), cell.y},
                {QStringLiteral("width"), cell.width}, {QStringLiteral("height"), cell.height},
                {QStringLiteral("source"), video ? QString() : conversation::localPhotoSource(file, qmlEngine(this))},
                {QStringLiteral("video"), video}, {QStringLiteral("name"), file.name}});
        }
    }
    for (const auto &file : rows) {
        m_files.push_back(
            QVariantMap{{QStringLiteral("name"), file.name}, {QStringLiteral("badge"), conversation::fileBadge(file)},
                {QStringLiteral("size"), file.sizeLabel(&l10n::tr)}});
    }
    // Emitted last, so that bindings never read a half-built preview.
    emit changed();
}

QString MediaPreviewModel::initialCaption() const
{
    auto *u = uploads();
    return u ? u->previewCaption() : QString();
}

void MediaPreviewModel::setCaption(const QString &text)
{
    if (auto *u = uploads())
        u->setPreviewCaption(text);
}

void MediaPreviewModel::setAsFile(bool asFile)
{
    // m_asFile is not set here; refresh() derives it from the state.
    if (auto *u = uploads())
        u->setPreviewAsFile(asFile);
}

void MediaPreviewModel::cancel()
{
    if (auto *u = uploads())
        u->cancelPreview();
}

void MediaPreviewModel::send()
{
    if (auto *u = uploads())
        u->send();
}

void MediaPreviewModel::addFiles(const QList<QUrl> &urls)
{
    if (auto *u = uploads())
        u->addLocalUrls(urls);
}

} // namespace composer
