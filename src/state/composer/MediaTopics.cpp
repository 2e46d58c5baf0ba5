/*
 * Passes the files collected by the composer to the upload preview, and ties the preview and the
 * poll creator to the window's overlays, which ask here what is open and close it by rank.
 */
#include "state/composer/MediaTopics.h"

#include "state/composer/ComposerState.h"

namespace state {

void MediaTopics::connectFiles(ComposerState &composer)
{
    // An open preview is joined in its own mode, so asFiles counts only when a new one opens.
    connect(&composer, &ComposerState::filesPending, this, [this](const QList<model::MediaFile> &files, bool asFiles) {
        if (m_uploads->previewOpen())
            m_uploads->addToPreview(files);
        else if (asFiles)
            m_uploads->openMediaPreview(files, true);
        else
            m_uploads->addPendingFiles(files);
    });
}

void MediaTopics::wireShell(OverlayState &overlays)
{
    overlays.addOverlay(Overlay::FilePreview, this);
    overlays.addOverlay(Overlay::NewPoll, this);
    // The overlays object is the connection's context, so the captured reference is not used after
    // its destruction.
    connect(m_uploads, &MediaSendState::previewChanged, &overlays, [this, &overlays] {
        if (m_uploads->previewOpen())
            m_attach->close();
        emit overlays.overlaysChanged();
    });
    connect(m_polls, &PollState::newPollOpenChanged, &overlays, [this, &overlays] {
        if (m_polls->newPollOpen())
            m_attach->close();
        emit overlays.overlaysChanged();
    });
}

// Ranks other than the two registered above read as closed.
bool MediaTopics::overlayOpen(Overlay rank) const
{
    if (rank == Overlay::FilePreview)
        return m_uploads->previewOpen();
    if (rank == Overlay::NewPoll)
        return m_polls->newPollOpen();
    return false;
}

void MediaTopics::closeOverlay(Overlay rank)
{
    if (rank == Overlay::FilePreview)
        m_uploads->cancelPreview();
    else if (rank == Overlay::NewPoll)
        m_polls->closeNewPoll();
}

} // namespace state
