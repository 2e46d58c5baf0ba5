#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace app {

// One end of a named channel between windows of this process. Messages are a method name and a JSON
// object; they reach every other end of the same name on the next turn of the loop, never re-entrantly.
class WindowChannel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the window facility")
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    WindowChannel(const QString &name, QObject *parent = nullptr);
    ~WindowChannel() override;

    QString name() const { return m_name; }
    // Sends to every other end; false when nobody listens.
    Q_INVOKABLE bool invoke(const QString &method, const QJsonObject &arguments = {});

signals:
    void received(const QString &method, const QJsonObject &arguments);

private:
    QString m_name;
};

} // namespace app
