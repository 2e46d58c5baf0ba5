#include "services/ServiceCore.h"

#include <QDebug>

namespace services {

void ServiceCore::logFail(const QString &operation, const QString &error)
{
    QString line = QStringLiteral("[TalvikService] ") + operation + QStringLiteral(" failed: ") + error;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qInfo().noquote() << line;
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
