// The local service's HTTPS media side, over real TLS: signed downloads, re-signing and uploads for
// signed-in callers, and refusals that change nothing.
#include "LocalServiceFixture.h"
#include "app/session/StaffPanelSignOn.h"
#include "localservice/StaffSignOn.h"
#include "services/http/HttpsEndpoint.h"
#include "support/Wait.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {

// The status is 0 when no HTTP answer came at all, as after a failed handshake, because the
// missing attribute converts to 0. A broken connection therefore can't pass for one of the
// expected refusals.
struct Reply
{
    int status = 0;
    QByteArray body;
};

// Every test gets its own service process on its own temporary folder, so what one test uploads or
// mints can't reach another.
class MediaSide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        ASSERT_GT(service.httpsPort(), 0);
        auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        ASSERT_TRUE(anna);
        token = anna->token;
    }

    Reply call(const QByteArray &method, const QString &target, const QByteArray &body = {}, const QString &bearer = {},
        const QByteArray &contentType = "application/json")
    {
        // A target with a leading slash is joined to the service's base address. Anything else is
        // taken as a complete address, which the upload test needs because the slot's uploadUrl
        // comes back absolute.
        QNetworkRequest request(QUrl(target.startsWith(u'/') ? service.httpsBase() + target : target));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The service's own certificate replaces the default authorities, so the handshake is
        // really verified against it and no TLS error has to be ignored.
        ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
        request.setSslConfiguration(ssl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // An empty bearer sends no Authorization header at all, which keeps "no token" and "wrong
        // token" two different cases.
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        // The request is asynchronous. The local loop runs until finished, which also comes for
        // refusals and network errors, so the status and the whole body can then be read in one
        // go.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return out;
    }

    // Signs one path with Anna's token and returns the first entry of the answered list. If the
    // signing fails, the test is marked as failed but goes on, with an empty string when the
    // answer holds no path.
    QString signedPath(const QString &path)
    {
        const Reply reply = call("POST", QStringLiteral("/media-sign"),
            QJsonDocument(QJsonObject{{"paths", QJsonArray{path}}}).toJson(), token);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return QJsonDocument::fromJson(reply.body).object().value("paths").toArray().at(0).toString();
    }

    QStringList mediaFiles() const
    {
        // Sorting by name lets two listings be compared directly.
        return QDir(service.dataDir() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name);
    }

    // The folder is declared before the service because the service is built from its path.
    // Destruction runs in reverse, so the service object goes before its folder is removed.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    QNetworkAccessManager network;
    QString token;
};

TEST_F(MediaSide, SeededAvatarNeedsAFreshSignature)
{
    EXPECT_EQ(call("GET", QStringLiteral("/media/avatar_u2.png")).status, 403);
    // The path already carries a query, so the signer has to append its part with "&" and keep
    // "v=3" in place.
    const QString path = signedPath(QStringLiteral("/media/avatar_u2.png?v=3"));
    EXPECT_TRUE(path.startsWith(QStringLiteral("/media/avatar_u2.png?v=3&e="))) << path.toStdString();
    const Reply picture = call("GET", path);
    ASSERT_EQ(picture.status, 200);
    const QImage image = QImage::fromData(picture.body, "PNG");
    ASSERT_FALSE(image.isNull());
    // The pixel test asks for a picture with the expected greenish colour, not just for any valid
    // PNG.
    EXPECT_GT(image.pixelColor(48, 48).green(), image.pixelColor(48, 48).red());
    // A signature of another file, a changed expiry and a signed file that is not there.
    const QString query = path.mid(path.indexOf(u'?'));
    EXPECT_EQ(call("GET", QStringLiteral("/media/avatar_u3.png") + query).status, 403);
    QString later = path;
    // Puts a 9 before the expiry's digits, so 1700 would become 91700: a later time under the old
    // signature.
    later.replace(QStringLiteral("&e="), QStringLiteral("&e=9"));
    EXPECT_EQ(call("GET", later).status, 403);
    // The answer is 404 and not 403: signing doesn't ask whether the file exists, and the
    // signature is accepted before the file is found to be absent.
    EXPECT_EQ(call("GET", signedPath(QStringLiteral("/media/none.png"))).status, 404);

    // A size variant is a form of the picture: its signature opens the variants, the picture answers for the
    // sizes it has no copy of, and another picture's variant stays shut.
    for (const char *size : {"_160", "_512"}) {
        const Reply variant = call("GET", QStringLiteral("/media/avatar_u2%1.png").arg(QLatin1String(size)) + query);
        EXPECT_EQ(variant.status, 200) << size;
        EXPECT_EQ(variant.body, picture.body) << size;
    }
    EXPECT_EQ(call("GET", QStringLiteral("/media/avatar_u3_512.png") + query).status, 403);
    // 300 is not among the variant sizes, so this name counts as another file and the picture's
    // signature doesn't open it.
    EXPECT_EQ(call("GET", QStringLiteral("/media/avatar_u2_300.png") + query).status, 403);
}

TEST_F(MediaSide, UploadSlotTakesOnePutOfItsOwnType)
{
    // The extension is sent in capitals, yet the path must end in ".png" and the type be
    // "image/png". The size 5 is the length of "hello".
    const Reply slot = call("POST", QStringLiteral("/upload-url"), R"({"ext":"PNG","size":5})", token);
    ASSERT_EQ(slot.status, 200) << slot.body.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(slot.body).object();
    const QString uploadUrl = answer.value("uploadUrl").toString();
    const QString path = answer.value("path").toString();
    EXPECT_TRUE(uploadUrl.startsWith(service.httpsBase() + QStringLiteral("/upload/")));
    EXPECT_TRUE(path.startsWith(QStringLiteral("/media/")) && path.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(answer.value("contentType").toString(), QStringLiteral("image/png"));
    EXPECT_GT(answer.value("maxBytes").toInteger(), 5);

    // This must come before the good PUT: it shows that a refused type leaves the slot unspent,
    // since the same address then answers 200.
    EXPECT_EQ(call("PUT", uploadUrl, "hello", {}, "text/plain").status, 400); // not the slot's type
    EXPECT_EQ(call("PUT", uploadUrl, "hello", {}, "image/png").status, 200);
    EXPECT_EQ(call("PUT", uploadUrl, "again", {}, "image/png").status, 404); // one PUT per slot
    const Reply back = call("GET", signedPath(path));
    EXPECT_EQ(back.status, 200);
    // Reading "hello" and not "again" shows that the second PUT wrote nothing.
    EXPECT_EQ(back.body, QByteArray("hello"));
}

TEST_F(MediaSide, RefusedRequestsChangeNothing)
{
    const QStringList before = mediaFiles();
    EXPECT_EQ(QStringList(before).filter(QStringLiteral("avatar_")), // beside the GIF catalogue's files
        QStringList(
            {QStringLiteral("avatar_u1.png"), QStringLiteral("avatar_u2.png"), QStringLiteral("avatar_u3.png")}));
    struct Case
    {
        const char *name;
        QByteArray method;
        QString target;
        QByteArray body;
        QString bearer;
        int status;
    };
    const QString ok = token;
    const QString none;
    // Each row is wrong in one respect. The 401 rows of signing and slots carry a well-formed
    // body, and the 400 and 413 rows a valid token, so the status can only come from the fault
    // named in the row.
    const Case cases[] = {
        {"sign without a token", "POST", "/media-sign", R"({"paths":["/media/avatar_u2.png"]})", none, 401},
        {"sign with a wrong token", "POST", "/media-sign", R"({"paths":["/media/avatar_u2.png"]})", "nope", 401},
        {"sign without a list", "POST", "/media-sign", R"({"paths":"x"})", ok, 400},
        {"sign bad JSON", "POST", "/media-sign", "{", ok, 400},
        {"slot without a token", "POST", "/upload-url", R"({"ext":"png","size":5})", none, 401},
        {"slot with a path in its ext", "POST", "/upload-url", R"({"ext":"../x","size":5})", ok, 400},
        {"slot of no bytes", "POST", "/upload-url", R"({"ext":"png","size":0})", ok, 400},
        {"slot too large", "POST", "/upload-url", R"({"ext":"png","size":999999999999})", ok, 413},
        {"put to no slot", "PUT", "/upload/feedfeed", "bytes", none, 404},
        {"file outside the folder", "GET", "/media/..%2Fstate.json", {}, none, 404},
        {"unknown address", "GET", "/state.json", {}, none, 404},
        {"wrong method", "DELETE", "/media/avatar_u2.png", {}, ok, 405},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.method, c.target, c.body, c.bearer).status, c.status) << c.name;
    // The listing holds names, so it would show a file left by a refused slot or PUT, or an avatar
    // removed by the DELETE.
    EXPECT_EQ(mediaFiles(), before);
    // A path outside "/media/" is not signed; it comes back as it was.
    EXPECT_EQ(signedPath(QStringLiteral("/state.json")), QStringLiteral("/state.json"));
}

} // namespace

TEST_F(MediaSide, StaffSignOnCodeIsForAdministratorsSingleUseAndNeverLogged)
{
    auto gleb = localtest::signIn(service, QStringLiteral("admin@zelmor.local"), QStringLiteral("admin-local-4"));
    ASSERT_TRUE(gleb);
    const QString mint = QStringLiteral("/admin/panel/api/mint-sso");
    EXPECT_EQ(call("POST", mint).status, 401);
    EXPECT_EQ(call("POST", mint, {}, token).status, 403); // Anna is no staff administrator
    // Sent with the administrator's token, so that only the method is wrong.
    EXPECT_EQ(call("GET", mint, {}, gleb->token).status, 405);

    const Reply minted = call("POST", mint, {}, gleb->token);
    ASSERT_EQ(minted.status, 200) << minted.body.toStdString();
    const QString code = QJsonDocument::fromJson(minted.body).object().value("code").toString();
    ASSERT_FALSE(code.isEmpty());
    // The second code is minted while the first is still unspent. The first is redeemed later, so
    // a new code must not cancel an older one.
    const QString second
        = QJsonDocument::fromJson(call("POST", mint, {}, gleb->token).body).object().value("code").toString();
    EXPECT_NE(second, code);

    // No bearer goes with the request: the code alone identifies the administrator.
    const auto redeem = [&](const QString &c) {
        return call(
            "POST", QStringLiteral("/admin/panel/api/redeem-sso"), QJsonDocument(QJsonObject{{"code", c}}).toJson());
    };
    const Reply first = redeem(code);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(first.body).object().value("userId").toString(), QStringLiteral("staff_admin"));
    EXPECT_EQ(redeem(code).status, 401); // spent
    EXPECT_EQ(redeem(QStringLiteral("nope")).status, 401);
    // One code has been minted, redeemed and tried again, the other only minted, so the log is
    // checked for both courses.
    for (const QString &line : service.lines())
        EXPECT_FALSE(line.contains(code) || line.contains(second)) << line.toStdString();
}

TEST(StaffSignOn, CodeLastsSixtySeconds)
{
    localservice::StaffSignOn codes;
    // Two codes are needed because redeeming spends a code, and each side of the limit needs a
    // fresh one.
    const std::string early = codes.mint("staff_admin", 1000);
    const std::string late = codes.mint("staff_admin", 1000);
    // The time is passed in, so nothing has to wait: 1059 - 1000 = 59 seconds is still good, while
    // at 60 exactly the code has lapsed.
    EXPECT_EQ(codes.redeem(early, 1059), std::optional<std::string>("staff_admin"));
    EXPECT_EQ(codes.redeem(late, 1060), std::nullopt);
}

TEST_F(MediaSide, AppMintsThePanelCodeOnlyForAnAdministratorsToken)
{
    auto gleb = localtest::signIn(service, QStringLiteral("admin@zelmor.local"), QStringLiteral("admin-local-4"));
    ASSERT_TRUE(gleb);
    services::HttpsEndpoint endpoint;
    endpoint.network = &network;
    endpoint.baseUrl = service.httpsBase();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
    endpoint.ssl = ssl;
    QString bearer = gleb->token;
    // The lambda captures the variable by reference, so assigning bearer below changes the caller
    // for the next request without building a new endpoint.
    endpoint.token = [&bearer] { return bearer; };
    const std::optional<QString> code = wait(app::mintStaffPanelCode(endpoint));
    ASSERT_TRUE(code);
    EXPECT_GE(code->size(), 16);
    bearer = token; // Anna
    EXPECT_FALSE(wait(app::mintStaffPanelCode(endpoint)));
    bearer.clear();
    EXPECT_FALSE(wait(app::mintStaffPanelCode(endpoint)));
}

TEST(StaffPanelCode, BodyForms)
{
    // A number is accepted and turned into text. An absent or null code, a root that is no object
    // and a broken body all give the empty string, the same result as an empty code.
    const std::vector<std::pair<QByteArray, QString>> rows = {
        {R"({"code":"abc"})", "abc"},
        {R"({"code":42})", "42"},
        {R"({"code":""})", ""},
        {R"({"other":"x"})", ""},
        {R"({"code":null})", ""},
        {R"(["code"])", ""},
        {"not json", ""},
    };
    for (const auto &[body, code] : rows)
        EXPECT_EQ(app::staffCodeFromBody(body), code) << body.toStdString();
}
