/*
 * Carries a failed gRPC call as an exception holding both status code and service text, and
 * recognises a few failures by checking the code together with a known text.
 */
#include "services/ServiceErrors.h"

#include <grpcpp/support/status.h>

namespace services {

// The base class is initialised first, so what() gets its text before the parameter is moved from.
ServiceError::ServiceError(int code, QString message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_message(std::move(message))
{ }

ServiceError ServiceError::fromStatus(const grpc::Status &status)
{
    return ServiceError(static_cast<int>(status.error_code()), QString::fromStdString(status.error_message()));
}

QString ServiceError::text() const
{
    if (!isGrpc())
        return m_message;
    // The message is filled in last, so a "%1" inside the service's text stays as it is.
    return QStringLiteral("gRPC Error (code: %1, message: %2)").arg(m_code).arg(m_message);
}

bool isOversizeAnswer(int code, const QString &message)
{
    return code == 8 && message.startsWith(QLatin1String(kOversizeAnswerText));
}

bool isPermanentBanError(int code, const QString &message)
{
    return code == 7 && message.contains(QLatin1String(kPermanentBanText), Qt::CaseSensitive);
}

bool isPermanentBanError(const grpc::Status &status)
{
    return isPermanentBanError(static_cast<int>(status.error_code()), QString::fromStdString(status.error_message()));
}

QString errorText(const std::exception &error)
{
    // what() holds the message alone; the cast is what brings the code into the log line.
    if (const auto *service = dynamic_cast<const ServiceError *>(&error))
        return service->text();
    return QString::fromUtf8(error.what());
}

} // namespace services
