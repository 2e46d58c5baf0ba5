/*
 * Sends each voice note to the local engine first and to the service only if no piece of text came
 * out; an exception from the local engine goes straight to the caller.
 */
#include "services/transcription/FallbackTranscriber.h"

namespace services {

FallbackTranscriber::FallbackTranscriber(
    std::unique_ptr<LocalTranscriber> local, std::unique_ptr<ServerTranscriber> server)
    : m_local(std::move(local))
    , m_server(std::move(server))
{ }

QCoro::Task<> FallbackTranscriber::transcribe(model::VoiceData voice, PieceSink sink)
{
    const bool local = co_await m_local->available();
    if (local) {
        int pieces = 0;
        // Named first: g++ 12 mishandles closure temporaries passed to a coroutine across a suspension.
        PieceSink counting = [&pieces, &sink](const TranscriptDelta &piece) {
            // Counted before the sink answers, so a listener who stops at the first piece does not
            // start the service.
            ++pieces;
            return !sink || sink(piece);
        };
        // `voice` is copied here because the service may still need it.
        co_await m_local->transcribe(voice, std::move(counting));
        if (pieces > 0)
            co_return;
    }
    co_await m_server->transcribe(std::move(voice), std::move(sink));
}

std::unique_ptr<FallbackTranscriber> createTranscriber(ServerTranscriber::TokenSource token)
{
    return std::make_unique<FallbackTranscriber>(
        std::make_unique<LocalTranscriber>(), std::make_unique<ServerTranscriber>(std::move(token)));
}

} // namespace services
