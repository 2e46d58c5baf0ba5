#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace guilds {

// A new guild icon from a picked file: read, cropped to a square and handed to the guild state, which uploads
// it and changes the guild's icon address. Cancelling the cropper changes nothing and says nothing.
class GuildIconPick : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
public:
    using Cropper = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes)>;
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    // Tests replace the cropper; by default the window's cropper card in avatar mode.
    void setCropper(Cropper cropper) { m_cropper = std::move(cropper); }

    // `file` is the picker's choice as a URL or path (empty: dismissed).
    Q_INVOKABLE void pick(const QString &guildId, const QString &file);
    QCoro::Task<> pickNow(QString guildId, QString file);

signals:
    void appChanged();

private:
    QPointer<state::AppState> m_app;
    Cropper m_cropper;
};

} // namespace guilds
