/*
 * Feeds the attachment menu with tiles of recent files and carries out its choices. The selection
 * is a list of indices into the recent list, in the order chosen, so it is cleared whenever that
 * list or the application state changes. refresh() rebuilds the tiles from both lists. Selected
 * files go out through the upload preview, while picked and pasted ones are remembered as recent
 * and added to the composer's pending files.
 */
#include "features/composer/AttachmentMenuModel.h"

#include "features/conversation/LocalPictures.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/FileIntake.h"
#include "state/stores/ChatStore.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>

namespace composer {

AttachmentMenuModel::AttachmentMenuModel(QObject *parent)
    : QObject(parent)
{ }

QObject *AttachmentMenuModel::appObject() const
{
    return m_app;
}

void AttachmentMenuModel::setAppObject(QObject *app)
{
    // An object of another type casts to null and detaches the model from its state.
    auto *next = qobject_cast<state::AppState *>(app);
    if (next == m_app)
        return;
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = next;
    m_selection.clear();
    if (m_app) {
        m_links << connect(m_app->media()->attach(), &state::AttachMenuState::recentChanged, this, [this] {
            m_selection.clear(); // indices point into the old list
            refresh();
        });
        // Chat changes affect pollShown and not the tiles, so the signal is passed on without a
        // rebuild.
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &AttachmentMenuModel::changed);
    }
    emit appChanged();
    refresh();
}

bool AttachmentMenuModel::pollShown() const
{
    return m_app && m_app->chatStore()->activeChat().group;
}

void AttachmentMenuModel::refresh()
{
    m_tiles.clear();
    if (m_app) {
        const auto &recent = m_app->media()->attach()->recent();
        for (qsizetype i = 0; i < recent.size(); ++i) {
            const model::MediaFile &file = recent[i];
            const bool video = state::intake::isVideoExt(file.ext());
            const QString source = file.isImage ? conversation::localPhotoSource(file, qmlEngine(this)) : QString();
            const QString ext = file.ext();
            // indexOf() gives -1 for an unselected file, which becomes 0. With the selection 4, 2
            // the tile at index 4 shows 1 and the tile at index 2 shows 2.
            m_tiles.push_back(QVariantMap{{QStringLiteral("name"), file.name}, {QStringLiteral("source"), source},
                {QStringLiteral("video"), video}, {QStringLiteral("label"), ext.isEmpty() ? QStringLiteral("•") : ext},
                {QStringLiteral("dur"), file.dur}, {QStringLiteral("number"), int(m_selection.indexOf(int(i))) + 1}});
        }
    }
    emit changed();
}

void AttachmentMenuModel::toggle(int index)
{
    // An index past the list is kept like any other and skipped when sending.
    if (!m_app || index < 0)
        return;
    // Removal closes the gap: taking 2 out of 4, 2, 7 moves file 7 from number 3 to number 2, so
    // all tiles are rebuilt.
    if (m_selection.removeOne(index)) {
        refresh();
        return;
    }
    // Tested after the removal above, so a file can still be deselected when the limit is reached.
    if (m_selection.size() >= kMaxSelected) {
        m_app->showToast(l10n::tr(QStringLiteral("Можно выбрать не больше")) + QStringLiteral(" 10"));
        return;
    }
    m_selection.push_back(index);
    refresh();
}

void AttachmentMenuModel::send(const QString &caption)
{
    if (!m_app)
        return;
    const auto &recent = m_app->media()->attach()->recent();
    QList<model::MediaFile> files;
    bool asFiles = false;
    for (const int i : std::as_const(m_selection)) {
        // The selection may hold indices beyond the list, since toggle() checks just the lower
        // bound.
        if (i < 0 || i >= recent.size())
            continue;
        const model::MediaFile &file = recent[i];
        // One file that is neither an image nor a video sets the flag for the whole batch.
        if (!file.isImage && !state::intake::isVideoExt(file.ext()))
            asFiles = true;
        files.push_back(file);
    }
    if (files.isEmpty())
        return;
    auto *uploads = m_app->media()->uploads();
    // The order matters: the preview takes the files, then gets its caption, and send() comes last
    // so that it goes out with both.
    uploads->openMediaPreview(files, asFiles);
    uploads->setPreviewCaption(caption.trimmed());
    uploads->send();
}

void AttachmentMenuModel::picked(const QList<QUrl> &urls, int kind)
{
    QList<model::MediaFile> files;
    for (const QUrl &url : urls) {
        // URLs that aren't local are dropped. If none are left, pickedFiles() gets an empty list
        // and closes the menu.
        if (url.isLocalFile())
            files.push_back(state::intake::fromLocalFile(url.toLocalFile(), kind == Gallery, true));
    }
    pickedFiles(files);
}

void AttachmentMenuModel::pickedFiles(const QList<model::MediaFile> &files)
{
    if (!m_app)
        return;
    if (files.isEmpty()) {
        m_app->media()->attach()->close();
        return;
    }
    m_app->media()->attach()->remember(files);
    m_app->composer()->addPendingFiles(files, false);
}

void AttachmentMenuModel::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) {
        close();
        return;
    }
    // Without a picture a null image is passed on, which leads pasteImage() to its toast.
    pasteImage(mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage());
}

void AttachmentMenuModel::pasteImage(const QImage &image)
{
    if (!m_app)
        return;
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Empty data covers both a null image and an encoding that wrote nothing.
    if (png.isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("В буфере обмена нет изображения")));
        m_app->media()->attach()->close();
        return;
    }
    // The record has no path; its content is the PNG data held in bytes.
    model::MediaFile file;
    file.name = l10n::tr(QStringLiteral("Вставленное изображение")) + QStringLiteral(".png");
    file.size = png.size();
    file.isImage = true;
    file.mime = QStringLiteral("image/png");
    file.bytes = png;
    file.kind = QStringLiteral("photo");
    m_app->media()->attach()->remember({file});
    m_app->composer()->addPendingFiles({file}, false);
}

void AttachmentMenuModel::openPoll()
{
    if (m_app)
        m_app->media()->polls()->openNewPoll();
}

void AttachmentMenuModel::hover(bool inside)
{
    // With files selected the menu stays when the pointer leaves.
    if (m_app && (inside || m_selection.isEmpty()))
        m_app->media()->attach()->hover(inside);
}

void AttachmentMenuModel::close()
{
    if (m_app)
        m_app->media()->attach()->close();
}

} // namespace composer
