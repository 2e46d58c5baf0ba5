#pragma once

#include <QString>

namespace model {

// A linked account in a dossier.
struct StaffLinkedView
{
    QString name;
    QString username;
};

} // namespace model
