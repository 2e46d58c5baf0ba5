#pragma once

#include "services/account/AccountRecords.h"
#include "util/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

// The live availability check of a username field: 400 ms after the last change one request for the text
// then in the field; an answer for a text the field no longer holds is dropped. Status: "" (nothing to show),
// "checking", "ok", "taken" or "invalid"; a failed check clears it.
class UsernameCheck : public QObject
{
    Q_OBJECT
public:
    using Checker = std::function<QCoro::Task<std::optional<services::UsernameCheck>>(QString username)>;
    static constexpr qint64 kDebounceMs = 400;

    UsernameCheck(util::Clock &clock, Checker checker, QObject *parent = nullptr);

    const QString &status() const { return m_status; }
    // The field now holds `username`; `check` false clears the status without a request.
    void update(const QString &username, bool check);
    // Requests sent so far.
    int requests() const { return m_requests; }

signals:
    void statusChanged();

private:
    void setStatus(const QString &status);
    QCoro::Task<> run(QString username);

    util::Clock &m_clock;
    Checker m_checker;
    util::TimerHandle m_timer;
    QString m_status;
    QString m_current;
    int m_requests = 0;
};

} // namespace state
