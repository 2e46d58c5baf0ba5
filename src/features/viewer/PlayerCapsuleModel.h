#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace viewer {

// What the now-playing capsule shows, kept up to date from the player: whether it shows and its texts (main,
// second, cover, the clip's key, whether the equaliser button shows). Each changes only when its value does,
// so the capsule's bindings run when there is something new to draw.
class PlayerCapsuleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool shown() const { return m_shown; }
    QVariantMap texts() const { return m_texts; }

signals:
    void appChanged();
    void shownChanged();
    void textsChanged();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    bool m_shown = false;
    QVariantMap m_texts;
};

} // namespace viewer
