#pragma once

#include "support/TestCert.h"

#include <google/protobuf/message.h>
#include <grpcpp/channel.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One call as the service received it.
struct RecordedCall
{
    std::string path;
    std::multimap<std::string, std::string> metadata;
    std::string request; // the first request message, encoded
    int requestCount = 0; // streaming calls: messages the client sent
    bool halfClosed = false;

    std::optional<std::string> header(const std::string &key) const;
    template <typename T> T requestAs() const
    {
        T message;
        message.ParseFromString(request);
        return message;
    }
};

// What the service answers to one unary call.
struct Outcome
{
    grpc::StatusCode code = grpc::StatusCode::OK;
    std::string message;
    std::string response; // encoded response bytes (sent as they are, so they may be invalid)
    // Answered after this long, unless the call ended or the service shut down first (then never): a delay far
    // past a test's steps stands for an answer that has not come yet.
    std::chrono::milliseconds delay{0};

    static Outcome reply(const google::protobuf::Message &response);
    static Outcome error(grpc::StatusCode code, std::string message);
};

// The four services on 127.0.0.1 with TLS, answering every method from a script: a fixed outcome
// or a handler per method path, else an empty response. Calls are recorded with their metadata.
// `Subscribe` stays open until the test ends it; envelopes pushed go to every open stream.
class TestService
{
public:
    static constexpr const char *kHost = "test.talvik.local";

    // port 0 picks a free port; the certificate can be reused to restart on the same port.
    explicit TestService(int port = 0, std::optional<TestCert> cert = std::nullopt);
    ~TestService();
    TestService(const TestService &) = delete;
    TestService &operator=(const TestService &) = delete;

    int port() const;
    std::string target() const; // "127.0.0.1:<port>"
    const TestCert &cert() const;
    // A TLS channel that trusts this service's certificate.
    std::shared_ptr<grpc::Channel> makeChannel() const;

    void script(const std::string &path, Outcome outcome);
    // Sends the answers of `path` still held by their delay now, and those of later calls at once.
    void release(const std::string &path);
    void handle(const std::string &path, std::function<Outcome(const RecordedCall &)> handler);
    void clearScripts();

    std::vector<RecordedCall> calls() const;
    std::vector<RecordedCall> callsTo(const std::string &path) const;
    // Runs the Qt event loop until `path` has been called `count` times (or the time-out passes).
    bool waitForCalls(const std::string &path, int count, int timeoutMs = 5000) const;

    int openStreams() const;
    bool waitForStreams(int count, int timeoutMs = 5000) const;
    // Streams that ended, with the number of messages the client sent on each and its half-close.
    std::vector<RecordedCall> finishedStreams() const;
    void push(const google::protobuf::Message &envelope);
    void pushRaw(std::string bytes);
    void endStreams(const grpc::Status &status);

    // Stops the server at once; open calls end with an error on the client.
    void shutdown();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace testsupport
