/*
 * Declares free functions that take one wire message by const reference and return a separate
 * client record by value, so code past this boundary need not handle wire types. Ten of the
 * results are model types; toSignInAnswer and toAdminUser give the service's own records from
 * AccountRecords.h.
 */
#pragma once

#include "gen/Wire.h"
#include "models/AuthUser.h"
#include "models/DeskCase.h"
#include "models/MyReport.h"
#include "models/SessionInfo.h"
#include "models/StaffActView.h"
#include "models/StaffContextLineView.h"
#include "models/StaffDossierView.h"
#include "models/StaffGrantView.h"
#include "models/StaffNoticeView.h"
#include "services/account/AccountRecords.h"

// Wire messages of the account service to the client's records; one mapper per aggregate.
namespace services::account {

// A CSS gradient written as text, not an image address. Being inline, it is one shared object for
// the whole program.
inline const QString kDefaultAvatar = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");

model::AuthUser toAuthUser(const wire::AuthUser &user);
SignInAnswer toSignInAnswer(const wire::AuthResponse &response);
model::SessionInfo toSession(const wire::SessionInfo &session);
model::MyReport toMyReport(const wire::MyReportView &report);
model::StaffNoticeView toNotice(const wire::StaffNotice &notice);
model::DeskParty toParty(const wire::StaffPerson &person);
model::DeskCase toDeskCase(const wire::StaffCaseView &view);
model::StaffGrantView toGrant(const wire::StaffGrantEntry &entry);
model::StaffActView toAct(const wire::StaffActionEntry &entry);
model::StaffContextLineView toContextLine(const wire::StaffContextLine &line);
model::StaffDossierView toDossier(const wire::StaffDossierResponse &dossier);
AdminUser toAdminUser(const wire::AdminUser &user);

} // namespace services::account
