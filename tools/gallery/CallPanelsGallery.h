#pragma once

#include "features/calls/CallWindowHost.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQuickItem;
namespace state {
class AppState;
}

// Window controls of a call window that is only photographed.
struct NoCallControls : calls::CallWindowControls
{
    void allowClose() override { }
    void hide() override { }
    void close() override { }
};

// Loads `url` with `props` over `app` in a view of `size`, lets it settle (`prepare` runs once it shows) and
// saves the window to `file`.
bool shootCallView(state::AppState &app, const QString &file, const QUrl &url, const QVariantMap &props, QSize size,
    const std::function<void(QQuickItem *)> &prepare = {});

// Shoots the group-call lobby, the participants panel, the device popover, the invite picker, the call
// plate and the screen-share picker, dark and light, into `folder` (names starting with `only`, all when empty).
bool shootCallPanels(const QString &folder, const QString &only);
