#include "services/rtc/RoomBackend.h"
#include "services/rtc/RoomStub.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>

#include <atomic>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcRtcModule, "talvik.rtc.module")

// The room client's functions, over the media library opened at the first of them (or by `preloadBackend`).
// The library is looked for beside the file that holds this code (the build folder, or the installed
// program's library folder), never on a path the environment names.
namespace rtc {
namespace {

std::atomic<bool> g_loaded{false};

#ifdef TALVIK_RTC_REAL
Backend *openBackend()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&openBackend), &self) == 0 || !self.dli_fname)
        return createUnavailableBackend(QStringLiteral("room client unavailable: its own file was not found"));
    const QString path = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() + QLatin1Char('/')
        + QLatin1String(kBackendLibrary);
    // Never closed: its objects live until the process ends.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const QString why = QStringLiteral("room client unavailable: %1").arg(QString::fromLocal8Bit(dlerror()));
        qCWarning(lcRtcModule).noquote() << why;
        return createUnavailableBackend(why);
    }
    auto *entry = reinterpret_cast<Backend *(*)()>(dlsym(handle, kBackendEntry));
    if (!entry) {
        const QString why = QStringLiteral("room client unavailable: %1 has no %2").arg(path, kBackendEntry);
        qCWarning(lcRtcModule).noquote() << why;
        return createUnavailableBackend(why);
    }
    g_loaded = true;
    return entry();
}
#else
Backend *openBackend()
{
    return createUnavailableBackend(QStringLiteral("room client unavailable"));
}
#endif

Backend &backend()
{
    static Backend *const opened = openBackend();
    return *opened;
}

} // namespace

void preloadBackend()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Opening the library maps some 30 libraries (tens of milliseconds), and the stack's first preparation reads
    // or builds GStreamer's plugin registry (up to a second on a fresh profile): neither on the window's loop.
    QThreadPool::globalInstance()->start([] { (void)backend().initialize(); });
}

bool backendLoaded()
{
    return g_loaded;
}

bool initialize()
{
    return backend().initialize();
}

std::unique_ptr<Room> createRoom(const RoomOptions &options)
{
    return backend().createRoom(options);
}

bool feedSignalForTest(Room &room, const QByteArray &message)
{
    return backend().feedSignalForTest(room, message);
}

DeviceRegistry &deviceRegistry()
{
    return backend().deviceRegistry();
}

std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &options)
{
    return backend().createCameraPreview(options);
}

} // namespace rtc
