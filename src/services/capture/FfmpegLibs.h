/*
 * Declares a table of pointers to FFmpeg functions, so that code can call them without linking the
 * libraries. The FFmpeg headers are needed at compile time for the types, constants and version
 * numbers; the addresses come at run time. A single macro list drives both the members declared
 * here and the lookups in FfmpegLibs.cpp, which keeps the two in step. Callers ask get() for the
 * table, check it for null and then call through the pointer, while prepare() can be called
 * beforehand to take the loading off their thread.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

namespace services {

// The FFmpeg functions the note encoder calls, from the libraries opened on the first note. They are not linked:
// linked, FFmpeg's five libraries and the sixty-odd codec, protocol and network libraries behind them were loaded
// and relocated at every start (with libheif's, about 14 MiB of the sign-in card's memory) for a feature used
// after sign-in, if at all. Each member has the type of the function it is named after.
struct FfmpegLibs
{
#define TALVIK_FFMPEG_FUNCTIONS(X)                                                                                     \
    X(av_audio_fifo_alloc)                                                                                             \
    X(av_audio_fifo_free)                                                                                              \
    X(av_audio_fifo_read)                                                                                              \
    X(av_audio_fifo_size)                                                                                              \
    X(av_audio_fifo_write)                                                                                             \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set)                                                                                                     \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_make_writable)                                                                                          \
    X(av_frame_unref)                                                                                                  \
    X(av_freep)                                                                                                        \
    X(av_interleaved_write_frame)                                                                                      \
    X(av_log_set_level)                                                                                                \
    X(av_opt_set)                                                                                                      \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_samples_alloc_array_and_samples)                                                                              \
    X(av_samples_set_silence)                                                                                          \
    X(av_strerror)                                                                                                     \
    X(av_write_trailer)                                                                                                \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_encoder)                                                                                            \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_closep)                                                                                                     \
    X(avio_open)                                                                                                       \
    X(sws_freeContext)                                                                                                 \
    X(sws_getCachedContext)                                                                                            \
    X(sws_scale)                                                                                                       \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)

// For swr_init this gives "decltype(&::swr_init) swr_init = nullptr;", a pointer with the
// signature from the header, so the compiler checks arguments as it would in a direct call. The
// leading :: picks the global function and not the member of the same name. decltype doesn't
// evaluate its operand, so the mention creates no reference for the linker to satisfy. The macro
// brings its own semicolon, since the list puts no separator between entries.
#define TALVIK_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    // Declares one pointer per entry, null until load() assigns it. Code that has a table from
    // get() may call any member without a check, because a table with a gap is never returned. The
    // struct doesn't hold the libraries that the pointers lead into; FfmpegLibs.cpp keeps those
    // next to the table in the same static object, so use the pointer from get() instead of
    // building a table elsewhere.
    TALVIK_FFMPEG_FUNCTIONS(TALVIK_FFMPEG_MEMBER)
#undef TALVIK_FFMPEG_MEMBER

    // The functions, the libraries opened on the first call (thread-safe, once per process); null when a
    // library or a function is missing, with `error` saying which.
    static const FfmpegLibs *get(QString *error = nullptr);
    // The same on a worker thread, once; a `get` meanwhile waits for it.
    static void prepare();
};

} // namespace services
