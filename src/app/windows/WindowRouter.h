#pragma once

#include "app/windows/WindowArgs.h"

#include "util/Clock.h"
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <optional>

namespace app {

// Finds out which kind of window an engine hosts: asks for the window's definition and routes by its
// argument envelope. No answer within 400 ms, or no definition, routes to the main window.
class WindowRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefinitionTimeoutMs = 400;

    using Reply = std::function<void(std::optional<WindowDefinition>)>;
    using Ask = std::function<void(Reply)>;

    // clock: null is real time; tests pass a manual one.
    explicit WindowRouter(QObject *parent = nullptr, util::Clock *clock = nullptr);

    // Routes once; routed() follows exactly once, possibly before this returns.
    void route(const Ask &ask);
    bool done() const { return m_done; }

signals:
    void routed(app::WindowKind kind, const QJsonObject &envelope, const app::WindowDefinition &definition);

private:
    void finish(std::optional<WindowDefinition> definition);

    util::Clock &m_clock;
    util::TimerHandle m_timeout;
    bool m_done = false;
    quint64 m_generation = 0;
};

} // namespace app
