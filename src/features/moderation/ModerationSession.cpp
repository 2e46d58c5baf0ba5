/*
 * Connects the moderation screens to the account, the staff desk and the report draft. attach()
 * binds an auth controller and an app, and their signals lead into onAuthChanged() and
 * onDraftChanged(), which drop whatever the current user may no longer see and announce one shared
 * change signal. The staff queue and the appointment screen exist only while open and keep
 * references into the auth controller's desk, so they must go before it does. List rows are
 * rebuilt by refreshRows(), while the detail maps are built on each read. User actions start
 * coroutines that are detached, not awaited.
 */
#include "features/moderation/ModerationSession.h"
#include "features/moderation/DeskRowsModel.h"

#include "l10n/L10n.h"
#include "services/SafeUri.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"
#include "state/auth/NoticeAppeals.h"
#include "state/auth/ReportSheetState.h"
#include "state/auth/StaffAppointState.h"
#include "state/auth/StaffCaseView.h"
#include "state/auth/StaffDesk.h"
#include "state/auth/StaffDeskScreen.h"
#include "state/messages/ReplyActions.h"
#include "state/navigation/NavigationState.h"
#include "util/Clock.h"
#include "util/StaffAccess.h"

#include <QDateTime>
#include <QQmlEngine>

namespace moderation {

namespace {

const char *const kProperty = "_zelmorModeration";

// A code with no label here is shown as it came.
QString kindLabel(const QString &code)
{
    if (code == u"message")
        return l10n::tr(QStringLiteral("Сообщение"));
    if (code == u"user")
        return l10n::tr(QStringLiteral("Человек"));
    if (code == u"chat")
        return l10n::tr(QStringLiteral("Чат"));
    return code;
}

QString partyLabel(const model::DeskParty &party)
{
    const QString label = party.label();
    return label.isEmpty() ? l10n::tr(QStringLiteral("без имени")) : label;
}

// Prefers the full holder record; a case without one still yields a party from the claim's own id
// and name, with no avatar or initials.
model::DeskParty holderOf(const model::DeskCase &c)
{
    if (!c.holder.id.isEmpty())
        return c.holder;
    model::DeskParty party;
    party.id = c.claimedBy;
    party.name = c.claimedName;
    return party;
}

QVariantMap partyMap(const model::DeskParty &party)
{
    // The name falls back to the username, and missing initials are taken from the result: "anna"
    // gives "A". With both empty, the name and initials stay empty and only the label gets its
    // placeholder text.
    const QString name = party.name.isEmpty() ? party.username : party.name;
    const QString initials = !party.initials.isEmpty() ? party.initials : name.trimmed().left(1).toUpper();
    return {{QStringLiteral("id"), party.id}, {QStringLiteral("name"), name},
        {QStringLiteral("label"), partyLabel(party)}, {QStringLiteral("initials"), initials},
        {QStringLiteral("avatarUrl"), party.avatarUrl}};
}

} // namespace

ModerationSession::ModerationSession(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    state::ReportSheetState::Ports ports;
    // The port looks up the auth controller when it is called, so the sheet built here once keeps
    // working across later attach() calls. With none attached, filing reports failure.
    ports.file = [this](services::ReportFiling report) -> QCoro::Task<bool> {
        QPointer<state::AuthController> auth(m_auth);
        if (!auth)
            co_return false;
        co_return co_await auth->account()->fileReport(std::move(report));
    };
    ports.toast = [this](const QString &text) {
        if (m_app)
            m_app->showToast(text);
    };
    ports.close = [this] { closeReport(); };
    m_sheet = std::make_unique<state::ReportSheetState>(std::move(ports));
    // Same late lookup as for reports: an appeal goes to whichever account is attached when it is
    // sent.
    m_appeals = std::make_unique<state::NoticeAppeals>([this](QString caseId, QString text) -> QCoro::Task<bool> {
        QPointer<state::AuthController> auth(m_auth);
        if (!auth)
            co_return false;
        co_return co_await auth->account()->appealStaffCase(std::move(caseId), std::move(text));
    });
    connect(m_sheet.get(), &state::ReportSheetState::changed, this, &ModerationSession::changed);
    connect(m_appeals.get(), &state::NoticeAppeals::changed, this, &ModerationSession::changed);
    m_rows = std::make_unique<DeskRowsModel>();
}

ModerationSession::~ModerationSession() = default;

// Keeps one session per engine, remembered in a dynamic property on the engine. The engine is also
// its parent, so the session is destroyed with it.
ModerationSession *ModerationSession::of(QQmlEngine *engine)
{
    if (auto *session = engine->property(kProperty).value<ModerationSession *>())
        return session;
    auto *session = new ModerationSession(engine);
    engine->setProperty(kProperty, QVariant::fromValue(session));
    return session;
}

ModerationSession *ModerationSession::create(QQmlEngine *engine, QJSEngine *)
{
    ModerationSession *session = of(engine);
    // The session already belongs to the engine as its QObject child, so the QML side must not
    // delete it as well.
    QJSEngine::setObjectOwnership(session, QJSEngine::CppOwnership);
    return session;
}

// Rebinds everything from scratch; either argument may be null, and the destroyed handlers below
// use that to drop one side and keep the other. The order matters: old links go first so that no
// stale signal arrives midway, then the screens, then the pointers are replaced.
void ModerationSession::attach(state::AuthController *auth, state::AppState *app)
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_desk.reset();
    m_appoint.reset();
    m_myReportsOpen = m_myNoticesOpen = false;
    m_adminAddress.clear();
    m_auth = auth;
    m_app = app;
    // Forgetting the user and the limited flag makes onAuthChanged() treat the new controller's
    // state as new, so a banned user's notices are loaded again even if the account is the same.
    m_userId.clear();
    m_limited = false;
    if (auth) {
        m_links << connect(auth, &state::AuthController::changed, this, &ModerationSession::onAuthChanged);
        m_links << connect(auth->account(), &state::AccountActions::changed, this, &ModerationSession::changed);
        m_links << connect(auth->staff(), &state::StaffDesk::changed, this, &ModerationSession::changed);
        // The screens hold the desk by reference: they go with it.
        m_links << connect(auth->staff(), &QObject::destroyed, this, [this] { attach(nullptr, m_app); });
    }
    if (app) {
        m_links << connect(
            app->replies(), &state::ReplyActions::reportChanged, this, &ModerationSession::onDraftChanged);
        m_links << connect(app, &QObject::destroyed, this, [this] { attach(m_auth, nullptr); });
    }
    // Both handlers are run by hand because the newly attached objects may already hold a draft or
    // a signed-in user without signalling again.
    onDraftChanged();
    onAuthChanged();
}

// Brings the session in line with the signed-in user. It runs on each auth change, so what it does
// once per account or once per ban hangs on comparing with the stored id and flag.
void ModerationSession::onAuthChanged()
{
    const auto *user = m_auth ? &m_auth->user() : nullptr;
    const bool signedIn
        = m_auth && m_auth->status() == state::AuthController::AuthStatus::SignedIn && user && user->has_value();
    // An empty id stands for nobody signed in, so signing out takes the same path as switching
    // accounts.
    const QString id = signedIn ? (*user)->id : QString();
    if (id != m_userId) {
        // Another account (or none): what was open belongs to the one before.
        m_userId = id;
        m_desk.reset();
        m_appoint.reset();
        m_myReportsOpen = m_myNoticesOpen = false;
        m_adminAddress.clear();
    }
    const bool limited = signedIn && (*user)->banUntil > now();
    // Loads the notices only when the ban first shows up. Further auth changes during the same ban
    // find m_limited already true and start no second load.
    if (limited && !m_limited && m_auth)
        state::detach(m_auth->account()->loadMyNotices(), QStringLiteral("Moderation"));
    m_limited = limited;
    // The same account can lose its rights while a screen is open; the screen then closes here.
    if (m_desk && !canOpenStaffQueue())
        m_desk.reset();
    if (m_appoint && !isStaffAdmin())
        m_appoint.reset();
    // Must follow the resets above: without a desk it empties the list.
    refreshRows();
    emit changed();
}

void ModerationSession::onDraftChanged()
{
    // The sheet mirrors the draft kept by the app's replies; without an app it is given no draft.
    m_sheet->setDraft(m_app ? m_app->replies()->reportDraft() : std::nullopt);
    emit changed();
}

bool ModerationSession::isStaffAdmin() const
{
    return m_auth && m_auth->user() && m_auth->user()->isAdmin;
}

bool ModerationSession::canOpenStaffQueue() const
{
    // Admins pass whatever their mask is; others need its lowest bit, so a mask of 3 passes and 2
    // does not.
    return isStaffAdmin() || (m_auth && m_auth->user() && (m_auth->user()->staffMask & 1) != 0);
}

bool ModerationSession::hasMyReports() const
{
    return m_auth && !m_auth->account()->myReports().isEmpty();
}

bool ModerationSession::hasMyNotices() const
{
    return m_auth && !m_auth->account()->myNotices().isEmpty();
}

// Builds a new list on each read. The map keys are what QML looks up by name, so renaming one here
// needs the same change there.
QVariantList ModerationSession::myReports() const
{
    QVariantList rows;
    if (!m_auth)
        return rows;
    for (const auto &r : m_auth->account()->myReports()) {
        rows.append(QVariantMap{{QStringLiteral("caseId"), r.caseId}, {QStringLiteral("kind"), r.kind},
            {QStringLiteral("category"), r.category}, {QStringLiteral("status"), r.status},
            {QStringLiteral("reply"), r.reply}, {QStringLiteral("createdAt"), r.createdAt}});
    }
    return rows;
}

QVariantList ModerationSession::notices() const
{
    QVariantList rows;
    if (!m_auth)
        return rows;
    for (const auto &n : m_auth->account()->myNotices()) {
        rows.append(QVariantMap{{QStringLiteral("caseId"), n.caseId}, {QStringLiteral("action"), n.action},
            {QStringLiteral("until"), n.until}, {QStringLiteral("rule"), n.rule}, {QStringLiteral("appeal"), n.appeal},
            {QStringLiteral("appealReply"), n.appealReply}});
    }
    return rows;
}

// Rebuilds all rows for the current tab and leaves it to the model to work out what differs. This
// makes it cheap on the view to call after any change, including those that touch no row.
void ModerationSession::refreshRows()
{
    QList<DeskRowsModel::Row> rows;
    if (m_desk && m_auth) {
        const state::StaffDesk &staff = *m_auth->staff();
        // One reading of the clock serves the whole pass, so the claims of all cases are judged at
        // the same moment.
        const qint64 t = now();
        if (m_desk->tab() == u"journal") {
            rows.reserve(staff.staffActs().size());
            for (const auto &a : staff.staffActs()) {
                DeskRowsModel::Row row;
                row.id = a.id;
                row.journal = true;
                // An entry that carries no actor name is credited to the owner.
                row.first = a.actorName.isEmpty() ? l10n::tr(QStringLiteral("Владелец")) : a.actorName;
                row.second = util::staffActionLabel(a.action);
                // The first non-empty text wins: the reply, then the appeal's reply, then the
                // rule, which may itself be empty.
                row.third = !a.reply.isEmpty() ? a.reply : !a.appealReply.isEmpty() ? a.appealReply : a.rule;
                row.fourth = util::formatGrantTime(a.at);
                rows.append(std::move(row));
            }
        } else {
            // Any tab other than the journal and the appeals shows the case queue.
            const auto &list = m_desk->tab() == u"appeals" ? staff.staffAppeals() : staff.staffCases();
            rows.reserve(list.size());
            for (const auto &c : list) {
                DeskRowsModel::Row row;
                row.id = c.id;
                row.first = c.category;
                row.second = c.kind;
                row.third = c.snapshot;
                row.count = c.count;
                // Keys the row looks up as it shows, so a language switch reaches the list too.
                if (c.claimedNow(t) && c.claimedBy == m_userId) {
                    row.fourth = QStringLiteral("У вас");
                } else if (c.claimedNow(t)) {
                    row.fourth = QStringLiteral("Дело у модератора ");
                    row.holder = partyLabel(holderOf(c));
                }
                rows.append(std::move(row));
            }
        }
    }
    // With no desk or no auth the list is still empty here, which clears the model.
    m_rows->setRows(std::move(rows));
}

// Gathers what the open case's page shows, or an empty map when there is no case to show. Which
// parts appear is decided by StaffCaseView from the user, their rights, the time and whether a
// dossier is loaded; this method only adds texts and parties.
QVariantMap ModerationSession::deskCase() const
{
    if (!m_desk || !m_auth || m_desk->tab() == u"journal")
        return {};
    const auto c = m_desk->selectedCase();
    if (!c)
        return {};
    const model::AuthUser *user = m_auth->user() ? &*m_auth->user() : nullptr;
    // Without a user the mask is 0, which grants nothing by itself.
    const qint64 mask = user ? user->staffMask : 0;
    const auto &dossier = m_desk->dossier();
    const state::StaffCaseView v
        = state::StaffCaseView::of(*c, m_userId, isStaffAdmin(), mask, now(), dossier.has_value());
    QVariantList reporters;
    for (const auto &p : c->reporters)
        reporters.append(partyMap(p));
    QString extra;
    // Loaded context and dossier texts are put in only while the measures are shown. Each is
    // optional, and the blank line appears only between two of them.
    if (v.measuresShown) {
        QStringList texts;
        if (m_desk->contextLoaded())
            texts << state::staffContextText(m_desk->context());
        if (dossier)
            texts << state::staffDossierText(*dossier);
        extra = texts.join(QStringLiteral("\n\n"));
    }
    // The kind line adds the merged count from two up: a count of 3 ends in " · 3", while 1 leaves
    // the bare label. A subject without an id becomes a null value, not a map with empty fields,
    // so QML can test for it.
    return {{QStringLiteral("id"), c->id}, {QStringLiteral("kind"), c->kind}, {QStringLiteral("category"), c->category},
        {QStringLiteral("kindLine"),
            kindLabel(c->kind) + (c->count >= 2 ? QStringLiteral(" · %1").arg(c->count) : QString())},
        {QStringLiteral("snapshot"), c->snapshot}, {QStringLiteral("note"), c->note},
        {QStringLiteral("reporters"), reporters},
        {QStringLiteral("subject"), c->subject.id.isEmpty() ? QVariant() : QVariant(partyMap(c->subject))},
        {QStringLiteral("appeal"), c->status == u"appeal"}, {QStringLiteral("rule"), c->rule},
        {QStringLiteral("appealText"), c->appeal}, {QStringLiteral("others"), v.others},
        {QStringLiteral("holder"), partyMap(holderOf(*c))}, {QStringLiteral("claimShown"), v.claimShown},
        {QStringLiteral("workShown"), v.workShown},
        {QStringLiteral("claimUntil"), v.mine ? util::formatGrantTime(c->claimedUntil) : QString()},
        {QStringLiteral("mayClose"), v.mayClose}, {QStringLiteral("illegalNote"), v.illegalNote},
        {QStringLiteral("measuresShown"), v.measuresShown}, {QStringLiteral("termsShown"), v.termsShown},
        {QStringLiteral("measures"), v.measures}, {QStringLiteral("person"), v.person},
        {QStringLiteral("verified"), dossier && dossier->verified}, {QStringLiteral("extra"), extra}};
}

QVariantMap ModerationSession::deskAct() const
{
    if (!m_desk || !m_auth || m_desk->tab() != u"journal" || m_desk->selectedActId().isEmpty())
        return {};
    // The selection is only an id, so the entry is looked up in the current list; if a reload
    // dropped it, the result is an empty map.
    for (const auto &a : m_auth->staff()->staffActs()) {
        if (a.id != m_desk->selectedActId())
            continue;
        const state::StaffActPage page = state::StaffActPage::of(a);
        QVariantList blocks;
        for (const auto &b : page.blocks)
            blocks.append(QVariantMap{{QStringLiteral("caption"), b.first}, {QStringLiteral("text"), b.second}});
        return {{QStringLiteral("id"), a.id}, {QStringLiteral("title"), page.title},
            {QStringLiteral("actor"), page.actor}, {QStringLiteral("time"), page.time},
            {QStringLiteral("labels"), page.labels}, {QStringLiteral("term"), page.term},
            {QStringLiteral("gone"), page.gone}, {QStringLiteral("snapshot"), page.snapshot},
            {QStringLiteral("note"), page.note}, {QStringLiteral("blocks"), blocks}};
    }
    return {};
}

// True means the key is known, not that a screen opened: the staff screens still check the user's
// rights and may do nothing.
bool ModerationSession::openByKey(const QString &key)
{
    if (key == u"staffQueue")
        openStaffQueue();
    else if (key == u"myReports")
        openMyReports();
    else if (key == u"myNotices")
        openMyNotices();
    else if (key == u"staffDesk")
        openStaffDesk();
    else if (key == u"staffAdmin")
        openStaffAdmin();
    else
        return false;
    return true;
}

void ModerationSession::openStaffQueue()
{
    // Passing this check also proves that m_auth and its user exist, which the dereferences below
    // depend on. An already open desk is left as it is.
    if (!canOpenStaffQueue() || m_desk)
        return;
    const qint64 mask = m_auth->user()->staffMask;
    // The admin flag and mask are passed as they stand at opening.
    m_desk = std::make_unique<state::StaffDeskScreen>(*m_auth->staff(), m_userId, isStaffAdmin(), mask);
    // Gives the screen the session's clock, so both judge claims by the same time.
    m_desk->setNow(m_now);
    connect(m_desk.get(), &state::StaffDeskScreen::changed, this, [this] {
        refreshRows();
        emit changed();
    });
    refreshRows();
    emit changed();
    // The first queue load follows the first frame; nothing waits for it.
    QPointer<state::StaffDeskScreen> screen(m_desk.get());
    // Runs on a later turn of the event loop. By then the desk may have been closed or the account
    // detached, so the tracked pointer and m_auth are both checked again.
    QMetaObject::invokeMethod(
        this,
        [this, screen] {
            if (screen && m_auth)
                state::detach(m_auth->staff()->loadStaffCases(), QStringLiteral("Staff"));
        },
        Qt::QueuedConnection);
}

void ModerationSession::closeStaffQueue()
{
    if (!m_desk)
        return;
    m_desk.reset();
    // After the reset, so the rows of the closed desk are removed.
    refreshRows();
    emit changed();
}

void ModerationSession::openMyReports()
{
    m_myReportsOpen = true;
    emit changed();
}

void ModerationSession::closeMyReports()
{
    m_myReportsOpen = false;
    emit changed();
}

void ModerationSession::openMyNotices()
{
    m_myNoticesOpen = true;
    emit changed();
}

void ModerationSession::closeMyNotices()
{
    m_myNoticesOpen = false;
    emit changed();
}

void ModerationSession::openStaffDesk()
{
    // The admin check also guarantees an auth controller for the dereference below; a second call
    // while the screen is open does nothing.
    if (!isStaffAdmin() || m_appoint)
        return;
    m_appoint = std::make_unique<state::StaffAppointState>(*m_auth->staff(), util::Clock::system());
    connect(m_appoint.get(), &state::StaffAppointState::changed, this, &ModerationSession::changed);
    emit changed();
    QPointer<state::StaffAppointState> screen(m_appoint.get());
    // Starts only once control is back in the event loop, and not at all if the screen was closed
    // in between.
    QMetaObject::invokeMethod(
        this,
        [screen] {
            if (screen)
                screen->start();
        },
        Qt::QueuedConnection);
}

void ModerationSession::closeStaffDesk()
{
    if (!m_appoint)
        return;
    m_appoint.reset();
    emit changed();
}

void ModerationSession::openStaffAdmin()
{
    state::detach(openStaffAdminTask(), QStringLiteral("Moderation"));
}

QString ModerationSession::staffPanelAddress(const QString &base, const QString &code)
{
    // Encoding keeps reserved characters in the code from being read as part of the address: "a+b"
    // becomes "a%2Bb". The encoded bytes are plain ASCII, so reading them as Latin-1 loses
    // nothing.
    return base + QStringLiteral("/admin/panel#sso=") + QString::fromLatin1(QUrl::toPercentEncoding(code));
}

// Gets a one-time result from the panel's mint function, builds the address and hands it to the
// panel's open function. A user who is not an admin gets silence; later failures show the same
// toast.
QCoro::Task<> ModerationSession::openStaffAdminTask()
{
    if (!isStaffAdmin())
        co_return;
    // The session may be destroyed while the coroutine is suspended, so the failure handler goes
    // through this pointer and not through the raw one.
    QPointer self(this);
    const auto fail = [self] {
        if (self && self->m_app)
            self->m_app->showToast(l10n::tr(QStringLiteral("Не удалось открыть админ-панель")));
    };
    if (!m_auth || m_auth->token().isEmpty() || !m_panel.mint) {
        fail();
        co_return;
    }
    // A local copy, because after the wait m_panel may have been replaced or be gone together with
    // the session. The base and the open function then come from the same panel as the code.
    const StaffPanel panel = m_panel;
    const std::optional<QString> code = co_await panel.mint();
    // No member may be touched before this check; with the session gone there is nobody to show a
    // toast to either.
    if (!self)
        co_return;
    if (!code || code->isEmpty()) {
        fail();
        co_return;
    }
    // The address still passes the one filter of every outside link.
    const std::optional<QUrl> url = services::safeExternalUri(staffPanelAddress(panel.base, *code));
    // A rejected address, a missing open function and an open function that returns false all
    // count as failure.
    if (!url || !panel.open || !panel.open(*url))
        fail();
}

void ModerationSession::closeStaffAdmin()
{
    if (m_adminAddress.isEmpty())
        return;
    m_adminAddress.clear();
    emit changed();
}

void ModerationSession::closeReport()
{
    // Leaves the sheet itself alone: it follows the draft through onDraftChanged() once the
    // replies report a change.
    if (m_app)
        m_app->replies()->closeReport();
}

void ModerationSession::recheck()
{
    if (m_auth)
        state::detach(m_auth->refreshMe(), QStringLiteral("Moderation"));
}

void ModerationSession::signOut()
{
    if (m_auth)
        state::detach(m_auth->logout(), QStringLiteral("Moderation"));
}

void ModerationSession::claim()
{
    // Without a selected case there is nothing to claim, and the call is ignored.
    if (m_desk && !m_desk->selectedCaseId().isEmpty())
        state::detach(m_desk->claim(m_desk->selectedCaseId()), QStringLiteral("Staff"));
}

void ModerationSession::closeCase()
{
    if (m_desk && !m_desk->selectedCaseId().isEmpty())
        state::detach(m_desk->close(m_desk->selectedCaseId()), QStringLiteral("Staff"));
}

// Maps a measure's code to a desk call on the selected case. Context, dossier and verify have
// calls of their own; every other code goes to the desk's act().
void ModerationSession::act(const QString &measure)
{
    if (!m_desk)
        return;
    const auto c = m_desk->selectedCase();
    if (!c)
        return;
    // In a case about a user the target is the person; for other kinds the target is something
    // else, so the accused is taken.
    const QString person = c->kind == u"user" ? c->targetId : c->accusedId;
    if (measure == u"context") {
        state::detach(m_desk->loadContext(c->id), QStringLiteral("Staff"));
    } else if (measure == u"dossier") {
        state::detach(m_desk->loadDossier(person), QStringLiteral("Staff"));
    } else if (measure == u"verify") {
        // Works as a toggle on the loaded dossier: a verified person loses the mark. With no
        // dossier loaded the person counts as unverified, so the mark is given.
        const bool verified = m_desk->dossier() && m_desk->dossier()->verified;
        state::detach(m_desk->verify(person, !verified), QStringLiteral("Staff"));
    } else if (measure == u"restrict" || measure == u"ban") {
        // Only these two measures use the term chosen on the screen.
        state::detach(m_desk->act(c->id, measure, m_desk->termMs()), QStringLiteral("Staff"));
    } else if (measure == u"ban_forever") {
        // The permanent ban is no code of its own for the desk: it is sent as "ban" with a term of
        // 0.
        state::detach(m_desk->act(c->id, QStringLiteral("ban"), 0), QStringLiteral("Staff"));
    } else {
        // Codes not named above are passed on unchanged with a term of 0.
        state::detach(m_desk->act(c->id, measure, 0), QStringLiteral("Staff"));
    }
}

void ModerationSession::answerAppeal(bool lift)
{
    if (m_desk && !m_desk->selectedCaseId().isEmpty())
        state::detach(m_desk->answerAppeal(m_desk->selectedCaseId(), lift), QStringLiteral("Staff"));
}

void ModerationSession::openParty(const QString &userId, const QString &name)
{
    // A party may come without an id, for example one built from an unclaimed case, and then has
    // no profile to open.
    if (!userId.isEmpty() && m_app)
        m_app->nav()->openProfile(name, userId);
}

} // namespace moderation
