#pragma once

#include "services/LiveEvents.h"

#include <functional>

namespace state {
class AppState;
class AuthController;
} // namespace state

namespace app {

// Hands each typed live event of the session to the state handler it belongs to, in stream order.
class StateEventSink final : public services::LiveEventSink
{
public:
    StateEventSink(state::AppState &app, state::AuthController *auth);
    void onEvent(const services::LiveEvent &event) override;
    // Every subscription after the first (the catch-up runs on it).
    void setOnResubscribed(std::function<void()> hook) { m_onResubscribed = std::move(hook); }

private:
    // A live message of a guild channel moves the rail's badges.
    void guildMessage(const QString &channelId, const model::Message &message);

    state::AppState &m_app;
    state::AuthController *m_auth;
    std::function<void()> m_onResubscribed;
};

} // namespace app
