#pragma once

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

#include <memory>

namespace app {

class WindowChannel;
class WindowFacility;
class WindowHost;

// A message object of the mini window: {"text", "out", "time"} in that order.
QJsonObject miniMsgJson(const QString &text, bool out, const QString &time);

// The mini chat window's side: the messages of its start arguments and of pushes from the main window, the
// header's name and accent, sending and closing. It holds no session; everything goes over two channels:
// "talvik_mini_push" brings {"arg": <JSON text of a message array>} with "messages", and "talvik_mini" takes
// "send" {"arg": text} and "close". A message argument's "text" may be missing; "out" counts only when true.
class MiniChat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the mini window's entry")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString initial READ initial CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
public:
    explicit MiniChat(const QJsonObject &args, QObject *parent = nullptr);
    ~MiniChat() override;

    static constexpr quint32 kDefaultAccent = 0xFF7C5CFF;

    const QString &name() const { return m_name; }
    QString initial() const;
    QColor accent() const { return m_accent; }
    const QVariantList &messages() const { return m_messages; }

    // The trimmed text as an own bubble, and "send" to the main window; blank text does nothing.
    Q_INVOKABLE void send(const QString &text);
    // "close" to the main window, then the window shuts itself.
    Q_INVOKABLE void close();

signals:
    void messagesChanged();
    // The list should jump to its end (without animation).
    void scrollToEnd();
    void closeRequested();

private:
    void setMessages(const QJsonArray &array);

    QString m_name;
    QColor m_accent;
    QVariantList m_messages;
    std::unique_ptr<WindowChannel> m_push;
    std::unique_ptr<WindowChannel> m_out;
};

// Builds the mini window in `host` from its envelope.
bool runMiniChatWindow(WindowHost &host, const QJsonObject &envelope);
void registerMiniChatWindow(WindowFacility &facility);

} // namespace app
