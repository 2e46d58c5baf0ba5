#include "features/calls/CallWindowChannel.h"

#include <QtDebug>

#include <cmath>

#include <nlohmann/json.hpp>

namespace calls {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &s)
{
    return s.toStdString();
}

QString text(const Json &j, const char *key, const QString &fallback = {})
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

bool flag(const Json &j, const char *key, bool fallback)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Json parseObject(const QString &text)
{
    Json j = Json::parse(text.toStdString(), nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Reads one text key of a message argument; empty when the argument or the key is not as expected.
QString argText(const QString &argument, const char *key)
{
    return text(parseObject(argument.isEmpty() ? QStringLiteral("{}") : argument), key);
}

void logLine(const QString &step, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[Call] ") + step + QStringLiteral(" failed: ") + error;
}

} // namespace

QString CallSnapshot::encode() const
{
    Json parts = Json::array();
    for (const auto &p : this->parts)
        parts.push_back({{"id", utf8(p.id)}, {"name", utf8(p.name)}, {"mic", p.mic}, {"speaking", p.speaking}});
    const Json j{{"chatId", utf8(chatId)}, {"sec", sec}, {"muted", muted}, {"connected", connected}, {"parts", parts}};
    return QString::fromStdString(j.dump());
}

std::optional<CallSnapshot> CallSnapshot::decode(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    CallSnapshot s;
    auto stringAt = [](const Json &o, const char *key, QString &out) {
        const auto it = o.find(key);
        if (it == o.end() || it->is_null())
            return true;
        if (!it->is_string())
            return false;
        out = QString::fromStdString(it->get<std::string>());
        return true;
    };
    auto boolAt = [](const Json &o, const char *key, bool &out) {
        const auto it = o.find(key);
        if (it == o.end() || it->is_null())
            return true;
        if (!it->is_boolean())
            return false;
        out = it->get<bool>();
        return true;
    };
    if (!stringAt(j, "chatId", s.chatId) || !boolAt(j, "muted", s.muted) || !boolAt(j, "connected", s.connected))
        return std::nullopt;
    if (const auto sec = j.find("sec"); sec != j.end() && !sec->is_null()) {
        if (!sec->is_number())
            return std::nullopt;
        const double v = sec->get<double>();
        if (!std::isfinite(v) || std::abs(v) > 9.0e15)
            return std::nullopt;
        s.sec = static_cast<qint64>(v);
    }
    if (const auto parts = j.find("parts"); parts != j.end() && !parts->is_null()) {
        if (!parts->is_array())
            return std::nullopt;
        for (const Json &entry : *parts) {
            if (!entry.is_object())
                return std::nullopt;
            CallPartInfo p;
            if (!stringAt(entry, "id", p.id) || !stringAt(entry, "name", p.name) || !boolAt(entry, "mic", p.mic)
                || !boolAt(entry, "speaking", p.speaking))
                return std::nullopt;
            s.parts << p;
        }
    }
    return s;
}

QString CallWinArgs::encode() const
{
    Json j;
    j["w"] = "callwin";
    j["chatId"] = utf8(chatId);
    j["chatName"] = utf8(chatName);
    j["initials"] = utf8(initials);
    j["avatar"] = utf8(avatar);
    j["avatarUrl"] = avatarUrl.isEmpty() ? Json(nullptr) : Json(utf8(avatarUrl));
    j["selfId"] = utf8(selfId.isEmpty() ? QStringLiteral("me") : selfId);
    j["selfName"] = utf8(selfName);
    j["video"] = video;
    j["group"] = group;
    j["admin"] = group && admin;
    j["accent"] = accent.value_or(0xFF7C5CFFu);
    j["lobby"] = lobby;
    j["publishMic"] = publishMic;
    return QString::fromStdString(j.dump());
}

CallWinArgs CallWinArgs::decode(const QString &arguments)
{
    const Json j = parseObject(arguments);
    CallWinArgs a;
    a.chatId = text(j, "chatId");
    a.chatName = text(j, "chatName");
    a.initials = text(j, "initials");
    a.avatar = text(j, "avatar");
    a.avatarUrl = text(j, "avatarUrl");
    a.selfId = text(j, "selfId", QStringLiteral("me"));
    a.selfName = text(j, "selfName");
    a.video = flag(j, "video", false);
    a.group = flag(j, "group", false);
    a.admin = flag(j, "admin", false);
    if (const auto it = j.find("accent"); it != j.end() && it->is_number_integer()) {
        const auto v = it->get<long long>();
        if (v >= 0 && v <= 0xFFFFFFFFLL)
            a.accent = static_cast<quint32>(v);
    }
    a.lobby = flag(j, "lobby", false);
    a.publishMic = flag(j, "publishMic", true);
    return a;
}

struct CallWindowController::Gate
{
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;
    void release()
    {
        open = true;
        for (auto h : std::exchange(waiters, {}))
            h.resume();
    }
};

namespace {

template <typename G> struct GateAwait
{
    std::shared_ptr<G> gate;
    bool await_ready() const noexcept { return !gate || gate->open; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
    void await_resume() const noexcept { }
};

} // namespace

CallWindowController::CallWindowController(CallWindowPort &port, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
{ }

CallWindowController::~CallWindowController()
{
    m_pumpTimer.cancel();
}

QCoro::Task<void> CallWindowController::queued(std::function<QCoro::Task<void>()> step)
{
    std::shared_ptr<Gate> previous = m_tail;
    auto mine = std::make_shared<Gate>();
    m_tail = mine;
    QPointer<CallWindowController> self(this);
    GateAwait<Gate> wait{previous};
    co_await wait;
    if (self) {
        // A failed step is dropped; the queue goes on.
        try {
            co_await step();
        } catch (...) { }
    }
    mine->release();
}

QCoro::Task<void> CallWindowController::open(QString arguments, QString token)
{
    m_token = token;
    QPointer<CallWindowController> self(this);
    auto step = [self, arguments]() -> QCoro::Task<void> {
        if (self)
            co_await self->doOpen(arguments);
    };
    co_await queued(step);
}

QCoro::Task<void> CallWindowController::close()
{
    QPointer<CallWindowController> self(this);
    auto step = [self]() -> QCoro::Task<void> {
        if (self)
            self->doClose();
        co_return;
    };
    co_await queued(step);
}

QCoro::Task<void> CallWindowController::doOpen(QString arguments)
{
    doClose();
    QPointer<CallWindowController> self(this);
    const quint64 id = co_await m_port.create(arguments);
    if (!self || !id)
        co_return;
    m_window = id;
    m_pumpTimer.cancel();
    pump(kAuthPushes);
}

void CallWindowController::pump(int left)
{
    if (left <= 0 || !m_window)
        return;
    pushAuth();
    m_pumpTimer = m_clock.after(kAuthPushGapMs, this, [this, left] { pump(left - 1); });
}

void CallWindowController::doClose()
{
    const quint64 id = std::exchange(m_window, 0);
    if (!id)
        return;
    m_port.hide(id);
    m_port.send(id, QStringLiteral("window_close"), QString());
}

void CallWindowController::pushAuth()
{
    if (!m_window || m_token.isEmpty())
        return;
    if (!m_port.send(m_window, QStringLiteral("auth"), m_token))
        logLine(QStringLiteral("auth"), QStringLiteral("window unreachable"));
}

void CallWindowController::end()
{
    if (m_window && !m_port.send(m_window, QStringLiteral("end"), QString()))
        logLine(QStringLiteral("end"), QStringLiteral("window unreachable"));
}

void CallWindowController::focus()
{
    if (m_window)
        m_port.focus(m_window);
}

void CallWindowController::meta(quint32 argb)
{
    if (!m_window)
        return;
    const Json j{{"accent", argb}};
    if (!m_port.send(m_window, QStringLiteral("meta"), QString::fromStdString(j.dump())))
        logLine(QStringLiteral("update"), QStringLiteral("window unreachable"));
}

QCoro::Task<void> CallWindowController::admin(QString chatId, bool admin)
{
    QPointer<CallWindowController> self(this);
    auto step = [self, chatId, admin]() -> QCoro::Task<void> {
        if (!self || !self->m_window)
            co_return;
        const Json j{{"chatId", utf8(chatId)}, {"admin", admin}};
        if (!self->m_port.send(self->m_window, QStringLiteral("meta"), QString::fromStdString(j.dump())))
            logLine(QStringLiteral("update"), QStringLiteral("window unreachable"));
    };
    co_await queued(step);
}

void CallWindowController::handleMessage(const QString &method, const QString &text)
{
    if (method == QLatin1String("ready")) {
        pushAuth();
    } else if (method == QLatin1String("state")) {
        if (const auto snapshot = CallSnapshot::decode(text); snapshot && onState)
            onState(*snapshot);
    } else if (method == QLatin1String("ended")) {
        m_window = 0;
        m_pumpTimer.cancel();
        const Json j = parseObject(text);
        qint64 sec = 0;
        if (const auto it = j.find("sec"); it != j.end() && it->is_number()) {
            const double v = it->get<double>();
            if (std::isfinite(v) && std::abs(v) < 9.0e15)
                sec = static_cast<qint64>(v);
        }
        if (onEnded)
            onEnded(calls::text(j, "chatId"), sec, calls::text(j, "reason"));
    } else if (method == QLatin1String("openProfile")) {
        if (onOpenProfile)
            onOpenProfile(argText(text, "userId"));
    } else if (method == QLatin1String("openChat")) {
        if (onOpenChat)
            onOpenChat(argText(text, "chatId"));
    } else if (method == QLatin1String("invite")) {
        if (onInvite)
            onInvite(argText(text, "chatId"));
    } else if (method == QLatin1String("openSettings")) {
        if (onOpenSettings)
            onOpenSettings();
    }
}

} // namespace calls
