/*
 * Keeps one current activity by polling the providers from a one-shot timer that is armed again at
 * each firing. A tick asks the providers in turn, lets select() pick by rank and calls the change
 * callback only if the pick differs from m_last. Stopping cancels the timer, but a tick already
 * waiting on a provider still finishes and may report.
 */
#include "services/activity/ActivityService.h"

#include "util/Clock.h"

#include <QPointer>

#include <exception>

namespace services {

namespace {

// A kind that is none of these gets 0, which select() never picks, since a candidate must rank
// above the empty start value.
int rank(const model::Activity &activity)
{
    if (activity.isListening() || activity.isWatching())
        return 2;
    if (activity.isPlaying())
        return 1;
    return 0;
}

} // namespace

ActivityService::ActivityService(std::vector<std::shared_ptr<ActivityProvider>> providers,
    std::function<void(const model::Activity &)> onChange, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_providers(std::move(providers))
    , m_onChange(std::move(onChange))
    , m_clock(clock)
{ }

ActivityService::~ActivityService()
{
    stop();
}

void ActivityService::start()
{
    if (!m_timer)
        schedule();
    auto running = tick();
    (void)running; // runs on by itself; a later tick may overlap it
}

void ActivityService::schedule()
{
    m_timer = std::make_unique<util::TimerHandle>(m_clock.after(kPeriodMs, this, [this] {
        // Armed before the tick, so a stop() made from the change callback cancels the new timer
        // instead of being undone by it.
        schedule();
        auto running = tick();
        (void)running;
    }));
}

void ActivityService::stop()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

bool ActivityService::running() const
{
    return m_timer && m_timer->active();
}

QCoro::Task<> ActivityService::tick()
{
    QPointer self(this);
    const auto providers = m_providers; // the providers outlive this tick even if the service goes
    std::vector<std::optional<model::Activity>> results;
    for (const auto &provider : providers) {
        std::optional<model::Activity> result;
        try {
            result = co_await provider->poll();
        } catch (const std::exception &) {
            result.reset();
        }
        results.push_back(std::move(result));
    }
    // The service may have been destroyed during an await, and the members are used from here on.
    if (!self)
        co_return;
    const model::Activity chosen = select(results);
    if (!chosen.sameAs(m_last)) {
        m_last = chosen;
        if (m_onChange)
            m_onChange(chosen);
    }
    emit ticked();
}

model::Activity ActivityService::select(const std::vector<std::optional<model::Activity>> &candidates)
{
    model::Activity best;
    for (const auto &candidate : candidates) {
        if (!candidate || candidate->kind.isEmpty())
            continue;
        // Strictly greater, so on a tie the earlier provider wins.
        if (rank(*candidate) > rank(best))
            best = *candidate;
    }
    return best;
}

} // namespace services
