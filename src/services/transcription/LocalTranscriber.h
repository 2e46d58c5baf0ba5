#pragma once

#include "services/transcription/VoiceTranscriber.h"

#include <QSslConfiguration>

#include <optional>

namespace services {

// Speech recognition on this computer with "whisper-cli" and a model file, the audio converted by ffmpeg.
// The engine is looked for in the folder named by TALVIK_WHISPER_DIR, then "whisper" beside the executable,
// then "whisper" in the application's data folder; the model is TALVIK_WHISPER_MODEL (default
// "ggml-tiny.bin") inside it. Both are read anew at every run.
class LocalTranscriber : public VoiceTranscriber
{
public:
    struct Options
    {
        QString executableDir; // the running executable's folder when empty
        QString appDataDir; // the application's data folder when empty
        QString serviceBase; // the service's HTTPS base when empty
        std::optional<QSslConfiguration> ssl;
        qint64 maxDownloadBytes = 134217728; // a longer note is not downloaded (the service's file limit)
    };

    LocalTranscriber();
    explicit LocalTranscriber(Options options);

    QCoro::Task<bool> available();
    QCoro::Task<> transcribe(model::VoiceData voice, PieceSink sink) override;

    // The first candidate folder that exists, or none.
    std::optional<QString> whisperDir() const;
    static QString exe(const QString &folder, const QString &name);
    static QString ffmpeg(const QString &folder);
    static QString modelName();
    // The extension of a downloaded note: the last path segment's text after its last ".", when it is 1 to 8
    // lower-case letters or digits (after lower-casing); else "bin".
    static QString downloadExtension(const QString &url);
    // The ffmpeg input format of an audio file from its first bytes ("mov", "ogg", "wav", "flac", "matroska",
    // "amr", "mp3", "aac"); empty for anything else, which is not converted.
    static QString audioFormat(const QByteArray &head);

private:
    struct Input
    {
        QString path;
        bool downloaded = false;
    };
    QCoro::Task<std::optional<Input>> resolveInput(model::VoiceData voice, QString folder, qint64 micros);

    Options m_options;
};

} // namespace services
