/*
 * Runs the mini chat window, which knows only what it is told. Messages arrive with the start
 * arguments and later as whole lists over the push channel, while replies and the close notice
 * leave over a second channel. Incoming and own messages both pass through shown(), so QML reads
 * one shape of map. The window's entry builds the object, links its close request to the shutdown
 * helper and then loads the QML.
 */
#include "app/MiniChat.h"

#include "app/windows/FullChatWindow.h"
#include "app/windows/WindowChannel.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace app {

namespace {

// Bad input still makes a row: an entry that is not an object gives empty texts and `out` false,
// and {"out": 1} counts as false because 1 is not JSON true.
QVariantMap shown(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    return {{QStringLiteral("text"), o.value(QStringLiteral("text")).toString()},
        {QStringLiteral("out"), o.value(QStringLiteral("out")) == QJsonValue(true)},
        {QStringLiteral("time"), o.value(QStringLiteral("time")).toString()}};
}

} // namespace

QJsonObject miniMsgJson(const QString &text, bool out, const QString &time)
{
    QJsonObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("out"), out);
    o.insert(QStringLiteral("time"), time);
    return o;
}

MiniChat::MiniChat(const QJsonObject &args, QObject *parent)
    : QObject(parent)
    , m_name(args.value(QStringLiteral("name")).toString())
    , m_push(std::make_unique<WindowChannel>(QStringLiteral("talvik_mini_push")))
    , m_out(std::make_unique<WindowChannel>(QStringLiteral("talvik_mini")))
{
    const QJsonValue accent = args.value(QStringLiteral("accent"));
    // Colours are 32-bit ARGB numbers, too large for a signed int: 0xFF7C5CFF arrives as
    // 4286340351. Going through qint64 also accepts the signed form, as -8626945 wraps to the same
    // colour.
    m_accent = QColor::fromRgba(accent.isDouble() ? quint32(qint64(accent.toDouble())) : kDefaultAccent);
    setMessages(args.value(QStringLiteral("messages")).toArray());
    connect(m_push.get(), &WindowChannel::received, this, [this](const QString &method, const QJsonObject &a) {
        if (method != QLatin1String("messages"))
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(a.value(QStringLiteral("arg")).toString().toUtf8());
        // The list travels as JSON text inside a JSON string. Text that does not parse gives a
        // null document, which fails this check too and leaves the present messages alone.
        if (!doc.isArray()) {
            qWarning().noquote() << "[MiniChat] messages push is not a list";
            return;
        }
        setMessages(doc.array());
        emit scrollToEnd();
    });
}

MiniChat::~MiniChat() = default;

QString MiniChat::initial() const
{
    return m_name.isEmpty() ? QStringLiteral("?") : m_name.left(1).toUpper();
}

void MiniChat::setMessages(const QJsonArray &array)
{
    // A push replaces the list, so a bubble added by send() lasts only if the pushed list contains
    // it.
    m_messages.clear();
    for (const QJsonValue &v : array)
        m_messages.append(shown(v));
    emit messagesChanged();
}

void MiniChat::send(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    m_messages.append(shown(miniMsgJson(t, true, QString())));
    emit messagesChanged();
    emit scrollToEnd();
    // The bubble stays when nobody takes it: it is only printed.
    if (!m_out->invoke(QStringLiteral("send"), {{QStringLiteral("arg"), t}}))
        qWarning().noquote() << "[MiniChat] send failed: no main window listens";
}

void MiniChat::close()
{
    // Sent before the window starts to shut down. The result is ignored, so the window closes even
    // when nobody listens.
    m_out->invoke(QStringLiteral("close"));
    emit closeRequested();
}

bool runMiniChatWindow(WindowHost &host, const QJsonObject &envelope)
{
    auto *mini = new MiniChat(envelope, &host);
    auto *shutdown = new WindowShutdown(host, mini);
    // Connected before the QML loads, so a close request from it already finds its receiver.
    QObject::connect(mini, &MiniChat::closeRequested, shutdown, &WindowShutdown::shutdownSelf);
    WindowOptions options;
    options.size = QSize(340, 460);
    options.minimumSize = QSize(340, 460);
    options.title = QStringLiteral("Zelmor Chat");
    options.frameless = true;
    options.transparent = true;
    options.centred = true;
    if (!host.load(QUrl(QStringLiteral("qrc:/Zelmor/qml/MiniChatWindow.qml")),
            {{QStringLiteral("mini"), QVariant::fromValue(mini)}}))
        return false;
    host.controls()->init(options);
    return true;
}

void registerMiniChatWindow(WindowFacility &facility)
{
    facility.registerEntry(WindowKind::Mini, &runMiniChatWindow);
}

} // namespace app
