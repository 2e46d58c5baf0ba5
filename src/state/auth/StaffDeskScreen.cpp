/*
 * Keeps the state of the open staff screen and passes its commands on to StaffDesk. Selections are
 * stored as ids and looked up in the desk's current lists, so a reload can make a selected entry
 * disappear without further work here. Claiming, closing, measures and appeal answers share
 * m_busy, which lets one of them run at a time. Context and dossier loads are guarded by sequence
 * numbers instead: opening a case raises both, and a late answer with an older number is dropped.
 */
#include "state/auth/StaffDeskScreen.h"

#include "state/auth/StaffDesk.h"

#include <QDateTime>

namespace state {

// The desk is held by reference and must outlive the screen. The time source is the system clock
// until setNow replaces it.
StaffDeskScreen::StaffDeskScreen(StaffDesk &desk, QString myId, bool admin, qint64 mask, QObject *parent)
    : QObject(parent)
    , m_desk(desk)
    , m_me(std::move(myId))
    , m_admin(admin)
    , m_mask(mask)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // Passes the desk's signal on, so values computed from its lists, such as queueBody(), are
    // read again after a load.
    connect(&desk, &StaffDesk::changed, this, &StaffDeskScreen::changed);
}

// One of the two appeal bits is enough. Mask 32 gives "queue" and "appeals", 160 (32 + 128) gives
// the three chips, and 4 gives none.
QStringList StaffDeskScreen::deskChips(bool admin, qint64 mask)
{
    const bool appeals = admin || (mask & kAppealsCaps) != 0;
    const bool journal = admin || (mask & kJournalCap) != 0;
    if (!appeals && !journal)
        return {};
    QStringList chips{QStringLiteral("queue")};
    if (appeals)
        chips.append(QStringLiteral("appeals"));
    if (journal)
        chips.append(QStringLiteral("journal"));
    return chips;
}

// Rows win over both loading and error, so a failed reload that kept the old list does not hide
// it.
QString StaffDeskScreen::queueBodyText(bool loading, const QString &error, bool empty)
{
    if (!empty)
        return {};
    if (loading)
        return QStringLiteral("Загрузка…");
    if (!error.isEmpty())
        return error;
    return QStringLiteral("Очередь пуста");
}

// A rule of nothing but spaces counts as missing.
QString StaffDeskScreen::ruleRefusal(const QString &action, const QString &rule)
{
    const bool needsRule = action == u"warn" || action == u"restrict" || action == u"ban";
    if (!needsRule || !rule.trimmed().isEmpty())
        return {};
    return QStringLiteral("Напишите правило. Без этого текста предупреждение и ограничения не ставятся.");
}

// Writing the same value emits nothing, which lets a two-way QML binding settle; setReply and
// setRule do the same.
void StaffDeskScreen::setTermMs(qint64 ms)
{
    if (m_term == ms)
        return;
    m_term = ms;
    emit changed();
}

void StaffDeskScreen::setReply(const QString &text)
{
    if (m_reply == text)
        return;
    m_reply = text;
    emit changed();
}

void StaffDeskScreen::setRule(const QString &text)
{
    if (m_rule == text)
        return;
    m_rule = text;
    emit changed();
}

// Returns a copy, because a reload replaces the lists and a pointer into them would dangle.
std::optional<model::DeskCase> StaffDeskScreen::selectedCase() const
{
    if (m_selectedCase.isEmpty())
        return std::nullopt;
    for (const auto *list : {&m_desk.staffCases(), &m_desk.staffAppeals()}) {
        for (const model::DeskCase &c : *list) {
            if (c.id == m_selectedCase)
                return c;
        }
    }
    return std::nullopt;
}

bool StaffDeskScreen::hasSelectedAct() const
{
    if (m_selectedAct.isEmpty())
        return false;
    for (const model::StaffActView &a : m_desk.staffActs()) {
        if (a.id == m_selectedAct)
            return true;
    }
    return false;
}

QString StaffDeskScreen::queueBody() const
{
    return queueBodyText(m_desk.staffCasesLoading(), m_desk.staffCasesError(), m_desk.staffCases().isEmpty());
}

// Unknown names are ignored. Choosing the current tab again still loads its list, while "queue"
// shows the list the desk already holds. The returned tasks may be dropped: a QCoro task starts at
// the call and runs on without its handle.
void StaffDeskScreen::setTab(const QString &tab)
{
    if (tab != u"queue" && tab != u"appeals" && tab != u"journal")
        return;
    m_tab = tab;
    emit changed();
    if (tab == u"appeals")
        m_desk.loadStaffAppeals();
    else if (tab == u"journal")
        m_desk.loadStaffActs();
}

void StaffDeskScreen::reload()
{
    if (m_tab == u"appeals")
        m_desk.loadStaffAppeals();
    else if (m_tab == u"journal")
        m_desk.loadStaffActs();
    else
        m_desk.loadStaffCases();
}

// Opening the same case again also resets its editors and term. m_busy is left alone, since a
// running action lowers it when it ends.
void StaffDeskScreen::openCase(const QString &caseId)
{
    m_selectedCase = caseId;
    m_reply.clear();
    m_rule.clear();
    m_context.clear();
    m_contextLoaded = false;
    m_dossier.reset();
    m_refusal.clear();
    m_term = kDefaultTermMs;
    // Answers still on their way belong to the case left behind.
    ++m_contextSeq;
    ++m_dossierSeq;
    emit changed();
}

void StaffDeskScreen::openAct(const QString &actId)
{
    m_selectedAct = actId;
    emit changed();
}

// A wide layout closes at once and keeps the state. Otherwise, on the appeals tab with a case
// open, the first call clears the case, the second goes to the queue and the third returns true. A
// selected id that is no longer listed does not count as a step.
bool StaffDeskScreen::back(bool wide)
{
    if (wide)
        return true;
    if (m_tab == u"journal" && hasSelectedAct()) {
        m_selectedAct.clear();
    } else if (m_tab != u"journal" && hasSelectedCase()) {
        m_selectedCase.clear();
    } else if (m_tab != u"queue") {
        m_tab = QStringLiteral("queue");
    } else {
        return true;
    }
    emit changed();
    return false;
}

QCoro::Task<void> StaffDeskScreen::claim(QString caseId)
{
    const auto c = selectedCase();
    // The claim check covers the selected case alone; another id goes straight to the desk.
    if (m_busy || (c && c->id == caseId && c->claimedNow(m_now())))
        co_return;
    QPointer self(this);
    // Raised before the signal, so a handler that starts another action is already refused.
    m_busy = true;
    emit changed();
    // The result is not needed: the desk toasts a failure itself, and the case stays selected
    // either way.
    co_await m_desk.claimStaffCase(caseId);
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
}

// Success clears the selection, which closes the pane; after a failure the case and the typed
// reply stay for another try.
QCoro::Task<void> StaffDeskScreen::close(QString caseId)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    emit changed();
    const bool ok = co_await m_desk.closeStaffCase(caseId, m_reply);
    if (!self)
        co_return;
    m_busy = false;
    if (ok)
        m_selectedCase.clear();
    emit changed();
}

QCoro::Task<void> StaffDeskScreen::act(QString caseId, QString action, qint64 durationMs)
{
    if (m_busy)
        co_return;
    // Checked before m_busy is raised, so a refused measure sends no request and leaves the screen
    // usable.
    if (const QString refused = ruleRefusal(action, m_rule); !refused.isEmpty()) {
        m_refusal = refused;
        emit changed();
        m_desk.toast(refused);
        co_return;
    }
    QPointer self(this);
    m_busy = true;
    m_refusal.clear();
    emit changed();
    const QString failure = co_await m_desk.applyStaffAction(caseId, action, durationMs, m_rule);
    if (!self)
        co_return;
    m_busy = false;
    // An empty text is the desk's sign of success.
    if (failure.isEmpty())
        m_selectedCase.clear();
    else
        m_refusal = failure;
    emit changed();
}

// Sends the same reply editor that close() uses; here too a failure keeps the case open and the
// text in place.
QCoro::Task<void> StaffDeskScreen::answerAppeal(QString caseId, bool lift)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    emit changed();
    const bool ok = co_await m_desk.replyStaffAppeal(caseId, m_reply, lift);
    if (!self)
        co_return;
    m_busy = false;
    if (ok)
        m_selectedCase.clear();
    emit changed();
}

QCoro::Task<void> StaffDeskScreen::loadContext(QString caseId)
{
    QPointer self(this);
    // Two quick loads may take numbers 5 and 6; the answer to 5 then finds 6 in the counter and is
    // dropped, whichever arrives first.
    const quint64 seq = ++m_contextSeq;
    auto lines = co_await m_desk.loadStaffContext(caseId);
    if (!self || seq != m_contextSeq)
        co_return;
    m_context = std::move(lines);
    m_contextLoaded = true;
    emit changed();
}

QCoro::Task<void> StaffDeskScreen::loadDossier(QString userId)
{
    QPointer self(this);
    const quint64 seq = ++m_dossierSeq;
    auto dossier = co_await m_desk.loadStaffDossier(userId);
    // A failed load keeps the dossier shown before.
    if (!self || seq != m_dossierSeq || !dossier)
        co_return;
    m_dossier = std::move(dossier);
    emit changed();
}

QCoro::Task<void> StaffDeskScreen::verify(QString userId, bool verified)
{
    QPointer self(this);
    // Reads the counter without raising it. If another case is opened or a dossier load starts
    // meanwhile, the number differs and the reload below is skipped, so it cannot put this
    // person's dossier into another case.
    const quint64 seq = m_dossierSeq;
    const bool ok = co_await m_desk.setStaffVerified(userId, verified);
    if (!self || !ok || seq != m_dossierSeq)
        co_return;
    co_await loadDossier(userId);
}

} // namespace state
