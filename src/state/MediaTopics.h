/*
 * Builds the media-related state objects of a window, hands them to QML as constant properties and
 * passes on the two calls that concern them together: setting the backend and clearing the
 * session. The objects share the context and stores given to the constructor.
 */
#pragma once

#include "state/ChatInfoState.h"
#include "state/GifState.h"
#include "state/MediaSendState.h"
#include "state/PollState.h"
#include "state/TranslationState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace state {

class MediaBackend;

// The media topics of a window's state: the preview and uploads, polls, GIFs, translation and the chat-info
// writes, over one media port.
class MediaTopics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::MediaSendState *uploads READ uploads CONSTANT)
    Q_PROPERTY(state::PollState *polls READ polls CONSTANT)
    Q_PROPERTY(state::GifState *gifs READ gifs CONSTANT)
    Q_PROPERTY(state::TranslationState *translation READ translation CONSTANT)
    Q_PROPERTY(state::ChatInfoState *chatInfo READ chatInfo CONSTANT)
public:
    // Each topic becomes a child of this object and is deleted with it. The references are passed
    // on to the topics, so what they refer to must outlive this object.
    MediaTopics(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
        ComposerState &composer, QObject *parent = nullptr)
        : QObject(parent)
        , m_uploads(new MediaSendState(ctx, chats, msgs, chatList, composer, this))
        , m_polls(new PollState(ctx, chats, msgs, chatList, composer, this))
        , m_gifs(new GifState(ctx, chats, msgs, composer, this))
        , m_translation(new TranslationState(ctx, msgs, this))
        , m_chatInfo(new ChatInfoState(ctx, chats, this))
    { }

    MediaSendState *uploads() const { return m_uploads; }
    PollState *polls() const { return m_polls; }
    GifState *gifs() const { return m_gifs; }
    TranslationState *translation() const { return m_translation; }
    ChatInfoState *chatInfo() const { return m_chatInfo; }

    // None: nothing is sent, prepared or fetched.
    void setBackend(MediaBackend *backend)
    {
        // Kept only so that backend() can return it; this class never deletes it. Changing it
        // means telling every topic below as well, or they would work with different ports.
        m_backend = backend;
        m_uploads->setBackend(backend);
        m_polls->setBackend(backend);
        m_gifs->setBackend(backend);
        m_translation->setBackend(backend);
    }
    MediaBackend *backend() const { return m_backend; }

    // Clears what the topics hold but keeps the objects, as the CONSTANT properties promise QML
    // that the pointers do not change. The backend stays set too.
    void clearSession()
    {
        m_uploads->clearSession();
        m_polls->clearSession();
        m_gifs->clearSession();
        m_translation->clearSession();
        m_chatInfo->clearSession();
    }

private:
    MediaSendState *m_uploads;
    PollState *m_polls;
    GifState *m_gifs;
    TranslationState *m_translation;
    ChatInfoState *m_chatInfo;
    MediaBackend *m_backend = nullptr;
};

} // namespace state
