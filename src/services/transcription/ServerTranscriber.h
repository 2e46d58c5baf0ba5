#pragma once

#include "services/transcription/VoiceTranscriber.h"

#include <QSslConfiguration>

#include <optional>

namespace services {

// The media path sent to the service: the url's text, else the path's, from the first "/media/" on (query
// kept); none when neither has one.
std::optional<QString> transcribeClipUrl(const model::VoiceData &voice);

// The service's "/transcribe" endpoint, answered as server-sent events. The stream ends (keeping the pieces
// read so far) when nothing arrives for kStreamSilenceMs or the body grows past kMaxStreamBytes.
class ServerTranscriber : public VoiceTranscriber
{
public:
    static constexpr int kStreamSilenceMs = 60000;
    static constexpr qint64 kMaxStreamBytes = 4 * 1024 * 1024;

    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // baseUrl is the service's HTTPS base unless a test points it elsewhere.
    explicit ServerTranscriber(TokenSource token, QString baseUrl = QString());

    // TLS settings of the requests (tests trust their own certificate through this).
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }

    QCoro::Task<> transcribe(model::VoiceData voice, PieceSink sink) override;

private:
    TokenSource m_token;
    QString m_baseUrl;
    std::optional<QSslConfiguration> m_ssl;
};

} // namespace services
