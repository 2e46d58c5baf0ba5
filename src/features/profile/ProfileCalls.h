#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace state {
class AppState;
}

namespace profile {

// The profile dialog's "Позвонить" and "Видео".
class ProfileCalls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("state/AppState.h")
public:
    using QObject::QObject;

    // A call in the direct chat with the profile's user, that chat opened first when the user's card is known;
    // the dialog closes. Nothing without a profile user.
    Q_INVOKABLE static void callProfileUser(state::AppState *app, bool video);
};

} // namespace profile
