#pragma once

#include "state/chatlist/ChatInfoState.h"
#include "state/composer/AttachMenuState.h"
#include "state/composer/GifState.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/PollState.h"
#include "state/composer/TranslationState.h"
#include "state/stores/OverlayState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace state {

class MediaBackend;

// The media topics of a window's state: the preview and uploads, polls, GIFs, translation and the chat-info
// writes, over one media port; and the attachment menu with the recent files.
class MediaTopics : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::MediaSendState *uploads READ uploads CONSTANT)
    Q_PROPERTY(state::PollState *polls READ polls CONSTANT)
    Q_PROPERTY(state::GifState *gifs READ gifs CONSTANT)
    Q_PROPERTY(state::TranslationState *translation READ translation CONSTANT)
    Q_PROPERTY(state::ChatInfoState *chatInfo READ chatInfo CONSTANT)
    Q_PROPERTY(state::AttachMenuState *attach READ attach CONSTANT)
public:
    MediaTopics(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
        ComposerState &composer, QObject *parent = nullptr)
        : QObject(parent)
        , m_uploads(new MediaSendState(ctx, chats, msgs, chatList, composer, this))
        , m_polls(new PollState(ctx, chats, msgs, chatList, composer, this))
        , m_gifs(new GifState(ctx, chats, msgs, composer, this))
        , m_translation(new TranslationState(ctx, msgs, this))
        , m_chatInfo(new ChatInfoState(ctx, chats, this))
        , m_attach(new AttachMenuState(ctx, this))
    {
        connectFiles(composer);
    }

    MediaSendState *uploads() const { return m_uploads; }
    PollState *polls() const { return m_polls; }
    GifState *gifs() const { return m_gifs; }
    TranslationState *translation() const { return m_translation; }
    ChatInfoState *chatInfo() const { return m_chatInfo; }
    AttachMenuState *attach() const { return m_attach; }

    // The preview and the poll creator close with Escape in their overlay ranks, and either closes the menu.
    void wireShell(OverlayState &overlays);
    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

    // None: nothing is sent, prepared or fetched.
    void setBackend(MediaBackend *backend)
    {
        m_backend = backend;
        m_uploads->setBackend(backend);
        m_polls->setBackend(backend);
        m_gifs->setBackend(backend);
        m_translation->setBackend(backend);
    }
    MediaBackend *backend() const { return m_backend; }

    void clearSession()
    {
        m_uploads->clearSession();
        m_polls->clearSession();
        m_gifs->clearSession();
        m_translation->clearSession();
        m_chatInfo->clearSession();
        m_attach->clearSession();
    }

private:
    // Files the composer collects (picked, dropped, pasted, photographed) open the preview or join it.
    void connectFiles(ComposerState &composer);

    MediaSendState *m_uploads;
    PollState *m_polls;
    GifState *m_gifs;
    TranslationState *m_translation;
    ChatInfoState *m_chatInfo;
    AttachMenuState *m_attach;
    MediaBackend *m_backend = nullptr;
};

} // namespace state
