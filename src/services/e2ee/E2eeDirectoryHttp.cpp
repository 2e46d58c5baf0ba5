#include "services/e2ee/E2eeDirectoryHttp.h"

#include "crypto/Primitives.h"
#include "services/http/OriginPolicy.h"
#include "util/JsonText.h"
#include "util/ServiceHost.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <cmath>
#include <memory>

namespace services {

Q_LOGGING_CATEGORY(lcE2eeDirectory, "app.services.e2ee")

using Json = nlohmann::ordered_json;

namespace {

struct BadMember
{
    std::string what;
};

// A text or null member; any other type fails the whole answer.
std::optional<QString> optText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw BadMember{std::string(key) + " is not a text"};
    return util::textFromUtf8(it->get_ref<const std::string &>());
}

QByteArray b64(const QString &text, const char *key)
{
    const auto bytes = crypto::Primitives::fromBase64(text);
    if (!bytes)
        throw BadMember{std::string(key) + " is not base64"};
    return *bytes;
}

qint64 keyId(const Json &object)
{
    const auto it = object.find("signedPreKeyId");
    if (it == object.end() || it->is_null())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = std::trunc(it->get<double>());
        if (std::isfinite(d) && std::abs(d) < 9.0e18)
            return qint64(d);
    }
    throw BadMember{"signedPreKeyId is not a number"};
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

E2eeDirectoryHttp::E2eeDirectoryHttp(QNetworkAccessManager &network, TokenSource token, QString baseUrl)
    : m_network(network)
    , m_token(std::move(token))
    , m_baseUrl(std::move(baseUrl))
{ }

QString E2eeDirectoryHttp::defaultBaseUrl()
{
    return util::serverHttpBase();
}

QList<crypto::E2eeDeviceBundle> E2eeDirectoryHttp::parseDevices(const QByteArray &body, QString *error)
{
    QList<crypto::E2eeDeviceBundle> out;
    const std::optional<Json> parsed = util::parseJsonText<Json>(body);
    if (!parsed) {
        *error = QStringLiteral("invalid JSON");
        return {};
    }
    const Json &json = *parsed;
    if (!json.is_object())
        return {};
    const auto devices = json.find("devices");
    if (devices == json.end() || !devices->is_array())
        return {};
    try {
        for (const Json &item : *devices) {
            if (!item.is_object())
                continue;
            const QString deviceId = optText(item, "deviceId").value_or(QString());
            const auto sign = optText(item, "identitySignPub");
            const auto dh = optText(item, "identityDhPub");
            const auto spk = optText(item, "signedPreKeyPub");
            const auto sig = optText(item, "signedPreKeySig");
            if (deviceId.isEmpty() || !sign || !dh || !spk || !sig)
                continue;
            crypto::PreKeyBundle bundle;
            bundle.identitySignPub = b64(*sign, "identitySignPub");
            bundle.identityDhPub = b64(*dh, "identityDhPub");
            bundle.signedPreKeyPub = b64(*spk, "signedPreKeyPub");
            bundle.signedPreKeySig = b64(*sig, "signedPreKeySig");
            bundle.signedPreKeyId = keyId(item);
            out.push_back({deviceId, bundle});
        }
    } catch (const BadMember &bad) {
        *error = QString::fromStdString(bad.what);
        return {};
    }
    return out;
}

QCoro::Task<QList<crypto::E2eeDeviceBundle>> E2eeDirectoryHttp::listDevices(QString userId)
{
    if (userId.isEmpty())
        co_return {};
    std::optional<QString> token;
    if (m_token)
        token = co_await m_token();

    QUrl url(m_baseUrl + QStringLiteral("/e2ee-devices"));
    // Percent-encode everything outside the unreserved set so "&", "=", "+" and "#" stay data.
    url.setQuery(QStringLiteral("user=") + QString::fromLatin1(QUrl::toPercentEncoding(userId)), QUrl::StrictMode);
    QNetworkRequest request(url);
    keepToOrigin(request); // the token never follows a redirect to another host
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // errorString() may carry the address with its query: log the error kind only.
        const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        qCWarning(lcE2eeDirectory).noquote().nospace()
            << "e2ee-devices: " << (kind ? QString::fromLatin1(kind) : QString::number(reply->error()));
        co_return {};
    }
    if (status.toInt() != 200) {
        qCWarning(lcE2eeDirectory).noquote().nospace() << "e2ee-devices HTTP " << status.toInt();
        co_return {};
    }
    QString error;
    const auto devices = parseDevices(reply->readAll(), &error);
    if (!error.isEmpty()) {
        qCWarning(lcE2eeDirectory).noquote().nospace() << "e2ee-devices: " << error;
        co_return {};
    }
    co_return devices;
}

} // namespace services
