#pragma once

#include <QString>

namespace util {

// A linked account in a dossier.
struct StaffLinkedView
{
    QString name;
    QString username;
};

} // namespace util
