/*
 * Keeps the GIF lists and the favourites, and applies a user's action locally before the service
 * answers: a favourite flips and a sent GIF appears at once, and the answer then confirms or
 * corrects it. Before waiting on the service, a coroutine copies m_session and takes a QPointer to
 * this, and it checks both on resuming, so an answer that comes after clearSession() or
 * destruction touches nothing. List loads also compare m_request, which loadFirst() raises and
 * loadMoreGifs() shares.
 */
#include "state/composer/GifState.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/composer/ComposerState.h"
#include "state/composer/MediaPorts.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/PostingRights.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageStore.h"

#include <QPointer>

namespace state {

GifState::GifState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ComposerState &composer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_composer(composer)
{ }

QCoro::Task<> GifState::loadFavoriteGifs()
{
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 session = m_session;
    auto result = co_await m_backend->listFavoriteGifs();
    if (!self || session != m_session)
        co_return;
    // The id set mirrors the list for quick lookups, so both are rebuilt together; a failed answer
    // leaves them empty.
    m_favorites = result.ok() ? *result.value : std::vector<model::GifData>{};
    m_favoriteIds.clear();
    for (const auto &gif : m_favorites)
        m_favoriteIds.insert(gif.id);
    emit favoritesChanged();
}

QCoro::Task<> GifState::searchGifs(QString query)
{
    co_await loadFirst(query.trimmed());
}

QCoro::Task<> GifState::loadTrendingGifs()
{
    co_await loadFirst(QString());
}

QCoro::Task<> GifState::loadFirst(QString query)
{
    m_loading = true;
    m_query = query;
    m_page = 1;
    const quint64 request = ++m_request;
    emit gifsChanged();
    if (!m_backend) {
        m_loading = false;
        emit gifsChanged();
        co_return;
    }
    QPointer self(this);
    const quint64 session = m_session;
    services::Result<GifPage> result = services::Result<GifPage>::failure(services::Status::Internal, {});
    if (query.isEmpty())
        result = co_await m_backend->trendingGifs(1);
    else
        result = co_await m_backend->searchGifs(query, 1);
    // m_loading is left alone here, since the newer request or clearSession() has set it already.
    if (!self || session != m_session || request != m_request)
        co_return; // a newer query was asked since; its answer decides
    if (result.ok()) {
        m_gifs = result.value->items;
        m_hasMore = result.value->hasNext;
    }
    m_loading = false;
    emit gifsChanged();
}

QCoro::Task<> GifState::loadMoreGifs()
{
    // m_loading admits one page at a time, so two calls in a row cannot ask for the same page or
    // append out of order.
    if (m_loading || !m_hasMore || !m_backend)
        co_return;
    m_loading = true;
    ++m_page;
    // m_request is read, not raised: the page belongs to the list that loadFirst() began, and a
    // new first page makes it stale.
    const quint64 request = m_request;
    const QString query = m_query;
    const int page = m_page;
    emit gifsChanged();
    QPointer self(this);
    const quint64 session = m_session;
    services::Result<GifPage> result = services::Result<GifPage>::failure(services::Status::Internal, {});
    if (query.isEmpty())
        result = co_await m_backend->trendingGifs(page);
    else
        result = co_await m_backend->searchGifs(query, page);
    if (!self || session != m_session || request != m_request)
        co_return; // the list shows another query now
    if (result.ok()) {
        m_gifs.insert(m_gifs.end(), result.value->items.begin(), result.value->items.end());
        m_hasMore = result.value->hasNext;
    } else {
        // After a failure on page 4 the count returns to 3, so the next call asks for 4 again.
        --m_page;
    }
    m_loading = false;
    emit gifsChanged();
}

QCoro::Task<> GifState::toggleFavoriteGif(model::GifData gif)
{
    if (gif.id.isEmpty())
        co_return;
    // drop and add hold a bare this, so after the wait they may run only behind the self check.
    const auto drop = [this](const QString &id) {
        m_favoriteIds.remove(id);
        std::erase_if(m_favorites, [&](const model::GifData &g) { return g.id == id; });
    };
    const auto add = [this](const model::GifData &g) {
        m_favoriteIds.insert(g.id);
        if (std::none_of(m_favorites.begin(), m_favorites.end(), [&](const auto &f) { return f.id == g.id; }))
            m_favorites.insert(m_favorites.begin(), g);
    };
    const bool now = !m_favoriteIds.contains(gif.id);
    now ? add(gif) : drop(gif.id);
    emit favoritesChanged();
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 session = m_session;
    auto result = co_await m_backend->toggleFavoriteGif(gif);
    if (!self || session != m_session || !result.ok())
        co_return;
    // The set is read afresh because it may have changed during the wait. If the GIF was added
    // here but the service answers false, it is dropped again and the signal repeats.
    if (*result.value != m_favoriteIds.contains(gif.id)) {
        *result.value ? add(gif) : drop(gif.id);
        emit favoritesChanged();
    }
}

QCoro::Task<> GifState::sendGif(model::GifData gif)
{
    const QString chatId = m_chats.active();
    if (chatId.isEmpty() || rejectIfCannotPost(m_ctx, m_chats, chatId))
        co_return;
    m_composer.promoteDraftChat();
    // Reply and thread are copied before setReplyTo() clears the reply below; the echo and the
    // request both use these copies.
    const std::optional<model::ReplyQuote> reply = m_composer.effectiveSendReply();
    const QString thread = m_composer.openThreadRootId();
    auto message = std::make_shared<model::Message>();
    message->out = true;
    message->gif = gif;
    message->time = m_ctx.nowTime();
    message->date = m_ctx.nowDate();
    message->timeUnix = m_ctx.nowUnix();
    message->reply = reply;
    message->setThreadRootId(thread);
    m_msgs.append(chatId, message);
    if (auto *sounds = m_ctx.sounds())
        sounds->send();
    m_ctx.bumpMsgs();
    m_composer.setReplyTo(std::nullopt);
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 session = m_session;
    SendPartsSpec parts;
    parts.gif = gif;
    parts.reply = reply;
    parts.threadRootId = thread;
    auto answer = co_await m_backend->sendParts(chatId, QString(), std::move(parts));
    if (!self || session != m_session)
        co_return;
    // An ok answer without an id counts as failed too. The echo has no id yet, so it is named by
    // its pointer, which the shared_ptr here keeps valid through the wait.
    if (!answer.ok() || !answer.value->id || answer.value->id->isEmpty()) {
        message->setUploadStatus(QStringLiteral("failed"));
        m_msgs.refresh(chatId, message.get());
        m_ctx.bumpMsgs();
        m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
        co_return;
    }
    if (m_msgs.containsId(chatId, *answer.value->id)) {
        // The stream copy of this send is shown already: the echo goes, so the GIF is there once.
        m_msgs.removeRecord(chatId, message.get());
        m_ctx.bumpMsgs();
        co_return;
    }
    message->id = answer.value->id;
    // Zero values are not taken over, so the local time set above stays when the answer brings
    // none.
    if (answer.value->seq > 0)
        message->seq = answer.value->seq;
    if (answer.value->timeUnix > 0)
        message->timeUnix = answer.value->timeUnix;
    m_msgs.refresh(chatId, message.get());
    m_ctx.bumpMsgs();
}

void GifState::clearSession()
{
    // Raised before the signals, so a load that a slot starts from them already belongs to the new
    // session.
    ++m_session;
    m_gifs.clear();
    m_favorites.clear();
    m_favoriteIds.clear();
    m_query.clear();
    m_page = 0;
    m_loading = false;
    m_hasMore = false;
    emit gifsChanged();
    emit favoritesChanged();
}

} // namespace state
