#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// A one-answer-per-connection HTTPS endpoint on 127.0.0.1 with a certificate made at start.
class TlsTestServer : public QTcpServer
{
    Q_OBJECT

public:
    TlsTestServer();

    QSslCertificate certificate() const { return m_cert; }
    QString baseUrl() const;

    int status = 200;
    QByteArray body;
    QList<QByteArray> requests; // request line and headers of each request

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_cert;
    QSslKey m_key;
};
