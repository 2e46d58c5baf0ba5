/*
 * Opens the FFmpeg libraries at run time and fills the table of function pointers, all or nothing.
 * The result, failure included, is computed once in a function-local static and kept for the rest
 * of the process. prepare() merely causes that first computation early on a pool thread; an error
 * met there is stored and handed to whoever calls get() with a string later.
 */
#include "services/capture/FfmpegLibs.h"

#include "util/RuntimeLibraries.h"

#include <QStringList>
#include <QThreadPool>

#include <atomic>

namespace services {

namespace {

struct Loaded
{
    FfmpegLibs functions;
    util::RuntimeLibraries libraries; // with the functions they gave
    QString error;
    bool ok = false;
};

Loaded load()
{
    // The list runs from avutil, which the others depend on, up to avformat, which needs avcodec.
    Loaded out;
    // By the major versions of the headers built against, which are the libraries' file names.
    if (!out.libraries.load({
            {"avutil", LIBAVUTIL_VERSION_MAJOR},
            {"swresample", LIBSWRESAMPLE_VERSION_MAJOR},
            {"swscale", LIBSWSCALE_VERSION_MAJOR},
            {"avcodec", LIBAVCODEC_VERSION_MAJOR},
            {"avformat", LIBAVFORMAT_VERSION_MAJOR},
        })) {
        out.error = QStringLiteral("FFmpeg library missing: %1").arg(out.libraries.error());
        return out;
    }
    // Names are collected instead of stopping at the first, so the error lists everything that is
    // missing.
    QStringList missing;
#define TALVIK_FFMPEG_RESOLVE(name)                                                                                    \
    out.functions.name = reinterpret_cast<decltype(&::name)>(out.libraries.resolve(#name));                            \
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
