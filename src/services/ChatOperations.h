#pragma once

namespace services {

struct ServiceCore;

class ChatOperations {
public:
    explicit ChatOperations(ServiceCore &core)
        : m_core(core)
    {
    }

protected:
    ServiceCore &m_core;
};

} // namespace services
