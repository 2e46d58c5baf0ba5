#pragma once

namespace services {

struct ServiceCore;

class GuildOperations {
public:
    explicit GuildOperations(ServiceCore &core)
        : m_core(core)
    {
    }

protected:
    ServiceCore &m_core;
};

} // namespace services
