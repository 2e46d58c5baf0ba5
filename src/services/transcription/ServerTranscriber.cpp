/*
 * Posts a voice note's media path to the service and hands the streamed answer to the caller's
 * sink piece by piece. The reply's readyRead handler pushes bytes into an SseLineReader, whose
 * callback calls the sink, so a refusing sink ends the reader and that aborts the reply. The
 * coroutine meanwhile waits for the reply to finish, then feeds the bytes still unread and closes
 * the reader.
 */
#include "services/transcription/ServerTranscriber.h"

#include "services/http/HttpsEndpoint.h"
#include "services/transcription/SseLineReader.h"
#include "util/ServiceHost.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace services {

Q_LOGGING_CATEGORY(lcTranscribe, "app.services.transcribe")

std::optional<QString> transcribeClipUrl(const model::VoiceData &voice)
{
    for (const auto &candidate : {voice.url, voice.path}) {
        if (!candidate || candidate->isEmpty())
            continue;
        const qsizetype at = candidate->indexOf(QLatin1String("/media/"));
        if (at >= 0)
            return candidate->mid(at);
    }
    return std::nullopt;
}

ServerTranscriber::ServerTranscriber(TokenSource token, QString baseUrl)
    : m_token(std::move(token))
    , m_baseUrl(baseUrl.isEmpty() ? util::serverHttpBase() : std::move(baseUrl))
{ }

QCoro::Task<> ServerTranscriber::transcribe(model::VoiceData voice, PieceSink sink)
{
    const std::optional<QString> clip = transcribeClipUrl(voice);
    if (!clip || clip->isEmpty())
        co_return;
    // Everything needed after the first wait is copied: the transcriber may go while a run continues.
    const QString baseUrl = m_baseUrl;
    const auto ssl = m_ssl;
    std::optional<QString> token;
    if (m_token)
        token = co_await m_token();

    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/transcribe")));
    // The token never follows a redirect off the service's origin; a stream silent for a minute has stalled.
    keepToOrigin(request, kStreamSilenceMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "text/event-stream");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (ssl)
        request.setSslConfiguration(*ssl);
    const nlohmann::ordered_json body = {{"url", clip->toStdString()}};

    QNetworkAccessManager network; // one client per request, closed with it
    ReplyPtr reply(network.post(request, QByteArray::fromStdString(body.dump())));
    QNetworkReply *r = reply.get();
    // A missing sink accepts every piece, so the stream is still read to its end.
    SseLineReader reader([&sink](const QString &piece) { return !sink || sink(TranscriptDelta{piece}); });
    bool stopped = false;
    qint64 received = 0;
    auto status = [r] { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
        // The body of an answer other than 200 stays unread, so error text never reaches the sink
        // as a piece.
        if (stopped || status() != 200)
            return;
        const QByteArray bytes = r->readAll();
        received += bytes.size();
        // The size is tested first: a read that crosses the limit is dropped whole, without being
        // fed.
        if (received > kMaxStreamBytes || reader.feed(bytes) != SseLineReader::State::Reading) {
            // Set before abort(), which can emit its signals at once, so the code after the wait
            // already knows the stop was deliberate.
            stopped = true;
            r->abort();
        }
    });
    co_await replyFinished(r);
    if (stopped)
        co_return;
    // The attribute is missing, and so reads as 0, when no HTTP answer arrived at all.
    const int code = status();
    if (code == 200) {
        // A broken connection keeps the pieces read so far but not a half-received last line.
        if (reader.feed(r->readAll()) == SseLineReader::State::Reading && r->error() == QNetworkReply::NoError)
            reader.finish();
    } else if (code != 0) {
        qCDebug(lcTranscribe).noquote().nospace() << "transcribe HTTP " << code;
    }
}

} // namespace services
