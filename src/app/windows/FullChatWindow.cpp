#include "app/windows/FullChatWindow.h"

#include "app/windows/WindowChannel.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickView>

namespace app {

namespace {

// One JSON string literal with its quotes.
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString encodeFullChatArgs(const QString &chatId, const QString &name)
{
    // Written by hand: a QJsonObject sorts its keys.
    return QStringLiteral(R"({"w":"fullchat","chatId":)") + jsonString(chatId) + QStringLiteral(R"(,"name":)")
        + jsonString(name) + u'}';
}

WindowOptions fullChatWindowOptions()
{
    WindowOptions options;
    options.size = QSize(900, 640);
    options.minimumSize = QSize(420, 480);
    options.title = QStringLiteral("Zelmor Chat");
    options.centred = true;
    options.frameless = true;
    options.skipTaskbar = false;
    options.transparent = true;
    return options;
}

QString windowChannelName(quint64 windowId)
{
    return QStringLiteral("window/") + QString::number(windowId);
}

FullChatController::FullChatController(WindowFacility &facility, QObject *parent)
    : QObject(parent)
    , m_facility(&facility)
{ }

FullChatController::~FullChatController() = default;

void FullChatController::openFullChat(const QString &chatId, const QString &name)
{
    closeFullChat(); // at most one pop-out window
    if (!m_facility)
        return;
    const quint64 id = m_facility->createWindow(encodeFullChatArgs(chatId, name));
    if (!m_facility->window(id))
        return; // the window could not be made: nothing to remember
    m_windowId = id;
    m_channel = std::make_unique<WindowChannel>(windowChannelName(id));
}

void FullChatController::closeFullChat()
{
    const quint64 id = std::exchange(m_windowId, 0);
    std::unique_ptr<WindowChannel> channel = std::move(m_channel);
    if (!id || !channel)
        return;
    // A window that is already gone has nobody listening; that is fine.
    channel->invoke(QStringLiteral("window_close"));
    // The message is queued to the other end; this end may go now.
    channel.release()->deleteLater();
}

WindowShutdown::WindowShutdown(WindowHost &host, QObject *parent)
    : QObject(parent)
    , m_host(&host)
    , m_channel(std::make_unique<WindowChannel>(windowChannelName(host.id())))
{
    connect(m_channel.get(), &WindowChannel::received, this, [this](const QString &method, const QJsonObject &) {
        if (method == QLatin1String("window_close"))
            shutdownSelf();
    });
}

WindowShutdown::~WindowShutdown() = default;

void WindowShutdown::shutdownSelf()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_host)
        return;
    // The facility closes the window once the host reports it closed.
    m_host->close();
}

} // namespace app
