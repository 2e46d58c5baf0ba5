#pragma once

#include "models/Activity.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace util {
class Clock;
class TimerHandle;
} // namespace util

namespace services {

// A source of what the user is doing right now.
class ActivityProvider
{
public:
    virtual ~ActivityProvider() = default;
    // None when there is nothing to report; a failure counts as none.
    virtual QCoro::Task<std::optional<model::Activity>> poll() = 0;
};

// Polls its providers every 4 s, picks one activity and hands it on only when it differs from the last one
// handed on (Activity::sameAs).
class ActivityService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kPeriodMs = 4000;

    ActivityService(std::vector<std::shared_ptr<ActivityProvider>> providers,
        std::function<void(const model::Activity &)> onChange, util::Clock &clock, QObject *parent = nullptr);
    ~ActivityService() override;

    // Starts the periodic poll when it is not running; ticks once at once in every case.
    void start();
    void stop();
    bool running() const;
    QCoro::Task<> tick();

    // The first "listening" or "watching" candidate, else the first "playing" one, else the empty activity.
    static model::Activity select(const std::vector<std::optional<model::Activity>> &candidates);

    const model::Activity &last() const { return m_last; }

signals:
    // A tick has ended (whether or not it handed anything on).
    void ticked();

private:
    void schedule();

    std::vector<std::shared_ptr<ActivityProvider>> m_providers;
    std::function<void(const model::Activity &)> m_onChange;
    util::Clock &m_clock;
    model::Activity m_last;
    std::unique_ptr<util::TimerHandle> m_timer;
};

} // namespace services
