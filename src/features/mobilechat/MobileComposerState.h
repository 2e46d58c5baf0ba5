#pragma once

#include "features/composer/ComposerModel.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <optional>

namespace mobilechat {

// Where the send flight's box goes: from the field to a bubble-sized box near the window's right edge.
// None with reduce motion, before the field is laid out, or in a window under 1000 px.
std::optional<QRectF> sendFlightTarget(int textLength, QRectF from, double windowWidth, bool reduceMotion);

// The narrow composer's view of the open chat beyond its text: a previewed chat offers a join button
// instead of the composer, a chat the user may not post to shows no composer at all.
class MobileComposerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY changed)
    Q_PROPERTY(bool joining READ joining NOTIFY changed)
    Q_PROPERTY(QString joinLabel READ joinLabel NOTIFY changed)
    Q_PROPERTY(bool canPost READ canPost NOTIFY changed)
public:
    explicit MobileComposerState(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool previewing() const;
    bool joining() const;
    QString joinLabel() const;
    bool canPost() const;

    Q_INVOKABLE void join();
    // Sends what the field holds; true when it went (the draft emptied), and then the flight starts when one
    // plays. `from` is the field's box in the window.
    Q_INVOKABLE bool send(composer::ComposerModel *composer, QRectF from, double windowWidth);

signals:
    void appChanged();
    void changed();
    void flightStarted(QRectF from, QRectF to);

private:
    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
};

} // namespace mobilechat
