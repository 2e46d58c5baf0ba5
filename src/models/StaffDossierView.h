#pragma once

#include "models/StaffLinkedView.h"
#include "models/StaffSessionView.h"

#include <QList>
#include <QString>

namespace model {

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

} // namespace model
