#pragma once

#include "util/StaffLinkedView.h"
#include "util/StaffSessionView.h"

#include <QList>
#include <QString>

namespace util {

// The dossier of a user.
struct StaffDossierView
{
    QString name;
    QString username;
    bool verified = false;
    bool banned = false;
    QList<StaffSessionView> sessions;
    QList<StaffLinkedView> linked;
};

} // namespace util
