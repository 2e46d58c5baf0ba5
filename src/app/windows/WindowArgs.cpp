/*
 * Turns a window's argument text into a window kind: routeOf parses the text and hands a valid
 * envelope to windowKindOf. Text that is no envelope means the main window, while an envelope with
 * an unfamiliar "w" means Unknown, so the two cases stay apart.
 */
#include "app/windows/WindowArgs.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace app {

std::optional<QJsonObject> parseSubWindowArgs(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An array such as [1] parses without error, so the object check is needed as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    // {"w":5} stops here and routes to Main; {"w":"x"} passes and routes to Unknown.
    if (!object.value(QStringLiteral("w")).isString())
        return std::nullopt;
    return object;
}

WindowKind windowKindOf(const QJsonObject &envelope)
{
    // The match is exact and case-sensitive. A missing "w" reads as empty text and falls through
    // to Unknown.
    const QString w = envelope.value(QStringLiteral("w")).toString();
    if (w == QLatin1String("incoming"))
        return WindowKind::Incoming;
    if (w == QLatin1String("callwin"))
        return WindowKind::CallWindow;
    if (w == QLatin1String("mini"))
        return WindowKind::Mini;
    if (w == QLatin1String("fullchat"))
        return WindowKind::FullChat;
    if (w == QLatin1String("pip"))
        return WindowKind::Pip;
    if (w == QLatin1String("test"))
        return WindowKind::Test;
    return WindowKind::Unknown;
}

WindowKind routeOf(const QString &arguments)
{
    const auto envelope = parseSubWindowArgs(arguments);
    return envelope ? windowKindOf(*envelope) : WindowKind::Main;
}

bool needsMediaEngine(WindowKind kind)
{
    // Written as exclusions: Unknown, and a kind added later, count as needing the engine unless
    // listed here.
    return kind != WindowKind::Main && kind != WindowKind::CallWindow && kind != WindowKind::Test;
}

QString kindName(WindowKind kind)
{
    // The names equal the "w" texts windowKindOf reads, except "main" and "unknown", which it has
    // no case for.
    switch (kind) {
    case WindowKind::Main:
        return QStringLiteral("main");
    case WindowKind::Incoming:
        return QStringLiteral("incoming");
    case WindowKind::CallWindow:
        return QStringLiteral("callwin");
    case WindowKind::Mini:
        return QStringLiteral("mini");
    case WindowKind::FullChat:
        return QStringLiteral("fullchat");
    case WindowKind::Pip:
        return QStringLiteral("pip");
    case WindowKind::Test:
        return QStringLiteral("test");
    case WindowKind::Unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

} // namespace app
