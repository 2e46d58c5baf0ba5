#include "services/E2eeHooks.h"

#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "services/ServiceCore.h"

namespace services {

struct E2eeHooks::State {
    ServiceCore *core = nullptr;
    std::function<void(const wire::Envelope &)> dispatch;
};

E2eeHooks::E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch)
    : m_state(std::make_unique<State>())
{
    m_state->core = &core;
    m_state->dispatch = std::move(dispatch);
}

E2eeHooks::~E2eeHooks() = default;

bool E2eeHooks::handleItem(const wire::Envelope &)
{
    return false;
}

QCoro::Task<void> E2eeHooks::decryptList(std::vector<model::Message> *)
{
    co_return;
}

bool E2eeHooks::hasE2ee() const
{
    return false;
}

crypto::E2eeService &E2eeHooks::e2ee()
{
    std::abort();
}

QCoro::Task<bool> E2eeHooks::e2eeActiveFor(QString)
{
    co_return false;
}

void E2eeHooks::setE2eeAccountKey(QString, QString)
{
}

QCoro::Task<void> E2eeHooks::publishE2eeKeys()
{
    co_return;
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> E2eeHooks::fetchPreKeyBundle(QString)
{
    co_return std::nullopt;
}

} // namespace services
