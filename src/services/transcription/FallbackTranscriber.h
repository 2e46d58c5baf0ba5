#pragma once

#include "services/transcription/LocalTranscriber.h"
#include "services/transcription/ServerTranscriber.h"

#include <memory>

namespace services {

// The local engine when it is installed and produces something, else the service.
class FallbackTranscriber : public VoiceTranscriber
{
public:
    FallbackTranscriber(std::unique_ptr<LocalTranscriber> local, std::unique_ptr<ServerTranscriber> server);

    QCoro::Task<> transcribe(model::VoiceData voice, PieceSink sink) override;

    LocalTranscriber &local() { return *m_local; }
    ServerTranscriber &server() { return *m_server; }

private:
    std::unique_ptr<LocalTranscriber> m_local;
    std::unique_ptr<ServerTranscriber> m_server;
};

// The transcriber of a window: the local engine with the service behind it.
std::unique_ptr<FallbackTranscriber> createTranscriber(ServerTranscriber::TokenSource token);

} // namespace services
