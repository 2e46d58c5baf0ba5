#pragma once

#include "gen/Wire.h"
#include "models/AuthUser.h"
#include "models/SessionInfo.h"
#include "services/account/AccountRecords.h"
#include "util/DeskCase.h"
#include "util/MyReport.h"
#include "util/StaffActView.h"
#include "util/StaffContextLineView.h"
#include "util/StaffDossierView.h"
#include "util/StaffGrantView.h"
#include "util/StaffNoticeView.h"

// Wire messages of the account service to the client's records; one mapper per aggregate.
namespace services::account {

inline const QString kDefaultAvatar = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");

model::AuthUser toAuthUser(const wire::AuthUser &user);
SignInAnswer toSignInAnswer(const wire::AuthResponse &response);
model::SessionInfo toSession(const wire::SessionInfo &session);
util::MyReport toMyReport(const wire::MyReportView &report);
util::StaffNoticeView toNotice(const wire::StaffNotice &notice);
util::DeskParty toParty(const wire::StaffPerson &person);
util::DeskCase toDeskCase(const wire::StaffCaseView &view);
util::StaffGrantView toGrant(const wire::StaffGrantEntry &entry);
util::StaffActView toAct(const wire::StaffActionEntry &entry);
util::StaffContextLineView toContextLine(const wire::StaffContextLine &line);
util::StaffDossierView toDossier(const wire::StaffDossierResponse &dossier);
AdminUser toAdminUser(const wire::AdminUser &user);

} // namespace services::account
