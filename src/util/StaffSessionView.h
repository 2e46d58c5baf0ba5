#pragma once

#include <QString>

namespace util {

// One session in a dossier.
struct StaffSessionView
{
    QString device;
    QString platform;
    QString ip;
};

} // namespace util
