#pragma once

namespace services {

struct ServiceCore;

class AdminOperations {
public:
    explicit AdminOperations(ServiceCore &core)
        : m_core(core)
    {
    }

protected:
    ServiceCore &m_core;
};

} // namespace services
