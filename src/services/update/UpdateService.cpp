#include "services/update/UpdateService.h"

#include "util/ServiceHost.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace services {

Q_LOGGING_CATEGORY(lcUpdate, "app.services.update")

using Json = nlohmann::ordered_json;

namespace {

QString textAt(const Json &manifest, const char *key)
{
    if (!manifest.is_object())
        return {};
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool isSha256Hex(const QString &text)
{
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return hex.match(text).hasMatch();
}

bool ed25519Verify(const QByteArray &publicKey, const QByteArray &signature, const QByteArray &message)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
        == 1;
}

} // namespace

UpdateService::Options UpdateService::Options::defaults(QNetworkAccessManager &network)
{
    Options options;
    options.endpoint = HttpsEndpoint::service(network, {});
    options.serviceHost = util::talvikGrpcHost();
    const auto key
        = QByteArray::fromBase64Encoding(QByteArray(TALVIK_UPDATE_PUBLIC_KEY), QByteArray::AbortOnBase64DecodingErrors);
    options.publicKey = key ? *key : QByteArray();
    options.runningVersion = QStringLiteral(TALVIK_APP_VERSION);
    options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return options;
}

UpdateService::UpdateService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

QString UpdateService::updateManifestPayload(const Json &manifest)
{
    QStringList lines{QString::fromLatin1(kPayloadTag)};
    for (const char *key : {"version", "windows", "windowsSha256", "android", "androidSha256"})
        lines.push_back(textAt(manifest, key));
    return lines.join(QLatin1Char('\n'));
}

bool UpdateService::trustedUpdateUrl(const QString &address) const
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.host().compare(m_options.serviceHost, Qt::CaseInsensitive) == 0 && url.userInfo().isEmpty()
        && url.port() == -1 && url.path().startsWith(QLatin1String("/releases/"));
}

std::optional<UpdateInfo> UpdateService::verifiedUpdate(const Json &manifest) const
{
    const QString sig = textAt(manifest, "sig");
    if (sig.isEmpty())
        return std::nullopt;
    const auto signature = QByteArray::fromBase64Encoding(sig.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !ed25519Verify(m_options.publicKey, *signature, updateManifestPayload(manifest).toUtf8()))
        return std::nullopt;
    const QString windows = textAt(manifest, "windows");
    const QString android = textAt(manifest, "android");
    const QString windowsSha = textAt(manifest, "windowsSha256");
    const QString androidSha = textAt(manifest, "androidSha256");
    if (!trustedUpdateUrl(windows) || !trustedUpdateUrl(android) || !isSha256Hex(windowsSha)
        || !isSha256Hex(androidSha))
        return std::nullopt;
    return UpdateInfo{textAt(manifest, "version"), windows, windowsSha};
}

bool UpdateService::isNewer(const QString &version) const
{
    const QStringList candidate = version.split(QLatin1Char('.'));
    const QStringList running = m_options.runningVersion.split(QLatin1Char('.'));
    const auto part = [](const QStringList &parts, int i) {
        bool ok = false;
        const qint64 n = i < parts.size() ? parts[i].trimmed().toLongLong(&ok) : 0;
        return ok ? n : 0;
    };
    for (int i = 0; i < 3; ++i) {
        const qint64 a = part(candidate, i);
        const qint64 b = part(running, i);
        if (a != b)
            return a > b;
    }
    return false;
}

QCoro::Task<> UpdateService::checkOnce()
{
    if (m_started)
        co_return;
    m_started = true;
    armPoll();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                onResumed();
        });
    }
    co_await poll();
}

void UpdateService::armPoll()
{
    m_pollTimer = m_options.endpoint.clock->after(kPollMs, this, [this] {
        poll();
        armPoll();
    });
}

void UpdateService::onResumed()
{
    poll();
}

QCoro::Task<> UpdateService::poll()
{
    return check(true);
}

QCoro::Task<> UpdateService::recheck()
{
    return check(false);
}

QCoro::Task<> UpdateService::check(bool isPoll)
{
    if (m_checking || (isPoll && m_dismissed))
        co_return;
    m_checking = true;
    QPointer<UpdateService> self(this);
    const HttpsEndpoint ep = m_options.endpoint;
    QNetworkRequest request = ep.request(QUrl(ep.baseUrl + QStringLiteral("/releases/latest.json")));
    ReplyPtr reply(ep.network->get(request));
    QPointer<QNetworkReply> guard(reply.get());
    util::TimerHandle timeout = ep.clock->after(kCheckTimeoutMs, reply.get(), [guard] {
        if (guard)
            guard->abort();
    });
    co_await replyFinished(reply.get());
    timeout.cancel();
    if (!self)
        co_return;
    m_checking = false;
    const int status = httpStatus(reply.get());
    if (status != 200) {
        if (status == 0)
            qCInfo(lcUpdate).noquote().nospace() << "update check: " << networkErrorText(reply.get());
        co_return; // the offer stays as it was
    }
    const auto manifest = parseJsonLimited(reply->readAll());
    if (!manifest || !manifest->is_object())
        co_return;
    const auto info = verifiedUpdate(*manifest);
    if (info && isNewer(info->version)) {
        if (!isPoll)
            m_dismissed = false;
        if (m_dismissed)
            co_return;
        setAvailable(info);
        scheduleAutoApply();
        co_return;
    }
    setAvailable(std::nullopt);
}

void UpdateService::setAvailable(std::optional<UpdateInfo> info)
{
    if (m_available == info)
        return;
    m_available = std::move(info);
    emit availableChanged();
}

void UpdateService::dismiss()
{
    m_dismissed = true;
    m_autoScheduled = false;
    m_autoTimer.cancel();
    setAvailable(std::nullopt);
}

bool UpdateService::apply()
{
    if (!m_available || !m_options.openUrl)
        return false;
    // Only the verified release address is opened; nothing is downloaded or started here.
    return m_options.openUrl(QUrl(m_available->windows));
}

void UpdateService::scheduleAutoApply()
{
    if (m_autoScheduled || m_dismissed)
        return;
    m_autoScheduled = true;
    m_autoTimer = m_options.endpoint.clock->after(kAutoApplyDelayMs, this, [this] { autoApplyStep(); });
}

void UpdateService::autoApplyStep()
{
    if (!m_available || m_dismissed) {
        m_autoScheduled = false;
        return;
    }
    if (m_isBusy && m_isBusy()) {
        m_autoTimer = m_options.endpoint.clock->after(kBusyRetryMs, this, [this] { autoApplyStep(); });
        return;
    }
    if (!apply())
        m_autoScheduled = false; // a later check may schedule it again
}

} // namespace services
