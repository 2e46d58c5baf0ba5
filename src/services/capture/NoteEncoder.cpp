/*
 * Encodes 16-bit sound to AAC and pictures to H.264 and writes them into an MP4 file through the
 * FFmpeg function table. open() builds the encoders and writes the header; after that sound passes
 * through a resampler and a FIFO that cuts it into encoder frames, while pictures are cropped,
 * scaled and stamped with a frame number. Both paths end in drain(), which moves finished packets
 * into the file. finish() flushes each stage in that order and writes the trailer, whereas
 * abandon() only releases. Nothing here locks, so calls on one encoder must not overlap.
 */
#include "services/capture/NoteEncoder.h"

#include "services/capture/FfmpegLibs.h"

#include <cmath>
#include <limits>
#include <vector>

namespace services {

namespace {

QString avError(const FfmpegLibs *ff, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff->av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// Owns each FFmpeg object of a recording as a raw pointer, with null meaning not made. That lets
// close() run after a failure at any point of open().
struct NoteEncoder::Impl
{
    const FfmpegLibs *ff = nullptr; // from the first open on
    AVFormatContext *format = nullptr;
    AVCodecContext *audio = nullptr;
    AVStream *audioStream = nullptr;
    SwrContext *swr = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVFrame *audioFrame = nullptr;
    // Timestamp of the next audio frame, in samples at the encoder's rate; samplesIn counts frames
    // at the input's rate, so the two differ when the rates do.
    int64_t audioPts = 0;
    int64_t samplesIn = 0;
    PcmFormat input;

    AVCodecContext *video = nullptr;
    AVStream *videoStream = nullptr;
    SwsContext *sws = nullptr;
    AVFrame *videoFrame = nullptr;
    // Starts below zero so that a picture at time 0, with pts 0, isn't taken for a repeat.
    int64_t lastVideoPts = -1;
    int fps = 30;

    AVPacket *packet = nullptr;
    bool headerWritten = false;
    QString error;

    ~Impl() { close(); }

    // Returns false in every case, so a caller can record the error and leave in one statement. A
    // code of 0 gives the text alone, without FFmpeg's explanation.
    bool fail(const QString &what, int code = 0)
    {
        error = code && ff ? what + QStringLiteral(": ") + avError(ff, code) : what;
        return false;
    }

    // May run repeatedly and on a half-built state: the functions that take an address accept null
    // and reset the pointer. The FIFO and the scaler are freed by value, so their pointers are
    // cleared by hand. The error text is left alone.
    void close()
    {
        headerWritten = false;
        if (!ff)
            return; // nothing was made
        ff->avcodec_free_context(&audio);
        ff->avcodec_free_context(&video);
        ff->swr_free(&swr);
        if (fifo) {
            ff->av_audio_fifo_free(fifo);
            fifo = nullptr;
        }
        ff->av_frame_free(&audioFrame);
        ff->av_frame_free(&videoFrame);
        ff->sws_freeContext(sws);
        sws = nullptr;
        ff->av_packet_free(&packet);
        if (format) {
            // Freeing the format context doesn't close the file, so that has to happen first.
            if (format->pb)
                ff->avio_closep(&format->pb);
            ff->avformat_free_context(format);
            format = nullptr;
        }
    }

    // Hands one frame to the encoder and writes every packet that is ready. A null frame tells the
    // encoder that no more follow, which brings out the packets it still holds. EAGAIN isn't a
    // failure here: the encoder just wants more input.
    bool drain(AVCodecContext *ctx, AVStream *stream, AVFrame *frame)
    {
        int rc = ff->avcodec_send_frame(ctx, frame);
        if (rc < 0 && rc != AVERROR_EOF)
            return fail(QStringLiteral("encoding"), rc);
        while (true) {
            rc = ff->avcodec_receive_packet(ctx, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return fail(QStringLiteral("encoding"), rc);
            // Encoder and stream may count time differently, since the muxer can change the
            // stream's time base when it writes the header. With 1/30 and 1/15360, pts 3 becomes 3
            // * 512 = 1536.
            ff->av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round without an unref.
            rc = ff->av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return fail(QStringLiteral("writing"), rc);
        }
    }

    // Encodes whole frames and leaves the rest queued, unless this is the end. With a frame size
    // of 1024 and 2500 samples queued, two frames go out and 452 samples wait; with `last` they
    // form a third frame.
    bool encodeFifo(bool last)
    {
        const int frameSize = audio->frame_size;
        while (ff->av_audio_fifo_size(fifo) >= frameSize || (last && ff->av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(ff->av_audio_fifo_size(fifo), frameSize);
            // The encoder may still hold the previous buffer, so each round takes a new one. The
            // unref also clears the frame's fields, which is why they are all set again.
            ff->av_frame_unref(audioFrame);
            audioFrame->nb_samples = frameSize;
            audioFrame->format = audio->sample_fmt;
            audioFrame->sample_rate = audio->sample_rate;
            ff->av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
            if (int rc = ff->av_frame_get_buffer(audioFrame, 0); rc < 0)
                return fail(QStringLiteral("audio frame"), rc);
            // A short last frame is filled up with silence.
            ff->av_samples_set_silence(audioFrame->extended_data, 0, frameSize, kChannels, audio->sample_fmt);
            ff->av_audio_fifo_read(fifo, reinterpret_cast<void **>(audioFrame->extended_data), n);
            audioFrame->pts = audioPts;
            audioPts += frameSize;
            if (!drain(audio, audioStream, audioFrame))
                return false;
        }
        return true;
    }

    // Resamples to planar float and queues the result. Null input with 0 frames draws out what the
    // resampler has kept back, as finish() does.
    bool convertAudio(const uint8_t **in, int frames)
    {
        // An upper bound that includes samples buffered inside the resampler; the count really
        // produced is `got`.
        const int outCount = ff->swr_get_out_samples(swr, frames);
        if (outCount <= 0)
            return true;
        uint8_t **out = nullptr;
        if (int rc = ff->av_samples_alloc_array_and_samples(&out, nullptr, kChannels, outCount, AV_SAMPLE_FMT_FLTP, 0);
            rc < 0)
            return fail(QStringLiteral("audio buffer"), rc);
        const int got = ff->swr_convert(swr, out, outCount, in, frames);
        bool ok = got >= 0;
        if (got > 0)
            ok = ff->av_audio_fifo_write(fifo, reinterpret_cast<void **>(out), got) == got;
        // All channels share one block that starts at out[0], so it is freed first and the array
        // of channel pointers after it.
        ff->av_freep(&out[0]);
        ff->av_freep(&out);
        return ok ? encodeFifo(false) : fail(QStringLiteral("audio conversion"));
    }
};

NoteEncoder::NoteEncoder()
    : d(std::make_unique<Impl>())
{ }

NoteEncoder::~NoteEncoder() = default;

void NoteEncoder::prepare()
{
    FfmpegLibs::prepare();
}

bool NoteEncoder::isOpen() const
{
    return d->headerWritten;
}

QString NoteEncoder::lastError() const
{
    return d->error;
}

double NoteEncoder::audioSeconds() const
{
    return d->input.sampleRate > 0 ? double(d->samplesIn) / d->input.sampleRate : 0;
}

bool NoteEncoder::open(
    const QString &path, std::optional<PcmFormat> audio, std::optional<VideoFormat> video, QString *error)
{
    d->close();
    d->error.clear();
    // The error is copied out before close(), and each failing path in open() returns through here
    // so that nothing half-built remains.
    auto failed = [&] {
        if (error)
            *error = d->error;
        d->close();
        return false;
    };
    if (!d->ff)
        d->ff = FfmpegLibs::get(&d->error);
    const FfmpegLibs *ff = d->ff;
    if (!ff)
        return failed();
    const QByteArray file = path.toLocal8Bit();
    if (int rc = ff->avformat_alloc_output_context2(&d->format, nullptr, "mp4", file.constData()); rc < 0) {
        d->fail(QStringLiteral("container"), rc);
        return failed();
    }
    d->packet = ff->av_packet_alloc();
    // MP4 keeps the codec's parameters in the file header and not in the stream. The encoders must
    // learn this before they are opened.
    const bool globalHeader = d->format->oformat->flags & AVFMT_GLOBALHEADER;

    if (video) {
        // libx264 is preferred; with another H.264 encoder the two option calls below may find no
        // such option, and their result is ignored on purpose of the fallback.
        const AVCodec *codec = ff->avcodec_find_encoder_by_name("libx264");
        if (!codec)
            codec = ff->avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec) {
            d->fail(QStringLiteral("no H.264 encoder"));
            return failed();
        }
        d->fps = std::max(1, video->fps);
        d->video = ff->avcodec_alloc_context3(codec);
        // 4:2:0 colour halves both dimensions, so they are rounded down to even numbers: 481
        // becomes 480, and the least is 2.
        d->video->width = std::max(2, video->width & ~1);
        d->video->height = std::max(2, video->height & ~1);
        d->video->pix_fmt = AV_PIX_FMT_YUV420P;
        d->video->time_base = AVRational{1, d->fps};
        d->video->framerate = AVRational{d->fps, 1};
        // At most two seconds between key frames. Without B-frames packets leave in the order of
        // the pictures.
        d->video->gop_size = d->fps * 2;
        d->video->max_b_frames = 0;
        d->video->bit_rate = 1'000'000;
        ff->av_opt_set(d->video->priv_data, "preset", "veryfast", 0);
        ff->av_opt_set(d->video->priv_data, "tune", "zerolatency", 0);
        if (globalHeader)
            d->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = ff->avcodec_open2(d->video, codec, nullptr); rc < 0) {
            d->fail(QStringLiteral("H.264 encoder"), rc);
            return failed();
        }
        // The parameters are copied after avcodec_open2 because opening is what produces the
        // codec's header data.
        d->videoStream = ff->avformat_new_stream(d->format, nullptr);
        ff->avcodec_parameters_from_context(d->videoStream->codecpar, d->video);
        d->videoStream->time_base = d->video->time_base;
        d->videoFrame = ff->av_frame_alloc();
        d->videoFrame->format = AV_PIX_FMT_YUV420P;
        d->videoFrame->width = d->video->width;
        d->videoFrame->height = d->video->height;
        if (int rc = ff->av_frame_get_buffer(d->videoFrame, 0); rc < 0) {
            d->fail(QStringLiteral("video frame"), rc);
            return failed();
        }
    }

    if (audio) {
        const AVCodec *codec = ff->avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            d->fail(QStringLiteral("no AAC encoder"));
            return failed();
        }
        d->input = *audio;
        d->audio = ff->avcodec_alloc_context3(codec);
        d->audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        d->audio->sample_rate = kSampleRate;
        d->audio->bit_rate = kBitRate;
        d->audio->profile = FF_PROFILE_AAC_LOW;
        ff->av_channel_layout_default(&d->audio->ch_layout, kChannels);
        d->audio->time_base = AVRational{1, kSampleRate};
        if (globalHeader)
            d->audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = ff->avcodec_open2(d->audio, codec, nullptr); rc < 0) {
            d->fail(QStringLiteral("AAC encoder"), rc);
            return failed();
        }
        d->audioStream = ff->avformat_new_stream(d->format, nullptr);
        ff->avcodec_parameters_from_context(d->audioStream->codecpar, d->audio);
        d->audioStream->time_base = d->audio->time_base;

        AVChannelLayout inLayout;
        ff->av_channel_layout_default(&inLayout, std::max(1, audio->channels));
        const int rc = ff->swr_alloc_set_opts2(&d->swr, &d->audio->ch_layout, AV_SAMPLE_FMT_FLTP, kSampleRate,
            &inLayout, AV_SAMPLE_FMT_S16, audio->sampleRate, 0, nullptr);
        // The resampler has its own copy of the layout by now.
        ff->av_channel_layout_uninit(&inLayout);
        if (rc < 0 || ff->swr_init(d->swr) < 0) {
            d->fail(QStringLiteral("audio conversion"), rc);
            return failed();
        }
        // The frame size is known only once the encoder is open. Four frames are just the starting
        // capacity, as the FIFO grows when written to.
        d->fifo = ff->av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kChannels, d->audio->frame_size * 4);
        d->audioFrame = ff->av_frame_alloc();
    }

    if (!d->audio && !d->video) {
        d->fail(QStringLiteral("nothing to record"));
        return failed();
    }
    // Opened after all encoder setup, so a missing codec or a refused setting doesn't create or
    // empty a file.
    if (int rc = ff->avio_open(&d->format->pb, file.constData(), AVIO_FLAG_WRITE); rc < 0) {
        d->fail(QStringLiteral("opening the file"), rc);
        return failed();
    }
    AVDictionary *options = nullptr;
    // Has the index moved to the front of the file when the trailer is written, so playback can
    // begin before the whole file has arrived.
    ff->av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = ff->avformat_write_header(d->format, &options);
    ff->av_dict_free(&options);
    if (rc < 0) {
        d->fail(QStringLiteral("file header"), rc);
        return failed();
    }
    d->headerWritten = true;
    return true;
}

// `frames` counts one sample per channel: 20 ms of 44.1 kHz stereo is 882 frames, or 1764 values.
// False without a new error text means that the encoder isn't open, has no sound track or got no
// frames.
bool NoteEncoder::writeAudio(const int16_t *samples, int frames)
{
    if (!d->headerWritten || !d->audio || frames <= 0)
        return false;
    d->samplesIn += frames;
    const uint8_t *in[] = {reinterpret_cast<const uint8_t *>(samples)};
    return d->convertAudio(in, frames);
}

bool NoteEncoder::writeVideo(const QImage &image, qint64 ms)
{
    if (!d->headerWritten || !d->video || image.isNull())
        return false;
    const FfmpegLibs *ff = d->ff;
    // Time becomes a frame number that must rise. At 30 fps, 33 ms gives 0.99 and so frame 1, 40
    // ms gives 1.2 and so frame 1 again, which is skipped, and 67 ms gives frame 2.
    const int64_t pts = std::llround(double(ms) * d->fps / 1000.0);
    if (pts <= d->lastVideoPts)
        return true; // faster than the frame rate: this picture is left out
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    // Centre square crop before scaling keeps a round note's subject in the middle.
    const int side = std::min(rgb.width(), rgb.height());
    // Only a square output is cropped: 640 by 480 loses 80 columns on each side. Other outputs
    // scale the whole picture, even if its proportions differ.
    const bool square = d->video->width == d->video->height;
    const QImage src = square && rgb.width() != rgb.height()
        ? rgb.copy((rgb.width() - side) / 2, (rgb.height() - side) / 2, side, side)
        : rgb;
    // The scaler is kept between pictures and rebuilt only when the source size changes.
    d->sws = ff->sws_getCachedContext(d->sws, src.width(), src.height(), AV_PIX_FMT_BGRA, d->video->width,
        d->video->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->sws)
        return d->fail(QStringLiteral("picture conversion"));
    // The encoder may still refer to the previous picture in this frame; if so, this gives the
    // frame a buffer of its own before it is overwritten.
    if (int rc = ff->av_frame_make_writable(d->videoFrame); rc < 0)
        return d->fail(QStringLiteral("video frame"), rc);
    const uint8_t *in[] = {src.constBits()};
    const int stride[] = {int(src.bytesPerLine())};
    ff->sws_scale(d->sws, in, stride, 0, src.height(), d->videoFrame->data, d->videoFrame->linesize);
    d->videoFrame->pts = pts;
    d->lastVideoPts = pts;
    return d->drain(d->video, d->videoStream, d->videoFrame);
}

bool NoteEncoder::finish()
{
    if (!d->headerWritten)
        return false;
    const FfmpegLibs *ff = d->ff;
    // Each step stands to the left of `&& ok`, so a failure is remembered but the later steps and
    // the trailer still run.
    bool ok = true;
    if (d->audio) {
        // Order matters: the resampler's rest goes into the FIFO, the FIFO's rest into the
        // encoder, and only then is the encoder told to end.
        ok = d->convertAudio(nullptr, 0) && ok;
        ok = d->encodeFifo(true) && ok;
        ok = d->drain(d->audio, d->audioStream, nullptr) && ok;
    }
    if (d->video)
        ok = d->drain(d->video, d->videoStream, nullptr) && ok;
    if (int rc = ff->av_write_trailer(d->format); rc < 0)
        ok = d->fail(QStringLiteral("file trailer"), rc);
    d->close();
    return ok;
}

void NoteEncoder::abandon()
{
    // No trailer is written, and the file begun by open() stays on disk.
    d->close();
}

// Root mean square level relative to full scale, over all values with the channels taken together.
// A constant 16384 is 0.5 and gives about -6 dB; silence and an empty block give minus infinity
// instead of the logarithm of zero.
double pcmDbfs(const int16_t *samples, int count)
{
    if (count <= 0)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
    }
    const double rms = std::sqrt(sum / count);
    return rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

} // namespace services
