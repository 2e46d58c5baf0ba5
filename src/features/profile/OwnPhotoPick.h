#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace profile {

// A picked own photo: read, cropped (a square avatar, a 3:1 banner) and handed to the own profile, which
// uploads and saves it with its own toasts. A crop result is always handed on, even when the page has gone.
class OwnPhotoPick : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
public:
    using Cropper = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes, bool avatar, double aspect)>;
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app) { m_app = app; }
    // Tests replace the cropper; by default the window's cropper card.
    void setCropper(Cropper cropper) { m_cropper = std::move(cropper); }

    // `file` is the picker's choice (empty: dismissed).
    Q_INVOKABLE void pick(const QString &file, bool banner);
    QCoro::Task<> pickNow(QString file, bool banner);

signals:
    void appChanged();

private:
    QPointer<state::AppState> m_app;
    Cropper m_cropper;
};

} // namespace profile
