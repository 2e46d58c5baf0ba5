/*
 * Writes console lines for requests and opened streams, and turns gRPC status codes into their
 * names. logRequest and logStreamOpen build the whole text first and pass it to printLine, which
 * holds one process-wide mutex while it writes, so lines from different threads do not mix. The
 * quiet flag is read in those two functions only; a direct call of printLine still prints.
 */
#include "localservice/RequestLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace localservice {

namespace {
std::atomic<bool> g_quiet{false};
std::mutex g_printMutex;
} // namespace

void setQuiet(bool quiet)
{
    g_quiet = quiet;
}

void printLine(const std::string &line)
{
    // The text, the newline and the flush are three separate stdio calls; without the lock another
    // thread's line could land between them.
    const std::lock_guard lock(g_printMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const char *statusName(grpc::StatusCode code)
{
    switch (code) {
    case grpc::StatusCode::OK:
        return "OK";
    case grpc::StatusCode::CANCELLED:
        return "CANCELLED";
    case grpc::StatusCode::UNKNOWN:
        return "UNKNOWN";
    case grpc::StatusCode::INVALID_ARGUMENT:
        return "INVALID_ARGUMENT";
    case grpc::StatusCode::DEADLINE_EXCEEDED:
        return "DEADLINE_EXCEEDED";
    case grpc::StatusCode::NOT_FOUND:
        return "NOT_FOUND";
    case grpc::StatusCode::ALREADY_EXISTS:
        return "ALREADY_EXISTS";
    case grpc::StatusCode::PERMISSION_DENIED:
        return "PERMISSION_DENIED";
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
        return "RESOURCE_EXHAUSTED";
    case grpc::StatusCode::FAILED_PRECONDITION:
        return "FAILED_PRECONDITION";
    case grpc::StatusCode::ABORTED:
        return "ABORTED";
    case grpc::StatusCode::OUT_OF_RANGE:
        return "OUT_OF_RANGE";
    case grpc::StatusCode::UNIMPLEMENTED:
        return "UNIMPLEMENTED";
    case grpc::StatusCode::INTERNAL:
        return "INTERNAL";
    case grpc::StatusCode::UNAVAILABLE:
        return "UNAVAILABLE";
    case grpc::StatusCode::DATA_LOSS:
        return "DATA_LOSS";
    case grpc::StatusCode::UNAUTHENTICATED:
        return "UNAUTHENTICATED";
    default:
        return "?";
    }
}

void logRequest(const char *method, const std::string &userId, const grpc::Status &status)
{
    if (g_quiet)
        return;
    // An empty user id becomes "-", so the field keeps a value: "user=- status=16
    // UNAUTHENTICATED". The status message itself is left out of the line.
    printLine(std::string(method) + " user=" + (userId.empty() ? "-" : userId)
        + " status=" + std::to_string(int(status.error_code())) + " " + statusName(status.error_code()));
}

void logStreamOpen(const char *method, const std::string &userId)
{
    if (g_quiet)
        return;
    printLine(std::string(method) + " user=" + userId + " status=OPEN");
}

} // namespace localservice
