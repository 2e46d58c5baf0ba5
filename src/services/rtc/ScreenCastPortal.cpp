/*
 * Offers screens and windows for sharing through the desktop portal on D-Bus, where the user picks
 * the source in the portal's own dialog. One listing is a chain of calls, CreateSession,
 * SelectSources, Start and OpenPipeWireRemote, tied together by the session handle that the first
 * one returns. The first three answer through a Response signal, which request() subscribes to
 * before calling and turns into an awaitable result. The chosen streams end up as capture ids
 * carrying a descriptor and a PipeWire node, which parseCaptureId() takes apart again.
 */
#include "services/rtc/ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

#include <qcorodbuspendingreply.h>
#include <qcorosignal.h>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcPortal, "app.services.rtc.portal")

namespace rtc::portal {

QString requestPath(const QString &sender, const QString &token)
{
    // A unique bus name loses its colon and its dots become underscores: :1.42 with token talvik7
    // gives a path ending in /request/1_42/talvik7. The portal forms the path by the same rule, so
    // any difference here would mean listening where nothing is announced.
    QString name = sender.startsWith(QLatin1Char(':')) ? sender.mid(1) : sender;
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(name, token);
}

Answer answerOf(uint code)
{
    return code == 0 ? Answer::Granted : code == 1 ? Answer::Cancelled : Answer::Failed;
}

QVariantMap selectSourcesOptions(CaptureKind kind, const QString &token, uint cursorModes)
{
    constexpr uint kMonitor = 1;
    constexpr uint kWindow = 2;
    constexpr uint kEmbeddedCursor = 2;
    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("types"), kind == CaptureKind::Screen ? kMonitor : kWindow},
        {QStringLiteral("multiple"), false},
    };
    // The modes are bit flags, and one that is not offered must not be asked for: 7 contains bit 2
    // and requests the embedded cursor, while 1 does not and leaves the key out.
    if (cursorModes & kEmbeddedCursor)
        options.insert(QStringLiteral("cursor_mode"), kEmbeddedCursor);
    return options;
}

QString captureId(int fd, quint32 node)
{
    return QStringLiteral("portal:%1:%2").arg(fd).arg(node);
}

std::optional<Target> parseCaptureId(const QString &id)
{
    const QStringList parts = id.split(QLatin1Char(':'));
    // portal:17:52 gives descriptor 17 and node 52. An id such as screen:0 has only two parts and
    // is refused, and the range check below refuses portal:-1:52, the form captureId() gives for a
    // failed dup.
    if (parts.size() != 3 || parts[0] != QLatin1String("portal"))
        return std::nullopt;
    bool fdOk = false;
    bool nodeOk = false;
    Target target{parts[1].toInt(&fdOk), parts[2].toUInt(&nodeOk)};
    if (!fdOk || !nodeOk || target.fd < 0)
        return std::nullopt;
    return target;
}

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

// One portal request's answer, caught from the bus.
class ResponseCatcher : public QObject
{
    Q_OBJECT
public:
    // Starts at a value that answerOf() reads as Failed, so a catcher that heard nothing never
    // looks granted.
    uint code = 2;
    QVariantMap results;

public slots:
    void onResponse(uint answer, const QVariantMap &values)
    {
        code = answer;
        results = values;
        emit answered();
    }

signals:
    void answered();
};

QString newToken()
{
    // Letters and digits only, because the token becomes the last element of an object path; the
    // random number keeps concurrent requests apart.
    return QStringLiteral("talvik%1").arg(QRandomGenerator::global()->bounded(1u << 30));
}

QList<Stream> readStreams(const QVariant &value)
{
    QList<Stream> streams;
    // The streams arrive still marshalled, as an array of structures that each hold a node id and
    // a property map, and must be read in exactly that order. A value of another type gives an
    // empty list.
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Stream stream;
        QVariantMap props;
        arg.beginStructure();
        arg >> stream.node >> props;
        arg.endStructure();
        // A stream without this property gets 0, which listSources() treats as a screen.
        stream.sourceType = props.value(QStringLiteral("source_type")).toInt();
        streams.append(stream);
    }
    arg.endArray();
    return streams;
}

class PortalCapturer : public DesktopCapturer
{
public:
    QCoro::Task<services::Result<QList<CaptureSource>>> listSources(CaptureKind kind, QSize) override
    {
        using R = services::Result<QList<CaptureSource>>;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            co_return R::failure(services::Status::Internal, QStringLiteral("no session bus"));
        // The picker asks again after an empty answer: a dialog the user just closed is not shown again.
        if (m_cancelled.isValid() && m_cancelled.elapsed() < kQuietAfterCancelMs)
            co_return R::success({});
        // The capturer may be destroyed while a request is waiting, so self is checked after each
        // co_await before a member is touched. The locals live in the coroutine's own frame and
        // stay valid.
        QPointer<PortalCapturer> self(this);

        // The first token names this request, so that its Response can be matched; the second
        // names the session.
        const auto session = co_await request(bus, QStringLiteral("CreateSession"), [](const QString &token) {
            return QVariantList{QVariantMap{
                {QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), newToken()}}};
        });
        if (!self || !session || answerOf(session->first) != Answer::Granted)
            co_return R::failure(services::Status::Internal, QStringLiteral("portal refused the session"));
        const QString handle = session->second.value(QStringLiteral("session_handle")).toString();

        QDBusInterface props(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        const QDBusReply<QDBusVariant> modes
            = props.call(QStringLiteral("Get"), kScreenCast, QStringLiteral("AvailableCursorModes"));
        // A failed read counts as no modes offered, which leaves the cursor option out.
        const uint cursorModes = modes.isValid() ? modes.value().variant().toUInt() : 0;

        const auto select = co_await request(bus, QStringLiteral("SelectSources"), [&](const QString &token) {
            return QVariantList{
                QVariant::fromValue(QDBusObjectPath(handle)), selectSourcesOptions(kind, token, cursorModes)};
        });
        if (!self)
            co_return R::success({});
        // A call that failed, a cancel and a portal failure are treated alike here and after
        // Start: an empty list that counts as success, with the quiet period started.
        if (!select || answerOf(select->first) != Answer::Granted) {
            m_cancelled.start();
            co_return R::success({}); // the user closed the dialog: nothing to offer
        }
        const auto start = co_await request(bus, QStringLiteral("Start"), [&](const QString &token) {
            return QVariantList{QVariant::fromValue(QDBusObjectPath(handle)), QString(),
                QVariantMap{{QStringLiteral("handle_token"), token}}};
        });
        if (!self)
            co_return R::success({});
        if (!start || answerOf(start->first) != Answer::Granted) {
            m_cancelled.start();
            co_return R::success({});
        }

        QDBusInterface cast(kService, kPath, kScreenCast, bus);
        // This method returns the descriptor in its own reply, without a Response signal, so it is
        // awaited directly and not through request().
        QDBusPendingReply<QDBusUnixFileDescriptor> remote = cast.asyncCall(
            QStringLiteral("OpenPipeWireRemote"), QVariant::fromValue(QDBusObjectPath(handle)), QVariantMap{});
        co_await remote;
        if (!self || remote.isError() || !remote.value().isValid())
            co_return R::failure(services::Status::Internal, QStringLiteral("no PipeWire remote"));
        QList<CaptureSource> sources;
        // The reply closes its descriptor when it goes away at the end of this coroutine, so the
        // ids need duplicates that outlive it.
        for (const Stream &stream : readStreams(start->second.value(QStringLiteral("streams")))) {
            // Each source keeps its own descriptor: the capture takes it over.
            const int fd = ::dup(remote.value().fileDescriptor());
            sources.append({captureId(fd, stream.node), QString(),
                stream.sourceType == 2 ? CaptureKind::Window : CaptureKind::Screen, {}, 0});
        }
        co_return R::success(sources);
    }

private:
    static constexpr qint64 kQuietAfterCancelMs = 3000;
    // Invalid until the first refusal, so nothing is held back before that. A listing 1200 ms
    // after a refusal gets an empty list; one after 3500 ms asks the portal again.
    QElapsedTimer m_cancelled;

    // Calls a portal method whose last argument carries a handle token and waits for its Response.
    QCoro::Task<std::optional<std::pair<uint, QVariantMap>>> request(
        QDBusConnection bus, QString method, std::function<QVariantList(const QString &)> arguments)
    {
        // The same token goes into the path listened on and into the call's options; if the two
        // differed, the Response would arrive on another path.
        const QString token = newToken();
        const QString path = requestPath(bus.baseService(), token);
        auto catcher = std::make_unique<ResponseCatcher>();
        // Subscribed before the call, so a fast answer is not missed.
        if (!bus.connect(kService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                catcher.get(), SLOT(onResponse(uint, QVariantMap))))
            co_return std::nullopt;
        QDBusInterface cast(kService, kPath, kScreenCast, bus);
        QDBusPendingReply<QDBusObjectPath> sent = cast.asyncCallWithArgumentList(method, arguments(token));
        co_await sent;
        // No value means that the call itself failed; an answer from the portal, even a refusal,
        // comes back as a code for answerOf().
        if (sent.isError()) {
            qCDebug(lcPortal) << method << "failed:" << sent.error().message();
            co_return std::nullopt;
        }
        // The reply to the call only confirms the request. The outcome follows by signal, after
        // any dialog is done with, and the catcher has to live until then.
        co_await qCoro(catcher.get(), &ResponseCatcher::answered);
        co_return std::make_pair(catcher->code, catcher->results);
    }
};

} // namespace
} // namespace rtc::portal

namespace rtc {

std::unique_ptr<DesktopCapturer> createPortalCapturer()
{
    return std::make_unique<portal::PortalCapturer>();
}

} // namespace rtc

#include "ScreenCastPortal.moc"
