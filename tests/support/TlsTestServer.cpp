/*
 * Answers HTTPS requests with the `status` and `body` the test has set, one answer per connection,
 * and keeps the head of each request in `requests`.
 */
#include "support/TlsTestServer.h"

#include "support/TestCert.h"

#include <QSslSocket>

#include <stdexcept>

TlsTestServer::TlsTestServer()
{
    const testsupport::TestCert cert = testsupport::TestCert::make("localhost", "IP:127.0.0.1");
    m_cert = QSslCertificate(QByteArray::fromStdString(cert.certPem));
    m_key = QSslKey(QByteArray::fromStdString(cert.keyPem), QSsl::Ec);

    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("listen");
}

QString TlsTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void TlsTestServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    // Certificate and key have to be in place before startServerEncryption() below begins the
    // handshake.
    socket->setLocalCertificate(m_cert);
    socket->setPrivateKey(m_key);
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // A head can arrive in several reads, so the buffer collects until the blank line. A
        // request body is neither waited for nor kept.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        requests.push_back(buffer->left(end));
        buffer->clear();
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(response);
        // Closes only after the response still waiting in the socket has been written.
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}
