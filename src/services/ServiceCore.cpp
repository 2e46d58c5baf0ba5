#include "services/ServiceCore.h"

#include <QDebug>

namespace services {

void ServiceCore::logLine(const QString &line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qInfo().noquote() << flat;
}

void ServiceCore::logFail(const QString &operation, const QString &error)
{
    logLine(QStringLiteral("[TalvikService] ") + operation + QStringLiteral(" failed: ") + error);
}

void ServiceCore::logFail(const QString &operation, const grpc::Status &status)
{
    logFail(operation, ServiceError::fromStatus(status).text());
}

bool ServiceCore::isTransient(const grpc::Status &status)
{
    switch (status.error_code()) {
    case grpc::StatusCode::UNKNOWN:
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::UNAVAILABLE:
        return true;
    default:
        return false;
    }
}

} // namespace services
