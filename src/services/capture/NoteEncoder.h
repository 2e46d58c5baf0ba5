#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace services {

// The sound a note is recorded from: interleaved signed 16-bit samples at the source's own rate.
struct PcmFormat
{
    int sampleRate = 44100;
    int channels = 2;
};

// Writes one recorded note: AAC-LC at 128 kbit/s, 44.1 kHz stereo, and for a round note H.264 pictures beside
// it, in an MP4 container (".m4a" for a voice note). Sound of any rate and channel count is converted on the
// way in. Pictures are timed by the milliseconds given with them. Not thread-safe: one thread feeds it.
class NoteEncoder
{
public:
    struct VideoFormat
    {
        int width = 640; // even; odd sizes are rounded down
        int height = 640;
        int fps = 30;
    };

    NoteEncoder();
    ~NoteEncoder();
    // Opens FFmpeg's libraries on a worker thread when they are not open yet (they are opened on the first note,
    // not with the program): called when a note may be about to start, so its `open` does not wait for them.
    static void prepare();
    NoteEncoder(const NoteEncoder &) = delete;
    NoteEncoder &operator=(const NoteEncoder &) = delete;

    // Creates the file. Without `audio` the note has pictures only; without `video`, sound only.
    bool open(const QString &path, std::optional<PcmFormat> audio, std::optional<VideoFormat> video, QString *error);
    bool writeAudio(const int16_t *samples, int frames);
    // A picture `ms` after the start; pictures not later than the one before are dropped.
    bool writeVideo(const QImage &image, qint64 ms);
    // Drains the encoders and closes the file; false when the file could not be completed.
    bool finish();
    // Closes without completing (the caller removes the file).
    void abandon();

    bool isOpen() const;
    // Seconds of sound written so far.
    double audioSeconds() const;
    QString lastError() const;

    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBitRate = 128000;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The loudness of a block of samples in dBFS (root mean square against full scale); -inf for silence.
double pcmDbfs(const int16_t *samples, int count);

} // namespace services
