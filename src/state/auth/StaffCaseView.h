#pragma once

#include "models/DeskCase.h"
#include "models/StaffActView.h"
#include "models/StaffContextLineView.h"
#include "models/StaffDossierView.h"

#include <QString>
#include <QStringList>

namespace state {

// What the case detail pane shows for one case, from who holds it and what the viewer may do. The
// service checks every call again; this only decides what is offered.
struct StaffCaseView
{
    bool mine = false; // claimed now by the viewer
    bool others = false; // claimed now by someone else
    bool open = false; // no measure yet and not under appeal
    bool claimShown = false; // "Взять дело"
    bool workShown = false;
    bool mayClose = false;
    bool illegalNote = false; // "Незаконное закрывает старший модератор." instead of the close block
    bool measuresShown = false;
    bool termsShown = false;
    // The measure buttons in their order: "context", "hide", "warn", "restrict", "ban", "unlist",
    // "close_chat", "delete_chat", "dossier", "verify", "ban_forever".
    QStringList measures;
    // The person a dossier or verification is about: the target of a person report, else the accused.
    QString person;

    static StaffCaseView of(
        const model::DeskCase &c, const QString &me, bool admin, qint64 mask, qint64 nowMs, bool dossierLoaded);
};

// The term chips of a restriction in ms: an hour, a day, seven and thirty days.
const QList<qint64> &staffTermsMs();

// The loaded context of a reported message: "sender: text" per line, the reported one marked with " ·".
QString staffContextText(const QList<model::StaffContextLineView> &lines);
// The dossier as the pane prints it: name (and @username), the ban, sessions, linked accounts.
QString staffDossierText(const model::StaffDossierView &dossier);

// The read-only page of one journal entry: its lines and captioned boxes in order.
struct StaffActPage
{
    QString title; // the action's label
    QString actor; // "Владелец" when the name is empty
    QString time;
    QString labels; // category and kind, those present
    QString term; // "Навсегда", "До …" or empty
    bool gone = false; // "Дело уже не хранится"
    QString snapshot;
    QString note;
    QList<QPair<QString, QString>> blocks; // caption, text

    static StaffActPage of(const model::StaffActView &act);
};

} // namespace state
