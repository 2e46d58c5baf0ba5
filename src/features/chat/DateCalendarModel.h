#pragma once

#include "features/conversation/DayGrouping.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

namespace chat {

// Russian plural choice for n: the first form for 1, 21, …, the second for 2–4, 22–24, …, else the third.
QString pluralWord(qint64 n, const QString &one, const QString &few, const QString &many);

// The jump-to-date calendar over the open chat: the shown month within the chat's first month and today's,
// the day grid with message counts and pictures, the month wheel, and the selection of days to delete.
// One model per opening, so every opening starts in the normal mode.
class DateCalendarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString selectHeader READ selectHeader NOTIFY changed)
    Q_PROPERTY(bool canPrev READ canPrev NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QStringList wheelItems READ wheelItems NOTIFY changed)
    Q_PROPERTY(int wheelStart READ wheelStart NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(QString confirmLine READ confirmLine NOTIFY changed)
public:
    enum Mode { Normal, Picker, Select };
    Q_ENUM(Mode)

    explicit DateCalendarModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);

    int mode() const { return m_mode; }
    int year() const { return m_shown / 12; }
    int month() const { return m_shown % 12 + 1; }
    QString title() const { return conversation::monthLabel(year(), month()); }
    // "Выбрано: N дней", or "Выберите дни" with nothing selected.
    QString selectHeader() const;
    bool canPrev() const { return m_shown > m_lo; }
    bool canNext() const { return m_shown < m_hi; }
    // One map per grid cell, Monday first: key, day, inMonth, future, count, today, selected, end, tappable,
    // bandLeft/bandRight (the ends of a range band, or false), band, thumb (image source or empty).
    QVariantList cells() const;
    QStringList wheelItems() const;
    int wheelStart() const { return m_shown - m_lo; }
    QStringList selectedDays() const;
    // The number of messages of the selected days.
    int selectedCount() const;
    bool confirming() const { return m_confirm; }
    // "Удалить S сообщений за N дней?".
    QString confirmLine() const;

    Q_INVOKABLE void prevMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void cancelPicker();
    Q_INVOKABLE void showWheelItem(int index);
    Q_INVOKABLE void startSelect();
    Q_INVOKABLE void cancelSelect();
    Q_INVOKABLE void tapDay(const QString &key);
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void cancelConfirm();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void close();

    static int monthNumber(const QDate &date) { return date.year() * 12 + date.month() - 1; }

signals:
    void appChanged();
    void changed();

private:
    void rebuild();
    const state::MessageList &messages() const;
    void setShown(int m);

    QPointer<state::AppState> m_app;
    Mode m_mode = Normal;
    std::optional<int> m_wanted; // month number asked for; the start day's month until set
    int m_shown = 0;
    int m_lo = 0;
    int m_hi = 0;
    QString m_today;
    QHash<QString, conversation::CalendarDayInfo> m_days;
    std::optional<QString> m_selStart;
    std::optional<QString> m_selEnd;
    bool m_confirm = false;
};

} // namespace chat
