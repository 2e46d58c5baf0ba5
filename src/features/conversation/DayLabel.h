#pragma once

#include "state/AppState.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQmlIntegration>

namespace conversation {

// The label of one day pill: "Сегодня", "Вчера", "7 марта", "7 марта 2023 г." in the window's language, today
// being the state's day. It changes when the language does and when the day turns over at local midnight.
class DayLabel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString day READ day WRITE setDay NOTIFY dayChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QObject::QObject;
    ~DayLabel() override { m_midnight.cancel(); }

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &day() const { return m_day; }
    void setDay(const QString &day);
    const QString &text() const { return m_text; }

    void classBegin() override { }
    void componentComplete() override;

    // Milliseconds from `nowMs` to the next local midnight (at least 1).
    static qint64 untilMidnight(qint64 nowMs);

signals:
    void appChanged();
    void dayChanged();
    void textChanged();

private:
    void update();

    QPointer<state::AppState> m_app;
    QString m_day;
    QString m_text;
    util::TimerHandle m_midnight; // on the state's clock
};

} // namespace conversation
