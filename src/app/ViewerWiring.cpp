/*
 * Ties the viewer state of one application state to a QML engine. With a media cache, a single
 * address object serves both the viewer and the playback state, and pictures come from that cache;
 * with a null cache those are left unset here. The callbacks hold guarded pointers, since the
 * cache or the engine may go before the viewer does.
 */
#include "app/ViewerWiring.h"

#include "app/windows/WindowControls.h"
#include "features/viewer/PipWindows.h"
#include "services/media/MediaCache.h"
#include "services/media/MediaHost.h"
#include "services/media/MediaImage.h"
#include "state/AppState.h"
#include "state/media/ViewerState.h"

#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

namespace app {

namespace {

// Answers address requests from its own host value and goes to the cache only for file bytes,
// which is why only the cache needs a guarded pointer.
class HostAddresses : public QObject, public state::MediaAddresses
{
public:
    HostAddresses(services::MediaCache *cache, QObject *parent)
        : QObject(parent)
        , m_host(cache->host())
        , m_cache(cache)
    { }
    QString absoluteUploadUrl(const QString &pathOrUrl) const override { return m_host.absoluteUploadUrl(pathOrUrl); }
    QCoro::Task<QString> playableMediaUrl(QString pathOrUrl) const override
    {
        return m_host.playableMediaUrl(std::move(pathOrUrl));
    }
    QCoro::Task<QString> resignedMediaUrl(QString pathOrUrl) const override
    {
        QStringList one;
        // Copied and not moved, because the fallback below still needs the path when no signed
        // address comes back.
        one << pathOrUrl;
        const QStringList signedUrls = co_await m_host.resignMediaUrls(one);
        co_return signedUrls.isEmpty() ? m_host.absoluteUploadUrl(pathOrUrl)
                                       : m_host.absoluteUploadUrl(signedUrls.first());
    }

    QCoro::Task<std::optional<QByteArray>> fileBytes(QString pathOrUrl) const override
    {
        if (!m_cache)
            co_return std::nullopt;
        auto fetched = co_await m_cache->bytes(std::move(pathOrUrl));
        // A successful status alone is not enough: the value is optional and is dereferenced
        // below.
        if (!fetched.ok() || !fetched.value)
            co_return std::nullopt;
        co_return std::move(*fetched.value);
    }

private:
    services::MediaHost m_host;
    QPointer<services::MediaCache> m_cache;
};

} // namespace

void wireViewer(QQmlEngine &engine, state::AppState &appState, services::MediaCache *cache)
{
    state::ViewerState *viewer = appState.viewer();
    if (cache) {
        // The application state is the parent and deletes the object with itself.
        auto *addresses = new HostAddresses(cache, &appState);
        viewer->setAddresses(addresses);
        appState.playback()->setAddresses(addresses);
        QPointer<services::MediaCache> media(cache);
        viewer->items()->setSourceOf([media](const QString &url) {
            // Once the cache is gone, each picture gets an empty address.
            return media ? media->imageSource(services::MediaImage{url, std::nullopt, 1.0}) : QUrl();
        });
    }
    auto *windows = new viewer::PipWindows(&engine, viewer, &appState);
    viewer->pipWindow()->setHost(windows);
    QPointer<QQmlEngine> owner(&engine);
    viewer->setFocusWindow([owner] {
        // The window this engine's controls drive: the main window or a popped chat, never the video's own
        // window, which shares the engine. Activated, it gets the keys again (Escape closes the viewer).
        QWindow *window = owner ? WindowControls::of(owner.data())->window() : nullptr;
        if (!window)
            return;
        // Shown first, since a hidden window cannot take the focus.
        window->show();
        window->requestActivate();
    });
}

} // namespace app
