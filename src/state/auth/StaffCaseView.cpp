/*
 * Turns staff records into what the screens print: the blocks and buttons a case offers, the
 * context and dossier as text, and the page of a journal entry. StaffCaseView::of works in steps
 * that build on each other: first who holds the case now, then the visibility flags, then the
 * person concerned, which decides one of the measure buttons. Time, mask and viewer come in as
 * arguments, so a view describes one moment and has to be built again once a claim runs out.
 */
#include "state/auth/StaffCaseView.h"

#include "l10n/L10n.h"
#include "util/StaffAccess.h"

namespace state {

StaffCaseView StaffCaseView::of(
    const model::DeskCase &c, const QString &me, bool admin, qint64 mask, qint64 nowMs, bool dossierLoaded)
{
    // An admin passes every bit test, whatever the mask holds.
    const auto may = [&](qint64 bit) { return admin || (mask & bit) != 0; };
    const bool senior = util::staffIsSenior(admin, mask);
    const bool claimed = c.claimedNow(nowMs);

    StaffCaseView v;
    // With an empty viewer id the claim counts as someone else's, even if claimedBy is empty too.
    v.mine = claimed && !me.isEmpty() && c.claimedBy == me;
    v.others = claimed && !v.mine;
    v.open = c.action.isEmpty() && c.status != u"appeal";
    v.claimShown = v.open && !claimed;
    v.workShown = v.mine || (v.others && senior);
    const bool illegal = c.category == u"illegal";
    // Closing needs no claim: an open, unclaimed case outside "illegal" may be closed by a viewer
    // who is not senior. Someone else's claim or the category "illegal" demands seniority.
    v.mayClose = v.open && !(v.others && !senior) && (!illegal || senior);
    // For a viewer who is not senior workShown means mine, so the note goes to the holder of an
    // illegal case.
    v.illegalNote = v.workShown && !v.mayClose && v.open && illegal && !senior;
    v.measuresShown = v.workShown && v.open && (!v.others || senior);
    v.termsShown = may(16) || may(32);
    v.person = c.kind == u"user" ? c.targetId : c.accusedId;

    const bool message = c.kind == u"message";
    const bool chat = c.kind == u"chat" || !c.chatId.isEmpty();
    // The list is filled whether or not measuresShown is set, and the order of these tests is the
    // button order. Mask 36 (4 + 32) on a reported message gives "hide", "ban", "ban_forever"; on
    // a person report it gives "ban", "ban_forever".
    if (may(2) && message)
        v.measures << QStringLiteral("context");
    if (may(4) && message)
        v.measures << QStringLiteral("hide");
    if (may(8))
        v.measures << QStringLiteral("warn");
    if (may(16))
        v.measures << QStringLiteral("restrict");
    if (may(32))
        v.measures << QStringLiteral("ban");
    // A message or person report that carries a chatId gets the chat measures too.
    if (may(64) && chat)
        v.measures << QStringLiteral("unlist") << QStringLiteral("close_chat") << QStringLiteral("delete_chat");
    if (may(512) && !v.person.isEmpty())
        v.measures << QStringLiteral("dossier");
    if (dossierLoaded && may(256))
        v.measures << QStringLiteral("verify");
    // Shares its bit with "ban" but is tested last to stay at the end of the row.
    if (may(32))
        v.measures << QStringLiteral("ban_forever");
    return v;
}

const QList<qint64> &staffTermsMs()
{
    // Built on the first call; the returned reference stays valid because the list is static.
    static const QList<qint64> terms{3600000LL, 86400000LL, 604800000LL, 2592000000LL};
    return terms;
}

QString staffContextText(const QList<model::StaffContextLineView> &lines)
{
    if (lines.isEmpty())
        return l10n::tr(QStringLiteral("Контекста нет: сервер не хранит этот текст."));
    QStringList out;
    for (const auto &line : lines)
        out << line.sender + QStringLiteral(": ") + line.text + (line.target ? QStringLiteral(" ·") : QString());
    return out.join(u'\n');
}

QString staffDossierText(const model::StaffDossierView &dossier)
{
    const auto withHandle = [](const QString &name, const QString &username) {
        return username.isEmpty() ? name : name + QStringLiteral(" @") + username;
    };
    QStringList out{withHandle(dossier.name, dossier.username)};
    if (dossier.banned)
        out << l10n::tr(QStringLiteral("Аккаунт заблокирован"));
    for (const auto &s : dossier.sessions)
        out << s.device + QStringLiteral(" · ") + s.platform + QStringLiteral(" · ") + s.ip;
    // Missing links are spelled out, while an account without sessions adds no line.
    if (dossier.linked.isEmpty())
        out << l10n::tr(QStringLiteral("Связанных аккаунтов нет"));
    for (const auto &l : dossier.linked)
        out << l10n::tr(QStringLiteral("Связан: ")) + withHandle(l.name, l.username);
    return out.join(u'\n');
}

StaffActPage StaffActPage::of(const model::StaffActView &act)
{
    StaffActPage page;
    page.title = util::staffActionLabel(act.action);
    page.actor = act.actorName.isEmpty() ? QStringLiteral("Владелец") : act.actorName;
    page.time = util::formatGrantTime(act.at);
    QStringList labels;
    if (!act.category.isEmpty())
        labels << l10n::tr(util::staffCategoryLabel(act.category));
    // An unknown kind is shown as its raw text rather than dropped.
    if (!act.kind.isEmpty())
        labels << (act.kind == u"message" ? l10n::tr(QStringLiteral("Сообщение"))
                : act.kind == u"user"     ? l10n::tr(QStringLiteral("Человек"))
                : act.kind == u"chat"     ? l10n::tr(QStringLiteral("Чат"))
                                          : act.kind);
    page.labels = labels.join(QStringLiteral(" · "));
    // The end time wins over the action: a ban with actionUntil set prints "До …", a ban with 0
    // prints "Навсегда", another action with 0 leaves the term empty.
    if (act.actionUntil > 0)
        page.term = l10n::tr(QStringLiteral("До ")) + util::formatGrantTime(act.actionUntil);
    else if (act.action == u"ban")
        page.term = l10n::tr(QStringLiteral("Навсегда"));
    // One remaining text of these six is enough to keep the page from counting as gone.
    page.gone = act.snapshot.isEmpty() && act.note.isEmpty() && act.reply.isEmpty() && act.rule.isEmpty()
        && act.appeal.isEmpty() && act.appealReply.isEmpty();
    page.snapshot = act.snapshot;
    page.note = act.note;
    const QList<QPair<QString, QString>> blocks{{QStringLiteral("Ответ автору жалобы"), act.reply},
        {QStringLiteral("Правило"), act.rule}, {QStringLiteral("Апелляция"), act.appeal},
        {QStringLiteral("Ответ на апелляцию"), act.appealReply}};
    for (const auto &b : blocks) {
        if (!b.second.isEmpty())
            page.blocks.append(b);
    }
    return page;
}

} // namespace state
