#include "services/capture/FfmpegLibs.h"

#include <QLibrary>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

#include <memory>
#include <vector>

namespace services {

namespace {

struct Loaded
{
    FfmpegLibs functions;
    // Held with the functions they gave, for the rest of the process.
    std::vector<std::unique_ptr<QLibrary>> libraries;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded out;
    // By the major versions of the headers built against, which are the libraries' file names.
    const std::pair<const char *, int> names[] = {
        {"avutil", LIBAVUTIL_VERSION_MAJOR},
        {"swresample", LIBSWRESAMPLE_VERSION_MAJOR},
        {"swscale", LIBSWSCALE_VERSION_MAJOR},
        {"avcodec", LIBAVCODEC_VERSION_MAJOR},
        {"avformat", LIBAVFORMAT_VERSION_MAJOR},
    };
    std::vector<std::unique_ptr<QLibrary>> &libraries = out.libraries;
    for (const auto &[name, major] : names) {
        auto library = std::make_unique<QLibrary>(QLatin1String(name), major);
        if (!library->load()) {
            out.error = QStringLiteral("FFmpeg library missing: %1").arg(library->errorString());
            return out;
        }
        libraries.push_back(std::move(library));
    }
    const auto resolve = [&libraries](const char *symbol) -> QFunctionPointer {
        for (const auto &library : libraries) {
            if (QFunctionPointer function = library->resolve(symbol))
                return function;
        }
        return nullptr;
    };
    QStringList missing;
#define TALVIK_FFMPEG_RESOLVE(name)                                                                                    \
    out.functions.name = reinterpret_cast<decltype(&::name)>(resolve(#name));                                          \
    if (!out.functions.name)                                                                                           \
        missing << QStringLiteral(#name);
    TALVIK_FFMPEG_FUNCTIONS(TALVIK_FFMPEG_RESOLVE)
#undef TALVIK_FFMPEG_RESOLVE
    if (!missing.isEmpty()) {
        out.error = QStringLiteral("FFmpeg functions missing: ") + missing.join(QStringLiteral(", "));
        return out;
    }
    // The encoders' statistics would fill the log on every note.
    out.functions.av_log_set_level(AV_LOG_ERROR);
    out.ok = true;
    return out;
}

} // namespace

const FfmpegLibs *FfmpegLibs::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}

void FfmpegLibs::prepare()
{
    static std::atomic_bool asked = false;
    if (!asked.exchange(true))
        QThreadPool::globalInstance()->start([] { get(); });
}

} // namespace services
