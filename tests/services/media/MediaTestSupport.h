/*
 * Gives media tests a service endpoint wired to a local HTTPS server, a hand-driven clock and a
 * changeable token, plus small encoded pictures as input.
 */
#pragma once

#include "services/http/HttpsEndpoint.h"
#include "support/HttpsScriptServer.h"
#include "support/SpinUntil.h"
#include "util/Clock.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTimer>

#include <functional>

// A local HTTPS service host, a manual clock and a token the test can change.
struct MediaHostFixture
{
    HttpsScriptServer server;
    QNetworkAccessManager network;
    util::ManualClock clock{1'700'000'000'000};
    QString token = QStringLiteral("tok-1");

    // The result points into this fixture, so the fixture must outlive it and stay in place.
    services::HttpsEndpoint endpoint()
    {
        services::HttpsEndpoint ep;
        ep.network = &network;
        ep.baseUrl = server.baseUrl();
        // Read at each call, so a token changed during a test takes effect on an endpoint already
        // handed out.
        ep.token = [this] { return token; };
        ep.ssl = server.clientSsl();
        ep.clock = &clock;
        return ep;
    }
    // Whole seconds: the starting clock gives 1700000000.
    qint64 nowSeconds() const { return clock.nowMs() / 1000; }
};

// One flat colour throughout. A format Qt cannot write leaves the result empty.
inline QByteArray encodedImage(int w, int h, const char *format = "JPG", QColor colour = QColor(30, 120, 200))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
