#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

class QSslSocket;

// An HTTPS endpoint on 127.0.0.1 (certificate made at start) that reads whole requests, bodies included,
// and answers each with what a handler gives, at once or when the test releases it.
class HttpsScriptServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path; // without the query
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool hold = false; // answered only by release()
        bool withLength = true; // false: no Content-Length, the body ends with the connection
        int cutAfter = -1; // >= 0: send the head and this many body bytes, then drop the connection
        QByteArray location = {}; // a "Location" header (a redirect) when not empty
    };
    using Handler = std::function<Answer(const Request &)>;

    // `certHost` names the certificate's subject (two servers that a client trusts together need two names).
    explicit HttpsScriptServer(const std::string &certHost = "localhost");

    QString baseUrl() const;
    QSslConfiguration clientSsl() const; // trusts this server's certificate

    // A handler for one method and path (query ignored); unrouted requests get 404.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, Answer answer);

    // Answers every held request (in arrival order); gives how many were answered.
    int release();
    int held() const { return int(m_held.size()); }
    int count(const QByteArray &method, const QByteArray &path) const;

    QList<Request> requests;

signals:
    void requestArrived();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void answer(QSslSocket *socket, const Answer &answer);

    QSslCertificate m_cert;
    QSslKey m_key;
    QHash<QByteArray, Handler> m_routes;
    struct Held
    {
        QPointer<QSslSocket> socket;
        Answer answer;
    };
    QList<Held> m_held;
};
