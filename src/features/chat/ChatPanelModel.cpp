/*
 * Keeps the conversation panel's drag and layout state and passes dropped files to the composer.
 * Pointer moves choose the photo or file side from the panel width, and drop() uses the side
 * chosen last. Setters signal only on a real change, which keeps bindings quiet.
 */
#include "features/chat/ChatPanelModel.h"

namespace chat {

std::optional<bool> dropAsPhotoAt(double x, double width)
{
    // An empty result makes dragMoved keep the side it had. At width 800, x 399 gives photos and x
    // 400 gives files.
    if (width <= 0)
        return std::nullopt;
    return x < width / 2;
}

ChatPanelModel::ChatPanelModel(QObject *parent)
    : QObject(parent)
{ }

void ChatPanelModel::setApp(state::AppState *app)
{
    if (m_app != app) {
        m_app = app;
        emit appChanged();
    }
}

void ChatPanelModel::setPanelWidth(double width)
{
    if (!qFuzzyCompare(m_width, width)) {
        m_width = width;
        emit panelWidthChanged();
    }
}

void ChatPanelModel::setHeaderHeight(double height)
{
    // An unset optional differs from any number, so the first measurement signals even when it
    // equals the default.
    if (m_headerHeight != height) {
        m_headerHeight = height;
        emit insetsChanged();
    }
}

void ChatPanelModel::setComposerHeight(double height)
{
    if (m_composerHeight != height) {
        m_composerHeight = height;
        emit insetsChanged();
    }
}

void ChatPanelModel::dragEntered()
{
    if (!m_dragging) {
        m_dragging = true;
        emit dragChanged();
    }
}

void ChatPanelModel::dragExited()
{
    if (m_dragging) {
        m_dragging = false;
        emit dragChanged();
    }
}

void ChatPanelModel::dragMoved(double x)
{
    const auto left = dropAsPhotoAt(x, m_width);
    if (left && *left != m_dropAsPhoto) {
        m_dropAsPhoto = *left;
        emit dragChanged();
    }
}

bool ChatPanelModel::drop(const QList<QUrl> &urls)
{
    const bool asFiles = !m_dropAsPhoto;
    dragExited();
    QList<model::MediaFile> files;
    int taken = 0;
    for (const QUrl &url : urls) {
        if (taken == kMaxDroppedFiles)
            break;
        // Folders are not taken and do not count toward the ten; a file that cannot be read is left out.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            continue;
        ++taken;
        if (auto file = common::droppedFile(url))
            files << *file;
    }
    // The drag has already ended by now, so a refused drop leaves no highlight behind.
    if (files.isEmpty() || !m_app)
        return false;
    m_app->composer()->addPendingFiles(files, asFiles);
    return true;
}

} // namespace chat
