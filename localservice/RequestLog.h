#pragma once

#include <grpcpp/support/status.h>

#include <string>

namespace localservice {

// Console lines of the service, one per line and flushed at once (tests read them).
void printLine(const std::string &line);
// "<Service>/<Method> user=<id or -> status=<code> <NAME>"; never a password, token or code.
void logRequest(const char *method, const std::string &userId, const grpc::Status &status);
void logStreamOpen(const char *method, const std::string &userId);
void setQuiet(bool quiet);

const char *statusName(grpc::StatusCode code);

} // namespace localservice
