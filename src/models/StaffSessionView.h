#pragma once

#include <QString>

namespace model {

// One session in a dossier.
struct StaffSessionView
{
    QString device;
    QString platform;
    QString ip;
};

} // namespace model
