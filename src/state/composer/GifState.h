#pragma once

#include "models/GifData.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <vector>

namespace state {

class ChatStore;
class ComposerState;
class MediaBackend;
class MessageStore;
class StateContext;

// The GIF tab of the input panel: trending and search pages of 24 from the service's GIF proxy, the favourite
// GIFs kept with the service, and sending a GIF. An answer of an older query or page is dropped.
class GifState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString gifQuery READ gifQuery NOTIFY gifsChanged)
    Q_PROPERTY(bool gifsLoading READ gifsLoading NOTIFY gifsChanged)
    Q_PROPERTY(bool gifsHasMore READ gifsHasMore NOTIFY gifsChanged)
    Q_PROPERTY(int gifCount READ gifCount NOTIFY gifsChanged)
    Q_PROPERTY(int favoriteCount READ favoriteCount NOTIFY favoritesChanged)
public:
    GifState(
        StateContext &ctx, ChatStore &chats, MessageStore &msgs, ComposerState &composer, QObject *parent = nullptr);

    void setBackend(MediaBackend *backend) { m_backend = backend; }

    const std::vector<model::GifData> &gifs() const { return m_gifs; }
    const std::vector<model::GifData> &favoriteGifs() const { return m_favorites; }
    const QString &gifQuery() const { return m_query; }
    int gifPage() const { return m_page; }
    bool gifsLoading() const { return m_loading; }
    bool gifsHasMore() const { return m_hasMore; }
    int gifCount() const { return int(m_gifs.size()); }
    int favoriteCount() const { return int(m_favorites.size()); }

    QCoro::Task<> loadFavoriteGifs();
    QCoro::Task<> searchGifs(QString query);
    QCoro::Task<> loadTrendingGifs();
    QCoro::Task<> loadMoreGifs();
    Q_INVOKABLE bool isFavoriteGif(const QString &id) const { return !id.isEmpty() && m_favoriteIds.contains(id); }
    QCoro::Task<> toggleFavoriteGif(model::GifData gif);
    // Sends to the open chat; the answer's id is adopted, a failure marks the message failed with a toast.
    QCoro::Task<> sendGif(model::GifData gif);

    void clearSession();

signals:
    void gifsChanged();
    void favoritesChanged();

private:
    QCoro::Task<> loadFirst(QString query);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ComposerState &m_composer;
    MediaBackend *m_backend = nullptr;
    std::vector<model::GifData> m_gifs;
    std::vector<model::GifData> m_favorites;
    QSet<QString> m_favoriteIds;
    QString m_query;
    int m_page = 0;
    bool m_loading = false;
    bool m_hasMore = false;
    quint64 m_request = 0; // raised by each first page: answers of an older one are dropped
    quint64 m_session = 0;
};

} // namespace state
