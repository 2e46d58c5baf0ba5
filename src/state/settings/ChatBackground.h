#pragma once

#include "services/result/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

class StateContext;
class SettingsState;

// A custom chat background: the picked image is checked, uploaded, fetched back the way the chat will show it
// and only then becomes the background. Each failure is a toast and changes nothing.
class ChatBackground : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
public:
    // What fetching the uploaded path back gave: its bytes, or the stage that failed ("sign", "fetch" or
    // "HTTP " and the status code) with the error.
    struct FetchedBack
    {
        QByteArray bytes;
        QString failedStage;
        QString error;
    };
    struct Ports
    {
        std::function<QCoro::Task<services::Result<QString>>(QByteArray bytes, QString ext)> upload;
        std::function<QCoro::Task<FetchedBack>(QString path)> fetchBack;
    };

    ChatBackground(StateContext &ctx, SettingsState &settings, QObject *parent = nullptr);

    void setPorts(Ports ports) { m_ports = std::move(ports); }
    // The picked image, a path or a file address; an empty pick does nothing.
    Q_INVOKABLE void pick(const QString &picked);
    QCoro::Task<> pickNow(QString picked);
    // The codec's error when the bytes do not decode as a picture.
    static std::optional<QString> undecodable(const QByteArray &bytes);

private:
    StateContext &m_ctx;
    SettingsState &m_settings;
    Ports m_ports;
};

} // namespace state
