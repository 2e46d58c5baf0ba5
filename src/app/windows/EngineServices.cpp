#include "app/windows/EngineServices.h"

#include "app/windows/WindowControls.h"
#include "features/common/AppEnv.h"
#include "features/conversation/LinkConfirm.h"
#include "features/conversation/LocalPictures.h"
#include "services/activity/NowPlayingChannel.h"
#include "widgets/ViewEnv.h"

#include <QQmlEngine>

namespace app {

namespace {

constexpr const char *kRegisteredProperty = "_zelmorServices";

// Owns the main engine's now-playing channel for as long as the engine lives; the channel (and its reader on the
// session bus) is made on first use.
class NowPlayingHolder : public QObject
{
public:
    explicit NowPlayingHolder(QQmlEngine &engine)
        : QObject(&engine)
    {
        setObjectName(services::NowPlayingChannel::kName);
    }
    std::shared_ptr<services::NowPlayingChannel> channel()
    {
        if (!m_channel)
            m_channel = std::make_shared<services::NowPlayingChannel>();
        return m_channel;
    }

private:
    std::shared_ptr<services::NowPlayingChannel> m_channel;
};

NowPlayingHolder *holderOf(const QQmlEngine &engine)
{
    return dynamic_cast<NowPlayingHolder *>(
        engine.findChild<QObject *>(services::NowPlayingChannel::kName, Qt::FindDirectChildrenOnly));
}

const EngineService kServices[] = {
    // Window management: size, position, frameless title bar, always on top, full screen, drag.
    {"window_controls", [](QQmlEngine &engine) { WindowControls::of(&engine); }},
    // The theme, translations and toast the view kit reads, and the window's application state.
    {"view_env", [](QQmlEngine &engine) { widgets::ViewEnv::of(&engine); }},
    {"app_env", [](QQmlEngine &engine) { common::AppEnv::of(&engine); }},
    // Pictures held only in memory: pasted or dropped images, photographs not yet sent.
    {"local_pictures",
        [](QQmlEngine &engine) {
            if (!engine.imageProvider(QString::fromLatin1(conversation::LocalPictures::kName)))
                engine.addImageProvider(
                    QString::fromLatin1(conversation::LocalPictures::kName), new conversation::LocalPictures);
        }},
    // Links opened in the system's handler, after the user confirmed them.
    {"link_confirm", [](QQmlEngine &engine) { conversation::LinkConfirm::of(&engine); }},
};

void record(QQmlEngine &engine, const QString &key)
{
    QStringList keys = engine.property(kRegisteredProperty).toStringList();
    keys << key;
    engine.setProperty(kRegisteredProperty, keys);
}

} // namespace

std::span<const EngineService> engineServices()
{
    return kServices;
}

void registerAllServices(QQmlEngine &engine)
{
    for (const EngineService &service : kServices) {
        service.registerOn(engine);
        record(engine, QString::fromLatin1(service.key));
    }
}

void registerNowPlaying(QQmlEngine &engine)
{
    if (holderOf(engine))
        return;
    new NowPlayingHolder(engine);
    record(engine, services::NowPlayingChannel::kName);
}

QStringList registeredServices(const QQmlEngine &engine)
{
    return engine.property(kRegisteredProperty).toStringList();
}

std::shared_ptr<services::NowPlayingChannel> nowPlayingOf(const QQmlEngine &engine)
{
    NowPlayingHolder *holder = holderOf(engine);
    return holder ? holder->channel() : nullptr;
}

} // namespace app
