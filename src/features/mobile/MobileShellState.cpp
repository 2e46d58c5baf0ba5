/*
 * Drives the mobile shell: which tab, chat, sheet, drawer, folder page or search is open, and how
 * far its slide has come. ShellMotion animates a value between 0 and 1, and MobileShellState owns
 * one each for chat, drawer and sheet. Opening sets the flag first and then runs the motion;
 * closing runs the motion first and clears the flag in its completion step, so the content stays
 * while it slides away. Requests from the app arrive as counters and are acted on after a frame.
 * handleBack gathers the flags and carries out the one step that backStep picks.
 */
#include "features/mobile/MobileShellState.h"

#include "features/composer/AttachmentMenuModel.h"
#include "state/AppState.h"
#include "state/Detach.h"

#include <algorithm>
#include <cmath>

namespace mobile {

// The duration is that of a full run from 0 to 1; runTo scales it for shorter ways.
ShellMotion::ShellMotion(int durationMs, QEasingCurve curve, QObject *parent)
    : QObject(parent)
    , m_durationMs(durationMs)
{
    m_anim.setEasingCurve(curve);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { set(v.toDouble()); });
    connect(&m_anim, &QVariantAnimation::finished, this, [this] {
        // A listener to the signals below may start or stop a run. The number kept here tells
        // whether this run is still the current one, so a later run's completion step is not
        // called early.
        const quint64 run = m_run;
        set(m_anim.endValue().toDouble());
        emit valueChanged(); // the running flag changed
        // The step is moved out of m_done before it is called, so it can start a new run with its
        // own step without that being overwritten.
        if (run == m_run && m_done)
            std::exchange(m_done, {})();
    });
}

void ShellMotion::runTo(double target, std::function<void()> done)
{
    // Stopping does not emit finished, and the old step is dropped: an interrupted run never
    // reports completion. Reopening something while it closes relies on this.
    m_anim.stop();
    ++m_run;
    m_done = {};
    // Already there: no animation starts and the step runs at once, inside this call. Callers must
    // be ready for both timings.
    if (m_value == target) {
        emit valueChanged();
        if (done)
            done();
        return;
    }
    m_done = std::move(done);
    // A run from part of the way takes that part of the time.
    m_anim.setDuration(std::max(1, int(std::lround(m_durationMs * std::abs(target - m_value)))));
    // With a full duration of 200 ms, a run from 0.25 to 1 takes 150 ms. The lower bound of 1 ms
    // keeps a tiny remainder from rounding to a zero duration.
    m_anim.setStartValue(m_value);
    m_anim.setEndValue(target);
    m_anim.start();
    emit valueChanged();
}

void ShellMotion::jumpTo(double value)
{
    // Stopping first drops the pending step and keeps the animation from overwriting the new value
    // on its next tick.
    stop();
    set(value);
}

void ShellMotion::stop()
{
    // Read before the animation stops, since listeners need a signal when the running flag falls
    // even though the value stays.
    const bool was = running();
    ++m_run;
    m_done = {};
    m_anim.stop();
    if (was)
        emit valueChanged();
}

void ShellMotion::set(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

MobileShellState::MobileShellState(QObject *parent)
    : QObject(parent)
    , m_chat(kChatMs, QEasingCurve::Linear, this)
    , m_drawer(kDrawerMs, QEasingCurve::Linear, this)
    , m_sheetMotion(kSheetMs, QEasingCurve::OutCubic, this)
{
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDebounceMs);
    // Reads m_pendingQuery when it fires, so restarting the timer with a newer text sends that
    // text alone.
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        if (m_app)
            m_app->search()->setChatSearch(m_pendingQuery);
    });
    connect(&m_chat, &ShellMotion::valueChanged, this, &MobileShellState::chatProgressChanged);
    connect(&m_drawer, &ShellMotion::valueChanged, this, &MobileShellState::drawerProgressChanged);
    connect(&m_sheetMotion, &ShellMotion::valueChanged, this, &MobileShellState::sheetProgressChanged);
}

MobileShellState::~MobileShellState()
{
    // Cut here while the members still exist; QObject would disconnect later, after they are
    // destroyed.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
}

MobileShellState::BackStep MobileShellState::backStep(const BackInputs &in)
{
    using S = BackStep;
    // The order is the priority, topmost layer first: the first true entry wins. With a sheet over
    // an open chat, back closes the sheet and the chat waits for the next press. An open chat that
    // holds back takes the press without closing.
    const std::pair<bool, BackStep> order[] = {{in.report, S::CloseReport}, {in.myNotices, S::CloseMyNotices},
        {in.myReports, S::CloseMyReports}, {in.staffQueue, S::CloseStaffQueue}, {in.staffDesk, S::CloseStaffDesk},
        {in.staffAdmin, S::CloseStaffAdmin}, {in.news, S::LeaveToNews}, {in.inThread, S::CloseThread},
        {in.selecting, S::ExitSelect}, {in.folderMenu, S::CloseFolderMenu}, {in.sheet, S::CloseSheet},
        {in.drawer, S::CloseDrawer}, {in.overlay, S::CloseTopOverlay}, {in.folderEditor, S::CloseFolderEditor},
        {in.folderManage, S::CloseFolderManage}, {in.subPage, S::CloseSubPage},
        {in.chatOpen, in.chatHoldsBack ? S::KeepRecording : S::BackHome}, {in.archiveView, S::LeaveArchive},
        {in.searchOpen, S::CloseSearch}};
    for (const auto &[applies, step] : order)
        if (applies)
            return step;
    // With nothing open, back leaves the app from the Chats tab, and returns to that tab from
    // another.
    return in.tab == MobileTab::Chats ? S::LeaveApp : S::ChatsTab;
}

MobileShellState::DragEnd MobileShellState::dragEnd(double value, double velocity, bool reduceMotion)
{
    // With reduced motion the chat does not follow the finger, so its position says nothing and
    // the velocity alone decides.
    if (reduceMotion)
        return velocity > 250 ? DragEnd::Close : DragEnd::Nothing;
    // At 0.7 a velocity of 300 keeps the chat open and 500 closes it; at 0.5 it closes even at
    // rest.
    return velocity <= 400 && value >= 0.6 ? DragEnd::StayOpen : DragEnd::Close;
}

void MobileShellState::componentComplete()
{
    // The shell starts when it is both complete and shown. Whichever comes second, here or in
    // setShown, calls start().
    m_complete = true;
    if (m_shown)
        start();
}

void MobileShellState::start()
{
    if (m_startInChat) {
        m_chatOpen = true;
        m_chat.jumpTo(1);
        emit navChanged();
        emit chatProgressChanged();
    }
    // The chat-on-screen flag follows the first frame; counters already raised act as fresh requests.
    afterFrame([this] {
        setChatVisible(m_chatOpen);
        onChatRequests();
        onServersRequests();
    });
}

void MobileShellState::setShown(bool on)
{
    if (m_shown == on)
        return;
    m_shown = on;
    emit shownChanged();
    if (!on)
        rest();
    else if (m_complete)
        start();
}

void MobileShellState::rest()
{
    // Invalidates the steps that afterFrame still holds, so none of them opens something in a
    // shell that is hidden.
    ++m_rests;
    m_searchTimer.stop();
    m_pendingQuery.clear();
    // Jumping rather than running also discards the completion steps of closings under way, which
    // would otherwise change the state after this reset.
    m_chat.jumpTo(0);
    m_drawer.jumpTo(0);
    m_sheetMotion.jumpTo(0);
    m_tab = MobileTab::Chats;
    m_chatOpen = false;
    m_dragging = false;
    m_sub = SubPage::None;
    m_sheet = Sheet::None;
    m_drawerOpen = false;
    m_folderMenuId.clear();
    m_folderMenuAnchor = {};
    m_folderEditorId.clear();
    m_folderEditorOpen = false;
    m_folderEditorAddChats = false;
    m_folderManageOpen = false;
    m_searchOpen = false;
    // Zeroed so that a counter above zero counts as a new request when the shell is shown again.
    m_seenChatRequests = 0;
    m_seenServersRequests = 0;
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    emit navChanged();
    emit chatProgressChanged();
}

void MobileShellState::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // The old app's connections go first, or its signals would keep driving this shell.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (app) {
        m_links << connect(
            app->nav(), &state::NavigationState::mobileChatRequestsChanged, this, &MobileShellState::onChatRequests);
        m_links << connect(
            app->lookup(), &state::ProfileLookup::lookupChanged, this, &MobileShellState::onServersRequests);
        m_links << connect(
            app->nav(), &state::NavigationState::activeChanged, this, &MobileShellState::onActiveChanged);
        m_links << connect(
            app->settings(), &state::SettingsState::settingsChanged, this, &MobileShellState::reduceMotionChanged);
        // The folder menu shows only while its folder exists; the poll tile follows the active chat.
        m_links << connect(app->folders(), &state::FolderState::foldersChanged, this, &MobileShellState::navChanged);
        m_links << connect(app->nav(), &state::NavigationState::activeChanged, this, &MobileShellState::navChanged);
        // Requests the new app already carries raise no signal, so they are looked up once. Before
        // completion start() does this.
        if (m_complete)
            afterFrame([this] {
                onChatRequests();
                onServersRequests();
            });
    }
    emit appChanged();
    emit reduceMotionChanged();
}

void MobileShellState::setStartInChat(bool on)
{
    if (m_startInChat == on)
        return;
    m_startInChat = on;
    emit appChanged();
}

bool MobileShellState::reduceMotion() const
{
    return m_app && m_app->settings()->reduceMotion();
}

void MobileShellState::setChatHoldsBack(bool on)
{
    if (m_chatHoldsBack == on)
        return;
    m_chatHoldsBack = on;
    emit layersChanged();
}

void MobileShellState::setLayer(bool &field, bool on)
{
    if (field == on)
        return;
    field = on;
    emit layersChanged();
}

QString MobileShellState::activeChatId() const
{
    return m_app ? m_app->nav()->active() : QString();
}

void MobileShellState::afterFrame(std::function<void()> step)
{
    // A zero timer fires once control is back in the event loop. With this as its context it dies
    // with the shell, and the captured m_rests makes it do nothing if rest() ran in between.
    QTimer::singleShot(0, this, [this, rests = m_rests, step = std::move(step)] {
        if (rests == m_rests)
            step();
    });
}

void MobileShellState::onChatRequests()
{
    // Requests that come too early stay unseen rather than lost: m_seenChatRequests is not
    // touched, and start() asks again.
    if (!m_app || !m_complete || !m_shown)
        return;
    const quint64 seen = m_app->nav()->mobileChatRequests();
    // The counter is compared, not counted down, so several requests before this point lead to one
    // opening.
    if (seen == m_seenChatRequests)
        return;
    m_seenChatRequests = seen;
    afterFrame([this] {
        // Checked after the frame because the active chat may have changed by then; a chat already
        // open needs no second slide.
        if (!m_chatOpen && !activeChatId().isEmpty())
            foregroundChat();
    });
}

void MobileShellState::onServersRequests()
{
    if (!m_app || !m_complete || !m_shown)
        return;
    const quint64 seen = m_app->lookup()->mobileServersTabSeq();
    if (seen == m_seenServersRequests)
        return;
    m_seenServersRequests = seen;
    afterFrame([this] { selectTab(MobileTab::Servers); });
}

void MobileShellState::onActiveChanged()
{
    if (!m_chatOpen || !activeChatId().isEmpty())
        return;
    // The chat was closed elsewhere (deleted, left): home, unless it came back meanwhile.
    afterFrame([this] {
        if (m_chatOpen && activeChatId().isEmpty())
            backHome();
    });
}

void MobileShellState::setChatOpen(bool on)
{
    if (m_chatOpen == on)
        return;
    m_chatOpen = on;
    emit navChanged();
    emit chatProgressChanged();
}

void MobileShellState::setChatVisible(bool on)
{
    if (m_app)
        m_app->setChatVisible(on);
}

void MobileShellState::selectTab(MobileTab tab)
{
    if (m_tab != tab) {
        m_tab = tab;
        emit navChanged();
    }
    // Outside the tab comparison on purpose: choosing Servers again still selects a guild when
    // none is active.
    if (tab == MobileTab::Servers)
        ensureGuildSelected();
}

void MobileShellState::ensureGuildSelected()
{
    if (!m_app)
        return;
    state::GuildState *guilds = m_app->guilds();
    // A guild that is already active is left alone; otherwise the first visible one is opened.
    // With an empty list nothing happens.
    if (guilds->activeGuildId())
        return;
    const QList<model::Guild> list = guilds->visibleGuilds();
    if (!list.isEmpty())
        state::detach(guilds->openGuild(list.first().id, false, false), QStringLiteral("Mobile"));
}

void MobileShellState::openChat(const QString &chatId, const QRectF &rowRect)
{
    if (!m_app || chatId.isEmpty())
        return;
    closeSearch();
    setChatVisible(true);
    m_app->nav()->openChat(chatId);
    // Set within this call, so a chat request step waiting for its frame finds the chat open and
    // does not restart the slide.
    setChatOpen(true);
    if (reduceMotion()) {
        m_chat.jumpTo(1);
    } else if (rowRect.left() < rowRect.right() && rowRect.top() < rowRect.bottom()) {
        // A row with a real area starts a flight from that row, so the slide is put at its end at
        // once. An empty rectangle gets the plain slide instead.
        m_chat.jumpTo(1);
        emit flightRequested(rowRect);
    } else {
        m_chat.jumpTo(0);
        m_chat.runTo(1);
    }
}

void MobileShellState::foregroundChat()
{
    closeSearch();
    setChatVisible(true);
    setChatOpen(true);
    if (reduceMotion()) {
        m_chat.jumpTo(1);
    } else {
        // The jump cancels a closing run together with its step, which would otherwise mark the
        // chat as closed after it was brought forward.
        m_chat.jumpTo(0);
        m_chat.runTo(1);
    }
}

void MobileShellState::backHome()
{
    // The chat counts as not visible from the start of the slide, while m_chatOpen holds until its
    // end so that the page stays drawn.
    setChatVisible(false);
    if (reduceMotion()) {
        m_chat.jumpTo(0);
        setChatOpen(false);
        return;
    }
    m_chat.runTo(0, [this] { setChatOpen(false); });
}

void MobileShellState::dragStart()
{
    // A chat that holds back cannot be dragged away, and a second start during a drag is ignored.
    if (!m_chatOpen || m_chatHoldsBack || m_dragging)
        return;
    m_dragging = true;
    emit navChanged();
}

void MobileShellState::dragUpdate(double dx, double windowWidth)
{
    if (!m_dragging || reduceMotion() || windowWidth <= 0)
        return;
    // dx is the movement since the last update, as it is taken from the current value. At 1, a dx
    // of 90 in a window 360 wide gives 0.75; movement to the left raises the value again.
    m_chat.jumpTo(std::clamp(m_chat.value() - dx / windowWidth, 0.0, 1.0));
}

void MobileShellState::dragEnd(double velocity)
{
    if (!m_dragging)
        return;
    // Cleared before the outcome is carried out, so listeners see the drag as over when the final
    // run begins.
    m_dragging = false;
    emit navChanged();
    switch (dragEnd(m_chat.value(), velocity, reduceMotion())) {
    case DragEnd::Nothing:
        break;
    case DragEnd::StayOpen:
        m_chat.runTo(1);
        break;
    case DragEnd::Close:
        if (reduceMotion()) {
            backHome();
        } else {
            setChatVisible(false);
            m_chat.runTo(0, [this] { setChatOpen(false); });
        }
        break;
    }
}

void MobileShellState::dragCancel()
{
    // Ends as a release at rest: without reduced motion, the chat stays from 0.6 upwards and
    // closes below that.
    if (m_dragging)
        dragEnd(0);
}

void MobileShellState::openSheet(Sheet kind)
{
    if (kind == Sheet::None)
        return closeSheet();
    if (kind == Sheet::Attach)
        emit keyboardDismissed();
    if (m_sheet != kind) {
        m_sheet = kind;
        emit navChanged();
    }
    // The jump also cancels a closing run, whose step would reset m_sheet to None and take the new
    // sheet away.
    m_sheetMotion.jumpTo(reduceMotion() ? 1 : 0);
    if (!reduceMotion())
        m_sheetMotion.runTo(1);
}

void MobileShellState::closeSheet()
{
    if (m_sheet == Sheet::None)
        return;
    const auto drop = [this] {
        m_sheet = Sheet::None;
        emit navChanged();
    };
    if (reduceMotion()) {
        m_sheetMotion.jumpTo(0);
        drop();
        return;
    }
    // m_sheet keeps its kind until the run ends, so the sheet has content while it slides out and
    // back still finds it open.
    m_sheetMotion.runTo(0, drop);
}

void MobileShellState::dismissStickers()
{
    if (m_sheet != Sheet::Stickers)
        return;
    // Taken away without a slide, and for the sticker sheet alone; other sheets are untouched.
    m_sheetMotion.jumpTo(0);
    m_sheet = Sheet::None;
    emit navChanged();
}

void MobileShellState::toggleStickers()
{
    emit keyboardDismissed();
    if (m_sheet == Sheet::Stickers)
        closeSheet();
    else
        openSheet(Sheet::Stickers);
}

void MobileShellState::attachPoll()
{
    // The sheet goes at once, without a slide, before the poll is opened.
    m_sheetMotion.jumpTo(0);
    if (m_sheet != Sheet::None) {
        m_sheet = Sheet::None;
        emit navChanged();
    }
    if (m_app)
        m_app->media()->polls()->openNewPoll();
}

bool MobileShellState::folderMenuShown() const
{
    // The id can outlive its folder, for example after a deletion, so the folder is looked up on
    // each read.
    return !m_folderMenuId.isEmpty() && m_app && m_app->folders()->folderById(m_folderMenuId);
}

bool MobileShellState::pollAllowed() const
{
    if (!m_app || !m_app->nav()->hasActiveChat())
        return false;
    const model::Chat chat = m_app->nav()->activeChat();
    return chat.group || chat.kind == QLatin1String("group") || chat.kind == QLatin1String("channel");
}

int MobileShellState::attachKind(const QString &source)
{
    using Menu = composer::AttachmentMenuModel; // the desktop menu's picker kinds, which the picker reads
    if (source == QLatin1String("gallery"))
        return Menu::Gallery;
    if (source == QLatin1String("file"))
        return Menu::File;
    if (source == QLatin1String("audio"))
        return Menu::Music;
    // No picker kind belongs to other sources, and -1 tells the caller so.
    return -1;
}

void MobileShellState::openDrawer()
{
    if (!m_drawerOpen) {
        m_drawerOpen = true;
        emit navChanged();
    }
    if (reduceMotion())
        m_drawer.jumpTo(1);
    else
        m_drawer.runTo(1);
}

void MobileShellState::closeDrawerThen(std::function<void()> then)
{
    // Shared by both ways of closing: the drawer is marked closed first, and the follow-up runs
    // after that. Without reduced motion it waits for the slide; if openDrawer interrupts that
    // slide, the follow-up is dropped with it.
    const auto drop = [this, then = std::move(then)] {
        if (m_drawerOpen) {
            m_drawerOpen = false;
            emit navChanged();
        }
        if (then)
            then();
    };
    if (reduceMotion()) {
        m_drawer.jumpTo(0);
        drop();
        return;
    }
    m_drawer.runTo(0, drop);
}

void MobileShellState::openProfileFromDrawer()
{
    emit keyboardDismissed();
    closeDrawerThen([this] { openSub(SubPage::Profile); });
}

void MobileShellState::openSavedFromDrawer()
{
    closeDrawer();
    if (m_app)
        state::detach(m_app->nav()->openSavedMessages(), QStringLiteral("Mobile"));
    // Does not wait for the saved messages to finish opening; the chat page comes forward right
    // away.
    foregroundChat();
}

void MobileShellState::openSettingsFromDrawer()
{
    closeDrawer();
    if (m_app)
        m_app->settings()->openSettings();
}

void MobileShellState::openFoldersFromDrawer()
{
    closeDrawer();
    openFolderManage();
}

bool MobileShellState::activateDrawerEntry(const QString &key)
{
    if (key == QLatin1String("profile"))
        openProfileFromDrawer();
    else if (key == QLatin1String("saved"))
        openSavedFromDrawer();
    else if (key == QLatin1String("folders"))
        openFoldersFromDrawer();
    else if (key == QLatin1String("settings"))
        openSettingsFromDrawer();
    else if (key == QLatin1String("logout")) {
        closeDrawer();
        if (m_app)
            m_app->ownProfile()->logout();
    } else {
        // An unknown key still closes the drawer; false tells the caller that nothing else was
        // done.
        closeDrawer();
        return false;
    }
    return true;
}

void MobileShellState::openSub(SubPage page)
{
    if (m_sub == page)
        return;
    m_sub = page;
    emit navChanged();
}

void MobileShellState::closeSub()
{
    openSub(SubPage::None);
}

void MobileShellState::openFolderMenu(const QString &folderId, const QPointF &anchor)
{
    m_folderMenuId = folderId;
    m_folderMenuAnchor = anchor;
    emit navChanged();
}

void MobileShellState::closeFolderMenu()
{
    if (m_folderMenuId.isEmpty())
        return;
    m_folderMenuId.clear();
    emit navChanged();
}

void MobileShellState::openFolderEditor(const QString &folderId, bool addChats)
{
    // The editor replaces the folder menu and the manage page, and one navChanged covers the whole
    // switch.
    m_folderMenuId.clear();
    m_folderManageOpen = false;
    m_folderEditorId = folderId;
    m_folderEditorOpen = true;
    m_folderEditorAddChats = addChats;
    emit navChanged();
}

void MobileShellState::closeFolderEditor()
{
    if (!m_folderEditorOpen)
        return;
    // The folder id and the add-chats flag keep their values until the next opening sets them.
    m_folderEditorOpen = false;
    emit navChanged();
}

void MobileShellState::openFolderManage()
{
    m_folderMenuId.clear();
    m_folderManageOpen = true;
    emit navChanged();
}

void MobileShellState::closeFolderManage()
{
    if (!m_folderManageOpen)
        return;
    m_folderManageOpen = false;
    emit navChanged();
}

void MobileShellState::openSearch()
{
    if (m_searchOpen)
        return;
    m_searchOpen = true;
    emit navChanged();
}

void MobileShellState::searchQuery(const QString &text)
{
    if (m_searchText != text) {
        m_searchText = text;
        emit searchTextChanged();
    }
    // Stopped for blank text too, or an earlier text would arrive after the field was emptied.
    m_searchTimer.stop();
    if (!text.trimmed().isEmpty()) {
        m_pendingQuery = text;
        m_searchTimer.start();
    } else if (m_app) {
        m_app->search()->setChatSearch(text);
    }
}

void MobileShellState::closeSearch()
{
    if (!m_searchOpen)
        return;
    // Stopped before the stored search is cleared, so a late timeout cannot bring the old query
    // back.
    m_searchTimer.stop();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    if (m_app)
        m_app->search()->setChatSearch(QString());
    m_searchOpen = false;
    emit navChanged();
    // Focus is released a frame later, when the closed search has already been announced.
    afterFrame([this] { emit searchFocusReleased(); });
}

MobileShellState::BackInputs MobileShellState::backInputs() const
{
    BackInputs in;
    in.report = m_layers.report;
    in.myNotices = m_layers.myNotices;
    in.myReports = m_layers.myReports;
    in.staffQueue = m_layers.staffQueue;
    in.staffDesk = m_layers.staffDesk;
    in.staffAdmin = m_layers.staffAdmin;
    // These inputs stay false without an app. handleBack relies on that when it uses m_app
    // unchecked for the thread, selection, overlay and archive steps.
    if (m_app) {
        in.news = m_app->overlays()->newsOpen();
        in.inThread = !m_app->discussion()->openThreadRootId().isEmpty();
        in.selecting = m_app->overlays()->selecting();
        in.overlay = m_app->overlays()->openOverlays() != 0;
        in.archiveView = m_app->folders()->showArchived();
    }
    in.folderMenu = !m_folderMenuId.isEmpty();
    in.sheet = m_sheet != Sheet::None;
    in.drawer = m_drawerOpen;
    in.folderEditor = m_folderEditorOpen;
    in.folderManage = m_folderManageOpen;
    in.subPage = m_sub != SubPage::None;
    in.chatHoldsBack = m_chatHoldsBack;
    in.chatOpen = m_chatOpen;
    in.searchOpen = m_searchOpen;
    in.tab = m_tab;
    return in;
}

bool MobileShellState::handleBack()
{
    // A snapshot for this one press: changing it below affects the choice of step, not the shell.
    BackInputs in = backInputs();
    using S = BackStep;
    for (;;) {
        switch (backStep(in)) {
        case S::CloseReport:
            // The moderation layers are not closed here; the signal names the action and its
            // receiver carries it out.
            emit closeLayerRequested(QStringLiteral("closeReport"));
            return true;
        case S::CloseMyNotices:
            emit closeLayerRequested(QStringLiteral("closeMyNotices"));
            return true;
        case S::CloseMyReports:
            emit closeLayerRequested(QStringLiteral("closeMyReports"));
            return true;
        case S::CloseStaffQueue:
            emit closeLayerRequested(QStringLiteral("closeStaffQueue"));
            return true;
        case S::CloseStaffDesk:
            emit closeLayerRequested(QStringLiteral("closeStaffDesk"));
            return true;
        case S::CloseStaffAdmin:
            emit closeLayerRequested(QStringLiteral("closeStaffAdmin"));
            return true;
        case S::LeaveToNews:
        case S::KeepRecording:
            // The press counts as handled though nothing changes here, so it does not reach the
            // layers below.
            return true;
        case S::CloseThread:
            m_app->discussion()->close();
            return true;
        case S::ExitSelect:
            m_app->overlays()->exitSelect();
            return true;
        case S::CloseFolderMenu:
            closeFolderMenu();
            return true;
        case S::CloseSheet:
            closeSheet();
            return true;
        case S::CloseDrawer:
            closeDrawer();
            return true;
        case S::CloseTopOverlay:
            if (m_app->overlays()->closeTopOverlay())
                return true;
            // With the flag off, the next pass picks a lower step, and the loop cannot come back
            // to this case.
            in.overlay = false; // nothing closable after all: the steps below
            continue;
        case S::CloseFolderEditor:
            closeFolderEditor();
            return true;
        case S::CloseFolderManage:
            closeFolderManage();
            return true;
        case S::CloseSubPage:
            closeSub();
            return true;
        case S::BackHome:
            backHome();
            return true;
        case S::LeaveArchive:
            m_app->folders()->toggleArchivedView();
            return true;
        case S::CloseSearch:
            closeSearch();
            return true;
        case S::LeaveApp:
            // The one case that reports the press as unhandled, leaving it to the caller.
            return false;
        case S::ChatsTab:
            selectTab(MobileTab::Chats);
            return true;
        }
        return false;
    }
}

} // namespace mobile
