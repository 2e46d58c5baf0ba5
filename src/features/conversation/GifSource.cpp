/*
 * Turns the address of a GIF into the URL of its file in the shared media cache. Setting an
 * address clears the old source and starts a load; the load ends in a local file URL or in the
 * failed state, unless a newer address has overtaken it.
 */
#include "features/conversation/GifSource.h"

#include "services/media/MediaCache.h"
#include "state/Detach.h"
#include "widgets/AvatarLook.h"

#include <QFileInfo>
#include <QPointer>

namespace conversation {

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
    // The ticket also moves on for an empty address, so clearing it makes a load still under way
    // drop its result.
    const quint64 ticket = ++m_ticket;
    if (!address.isEmpty())
        state::detach(load(address, ticket), QStringLiteral("GifSource")); // a late answer is dropped by its ticket
}

void GifSource::setSource(const QUrl &source, bool failed)
{
    if (source == m_source && failed == m_failed)
        return;
    m_source = source;
    m_failed = failed;
    emit sourceChanged();
}

QCoro::Task<> GifSource::load(QString address, quint64 ticket)
{
    QPointer<services::MediaCache> cache = widgets::AvatarLook::instance()->cache();
    if (!cache || cache->cacheKey(address).isEmpty()) {
        setSource({}, true);
        co_return;
    }
    QPointer self(this);
    const auto bytes = co_await cache->bytes(address);
    if (!self || ticket != m_ticket)
        co_return;
    if (!cache || !bytes.ok()) {
        setSource({}, true);
        co_return;
    }
    const QString path
        = cache->store()->directory() + u'/' + services::MediaCache::fileNameFor(cache->cacheKey(address));
    // The bytes themselves aren't used, only their file; if the cache holds none on disk, the load
    // counts as failed.
    if (QFileInfo(path).isFile())
        setSource(QUrl::fromLocalFile(path));
    else
        setSource({}, true);
}

} // namespace conversation
