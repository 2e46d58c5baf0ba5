#pragma once

#include <QString>

#include <stdexcept>

namespace grpc {
class Status;
}

namespace services {

// A failed server call as the operations pass it on: the gRPC status code and the service's text.
// Code -1 marks an error that is not a gRPC status (the call never reached the service).
class ServiceError : public std::runtime_error
{
public:
    ServiceError(int code, QString message);
    static ServiceError fromStatus(const grpc::Status &status);

    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    bool isGrpc() const { return m_code >= 0; }
    // One-line text for logs.
    QString text() const;

private:
    int m_code;
    QString m_message;
};

// Texts of the service that carry meaning (the only server texts the client matches).
inline constexpr auto kPermanentBanText = "PERMANENTLY_BANNED"; // with code 7: the account is banned for good
inline constexpr auto kSlowmodePrefix = "slowmode:"; // with code 8: slow mode, then the seconds to wait
inline constexpr auto kWriteBannedText = "писать пока нельзя"; // with code 7: the user may not write yet

// gRPC's own text when an answer is larger than the channel's receive limit (code 8, made on this side).
inline constexpr auto kOversizeAnswerText = "Received message larger than max";

// An answer this client refused to read because of its size: code 8 with kOversizeAnswerText.
bool isOversizeAnswer(int code, const QString &message);

// The account is permanently banned: code 7 with kPermanentBanText (case-sensitive) in the text.
bool isPermanentBanError(int code, const QString &message);
bool isPermanentBanError(const grpc::Status &status);

// The text of any exception for a log line.
QString errorText(const std::exception &error);

} // namespace services
