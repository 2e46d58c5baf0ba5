#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QtQmlIntegration>

namespace chat {

// The day labels for the views: "Сегодня", "Вчера", "7 марта", "7 марта 2023 г.".
class DayLabels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Today is the state's day when a state is given.
    Q_INVOKABLE QString dayLabel(const QString &day, state::AppState *app) const;
};

} // namespace chat
