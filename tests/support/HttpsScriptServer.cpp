/*
 * Serves scripted HTTPS answers on a local port with a certificate made at construction. Each
 * connection gathers bytes until one whole request is there, which is recorded, matched to a route
 * and answered, or kept in m_held until release(). Every answer closes its connection, so a client
 * connects anew for each request. The work is driven by socket signals and needs a running event
 * loop.
 */
#include "support/HttpsScriptServer.h"

#include "support/TestCert.h"

#include <QSslSocket>

#include <memory>
#include <stdexcept>
#include <utility>

HttpsScriptServer::HttpsScriptServer(const std::string &certHost)
{
    const testsupport::TestCert cert = testsupport::TestCert::make(certHost, "IP:127.0.0.1");
    m_cert = QSslCertificate(QByteArray::fromStdString(cert.certPem));
    m_key = QSslKey(QByteArray::fromStdString(cert.keyPem), QSsl::Ec);
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("listen");
}

QString HttpsScriptServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

QSslConfiguration HttpsScriptServer::clientSsl() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities instead of adding to them, so this client accepts no public
    // certificates.
    ssl.setCaCertificates({m_cert});
    return ssl;
}

void HttpsScriptServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // The key looks like "GET /path"; routing the same pair again replaces the earlier handler.
    m_routes.insert(method + ' ' + path, std::move(handler));
}

void HttpsScriptServer::route(const QByteArray &method, const QByteArray &path, Answer answer)
{
    route(method, path, [answer](const Request &) { return answer; });
}

int HttpsScriptServer::release()
{
    // Emptied before answering, so a request held in the meantime waits for the next release().
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &h : held) {
        Answer a = h.answer;
        a.hold = false;
        // The pointer turns null once a disconnected socket is deleted, so a client that gave up
        // is skipped.
        if (h.socket)
            answer(h.socket, a);
    }
    return int(held.size());
}

int HttpsScriptServer::count(const QByteArray &method, const QByteArray &path) const
{
    int n = 0;
    for (const Request &r : requests)
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

void HttpsScriptServer::answer(QSslSocket *socket, const Answer &a)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Test\r\nContent-Type: " + a.contentType + "\r\n";
    if (!a.location.isEmpty())
        head += "Location: " + a.location + "\r\n";
    if (a.withLength)
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The head still announces the full length: a 10-byte body with cutAfter 4 promises 10 bytes
    // and delivers 4. The flush comes first because abort() discards unsent data.
    if (a.cutAfter >= 0) {
        socket->write(head + a.body.left(a.cutAfter));
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(head + a.body);
    // Closes only after the pending bytes are written, unlike abort().
    socket->disconnectFromHost();
}

void HttpsScriptServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(m_cert);
    socket->setPrivateKey(m_key);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        // readyRead can fire for any fragment, so parsing waits for the blank line that ends the
        // head.
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.path = request.target.left(
            request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing header converts to 0, so a request without a body is complete at the blank
        // line.
        const qint64 length = request.header("content-length").toLongLong();
        // The body starts 4 bytes after end: with end at 100 and a length of 20, the buffer needs
        // 124 bytes.
        if (buffer->size() - (end + 4) < length)
            return; // the body is still coming
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        requests.push_back(request);
        const auto route = m_routes.constFind(request.method + ' ' + request.path);
        Answer a;
        if (route != m_routes.cend())
            a = (*route)(request);
        else
            a.status = 404;
        if (a.hold)
            m_held.push_back({socket, a});
        else
            answer(socket, a);
        // Emitted after the answer is sent or held, so a slot already finds the request in
        // requests and in held().
        emit requestArrived();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}
