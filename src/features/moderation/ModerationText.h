#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace moderation {

// The labels the moderation screens show for the service's codes.
class ModerationText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString category(const QString &code);
    Q_INVOKABLE static QString action(const QString &code);
    // "Сообщение", "Человек", "Чат", else the code.
    Q_INVOKABLE static QString kind(const QString &code);
    Q_INVOKABLE static QString reportStatus(const QString &code);
    // "dd.MM HH:mm" in local time, empty below 1.
    Q_INVOKABLE static QString time(qint64 ms);
};

} // namespace moderation
