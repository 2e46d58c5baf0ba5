/*
 * Turns a media address into a local file URL for playback by having the media cache fetch it.
 * setAddress() clears the source and starts load(), which sets the source once the file is on
 * disk; if the fetch fails it stays empty.
 */
#include "features/chat/GifSource.h"

#include "services/media/MediaCache.h"
#include "state/Detach.h"
#include "widgets/AvatarLook.h"

#include <QFileInfo>
#include <QPointer>

namespace chat {

GifSource::GifSource(QObject *parent)
    : QObject(parent)
{ }

void GifSource::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    setSource({});
    // The ticket rises even for an empty address, so a load still waiting is outdated too.
    const quint64 ticket = ++m_ticket;
    if (!address.isEmpty())
        state::detach(load(address, ticket), QStringLiteral("GifSource")); // a late answer is dropped by its ticket
}

void GifSource::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
}

QCoro::Task<> GifSource::load(QString address, quint64 ticket)
{
    QPointer<services::MediaCache> cache = widgets::AvatarLook::instance()->cache();
    if (!cache || cache->cacheKey(address).isEmpty())
        co_return;
    QPointer self(this);
    // Awaited so that the cache has the content; the bytes themselves are not used.
    const auto bytes = co_await cache->bytes(address);
    if (!self || !cache || ticket != m_ticket || !bytes.ok())
        co_return;
    const QString path
        = cache->store()->directory() + u'/' + services::MediaCache::fileNameFor(cache->cacheKey(address));
    if (QFileInfo(path).isFile())
        setSource(QUrl::fromLocalFile(path));
}

} // namespace chat
