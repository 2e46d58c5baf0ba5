#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRectF>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQmlIntegration>

#include <functional>

namespace mobile {

// One animated value of the shell (0..1): runs forward or back over its duration, jumps, and reports the end
// of a run only when that run reached its target (a run replaced by another never reports).
class ShellMotion : public QObject
{
    Q_OBJECT
public:
    ShellMotion(int durationMs, QEasingCurve curve, QObject *parent);

    double value() const { return m_value; }
    bool running() const { return m_anim.state() == QAbstractAnimation::Running; }
    // Runs to `target`; `done` runs once the value got there.
    void runTo(double target, std::function<void()> done = {});
    void jumpTo(double value);
    void stop();

signals:
    void valueChanged();

private:
    void set(double value);

    QVariantAnimation m_anim;
    double m_value = 0;
    int m_durationMs;
    quint64 m_run = 0;
    std::function<void()> m_done;
};

// The narrow layout's navigation: which tab, page, sheet or chat is in front, what back closes, and the
// edge drag of the chat screen. It reads the window's state and acts through it; the views only bind.
class MobileShellState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // Read once, when the shell is made: the chat open on the desktop stays in front without a slide.
    Q_PROPERTY(bool startInChat READ startInChat WRITE setStartInChat NOTIFY appChanged)
    // False while the desktop layout shows in its place: the shell rests (acts on nothing, writes nothing to
    // the window's state) back at its first values, and starts again as a new shell would when it shows,
    // reading `startInChat` then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(MobileTab currentTab READ currentTab WRITE selectTab NOTIFY navChanged)
    Q_PROPERTY(bool chatOpen READ chatOpen NOTIFY navChanged)
    // 0 home in front .. 1 chat screen fully shown.
    Q_PROPERTY(double chatProgress READ chatProgress NOTIFY chatProgressChanged)
    // The chat screen is on screen: from the open until its way out has ended.
    Q_PROPERTY(bool chatBuilt READ chatBuilt NOTIFY chatProgressChanged)
    Q_PROPERTY(bool homeCovered READ homeCovered NOTIFY chatProgressChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY navChanged)
    Q_PROPERTY(SubPage subPage READ subPage NOTIFY navChanged)
    Q_PROPERTY(Sheet sheet READ sheet NOTIFY navChanged)
    Q_PROPERTY(double sheetProgress READ sheetProgress NOTIFY sheetProgressChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY navChanged)
    Q_PROPERTY(double drawerProgress READ drawerProgress NOTIFY drawerProgressChanged)
    Q_PROPERTY(QString folderMenuId READ folderMenuId NOTIFY navChanged)
    Q_PROPERTY(bool folderMenuShown READ folderMenuShown NOTIFY navChanged)
    // The attachment sheet offers a poll in groups and channels.
    Q_PROPERTY(bool pollAllowed READ pollAllowed NOTIFY navChanged)
    Q_PROPERTY(QPointF folderMenuAnchor READ folderMenuAnchor NOTIFY navChanged)
    Q_PROPERTY(QString folderEditorId READ folderEditorId NOTIFY navChanged)
    Q_PROPERTY(bool folderEditorOpen READ folderEditorOpen NOTIFY navChanged)
    Q_PROPERTY(bool folderEditorAddChats READ folderEditorAddChats NOTIFY navChanged)
    Q_PROPERTY(bool folderManageOpen READ folderManageOpen NOTIFY navChanged)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY navChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool tabBarShown READ tabBarShown NOTIFY navChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // The layers over the whole window that back closes first; the root view says which are open and
    // closes them on `closeLayerRequested`.
    Q_PROPERTY(bool reportOpen READ reportOpen WRITE setReportOpen NOTIFY layersChanged)
    Q_PROPERTY(bool myNoticesOpen READ myNoticesOpen WRITE setMyNoticesOpen NOTIFY layersChanged)
    Q_PROPERTY(bool myReportsOpen READ myReportsOpen WRITE setMyReportsOpen NOTIFY layersChanged)
    Q_PROPERTY(bool staffQueueOpen READ staffQueueOpen WRITE setStaffQueueOpen NOTIFY layersChanged)
    Q_PROPERTY(bool staffDeskOpen READ staffDeskOpen WRITE setStaffDeskOpen NOTIFY layersChanged)
    Q_PROPERTY(bool staffAdminOpen READ staffAdminOpen WRITE setStaffAdminOpen NOTIFY layersChanged)
    // A locked voice recording in the chat screen: back and the edge drag leave the chat open.
    Q_PROPERTY(bool chatHoldsBack READ chatHoldsBack WRITE setChatHoldsBack NOTIFY layersChanged)
public:
    enum class MobileTab { Chats, Servers, Profile, Search };
    Q_ENUM(MobileTab)
    enum class SubPage { None, Appearance, Profile };
    Q_ENUM(SubPage)
    enum class Sheet { None, Attach, Stickers };
    Q_ENUM(Sheet)

    // What one system back does; the first that applies wins.
    enum class BackStep {
        CloseReport,
        CloseMyNotices,
        CloseMyReports,
        CloseStaffQueue,
        CloseStaffDesk,
        CloseStaffAdmin,
        LeaveToNews, // the news screen handles back itself
        CloseThread,
        ExitSelect,
        CloseFolderMenu,
        CloseSheet,
        CloseDrawer,
        CloseTopOverlay,
        CloseFolderEditor,
        CloseFolderManage,
        CloseSubPage,
        KeepRecording, // a locked recording holds the chat
        BackHome,
        LeaveArchive,
        CloseSearch,
        LeaveApp,
        ChatsTab,
    };
    Q_ENUM(BackStep)
    struct BackInputs
    {
        bool report = false, myNotices = false, myReports = false, staffQueue = false, staffDesk = false,
             staffAdmin = false, news = false, inThread = false, selecting = false, folderMenu = false, sheet = false,
             drawer = false, overlay = false, folderEditor = false, folderManage = false, subPage = false,
             chatHoldsBack = false, chatOpen = false, archiveView = false, searchOpen = false;
        MobileTab tab = MobileTab::Chats;
    };
    static BackStep backStep(const BackInputs &in);

    // Where the chat goes when an edge drag ends at `value` with speed `velocity` (px/s, rightwards positive).
    enum class DragEnd { Nothing, StayOpen, Close };
    static DragEnd dragEnd(double value, double velocity, bool reduceMotion);
    static bool tabBarVisible(bool chatOpen, SubPage sub, bool folderEditorOpen, bool folderManageOpen)
    {
        return !chatOpen && sub == SubPage::None && !folderEditorOpen && !folderManageOpen;
    }

    static constexpr int kChatMs = 280;
    static constexpr int kDrawerMs = 260;
    static constexpr int kSheetMs = 360;
    static constexpr int kSearchDebounceMs = 80;
    static constexpr double kEdgeWidth = 40;

    explicit MobileShellState(QObject *parent = nullptr);
    ~MobileShellState() override;

    void classBegin() override { }
    void componentComplete() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool startInChat() const { return m_startInChat; }
    void setStartInChat(bool on);
    bool shown() const { return m_shown; }
    void setShown(bool on);

    MobileTab currentTab() const { return m_tab; }
    // The tab bar's action: choosing servers also makes sure a guild is selected.
    Q_INVOKABLE void selectTab(MobileTab tab);
    bool chatOpen() const { return m_chatOpen; }
    double chatProgress() const { return m_chat.value(); }
    bool chatBuilt() const { return m_chatOpen || m_chat.value() > 0; }
    bool homeCovered() const { return m_chatOpen && m_chat.value() >= 1 && !m_chat.running(); }
    bool dragging() const { return m_dragging; }
    SubPage subPage() const { return m_sub; }
    Sheet sheet() const { return m_sheet; }
    double sheetProgress() const { return m_sheetMotion.value(); }
    bool drawerOpen() const { return m_drawerOpen; }
    double drawerProgress() const { return m_drawer.value(); }
    const QString &folderMenuId() const { return m_folderMenuId; }
    bool folderMenuShown() const;
    QPointF folderMenuAnchor() const { return m_folderMenuAnchor; }
    const QString &folderEditorId() const { return m_folderEditorId; }
    bool folderEditorOpen() const { return m_folderEditorOpen; }
    bool folderEditorAddChats() const { return m_folderEditorAddChats; }
    bool folderManageOpen() const { return m_folderManageOpen; }
    bool searchOpen() const { return m_searchOpen; }
    const QString &searchText() const { return m_searchText; }
    bool tabBarShown() const { return tabBarVisible(m_chatOpen, m_sub, m_folderEditorOpen, m_folderManageOpen); }
    bool reduceMotion() const;
    bool chatHoldsBack() const { return m_chatHoldsBack; }
    void setChatHoldsBack(bool on);
    bool reportOpen() const { return m_layers.report; }
    void setReportOpen(bool on) { setLayer(m_layers.report, on); }
    bool myNoticesOpen() const { return m_layers.myNotices; }
    void setMyNoticesOpen(bool on) { setLayer(m_layers.myNotices, on); }
    bool myReportsOpen() const { return m_layers.myReports; }
    void setMyReportsOpen(bool on) { setLayer(m_layers.myReports, on); }
    bool staffQueueOpen() const { return m_layers.staffQueue; }
    void setStaffQueueOpen(bool on) { setLayer(m_layers.staffQueue, on); }
    bool staffDeskOpen() const { return m_layers.staffDesk; }
    void setStaffDeskOpen(bool on) { setLayer(m_layers.staffDesk, on); }
    bool staffAdminOpen() const { return m_layers.staffAdmin; }
    void setStaffAdminOpen(bool on) { setLayer(m_layers.staffAdmin, on); }

    // Chat screen.
    Q_INVOKABLE void openChat(const QString &chatId, const QRectF &rowRect = QRectF());
    Q_INVOKABLE void foregroundChat();
    Q_INVOKABLE void backHome();
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate(double dx, double windowWidth);
    Q_INVOKABLE void dragEnd(double velocity);
    Q_INVOKABLE void dragCancel();

    // Sheets.
    Q_INVOKABLE void openSheet(Sheet kind);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void dismissStickers();
    Q_INVOKABLE void toggleStickers();
    Q_INVOKABLE void attachPoll();
    bool pollAllowed() const;
    // The file picker's kind for a source of the attachment sheet (gallery 0, file 1, audio 2), or -1 for the
    // camera.
    Q_INVOKABLE static int attachKind(const QString &source);

    // Drawer and pages.
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void closeDrawer() { closeDrawerThen({}); }
    // Closes the drawer and, once it has slid out, runs `then`.
    void closeDrawerThen(std::function<void()> then);
    Q_INVOKABLE void openProfileFromDrawer();
    Q_INVOKABLE void openSavedFromDrawer();
    Q_INVOKABLE void openSettingsFromDrawer();
    Q_INVOKABLE void openFoldersFromDrawer();
    // A drawer entry the shell handles itself (profile, saved, folders, settings, sign-out): true. Any other
    // entry only closes the drawer (false): its destination is the root view's.
    Q_INVOKABLE bool activateDrawerEntry(const QString &key);
    Q_INVOKABLE void openSub(SubPage page);
    Q_INVOKABLE void closeSub();
    Q_INVOKABLE void openFolderMenu(const QString &folderId, const QPointF &anchor);
    Q_INVOKABLE void closeFolderMenu();
    Q_INVOKABLE void openFolderEditor(const QString &folderId, bool addChats = false);
    Q_INVOKABLE void closeFolderEditor();
    Q_INVOKABLE void openFolderManage();
    Q_INVOKABLE void closeFolderManage();

    // Search mode of the tab bar.
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void searchQuery(const QString &text);
    Q_INVOKABLE void closeSearch();

    // System back: true when something was closed or changed. False means "leave the app", which the
    // desktop never does.
    Q_INVOKABLE bool handleBack();

signals:
    void appChanged();
    void shownChanged();
    void navChanged();
    void chatProgressChanged();
    void sheetProgressChanged();
    void drawerProgressChanged();
    void searchTextChanged();
    void reduceMotionChanged();
    void layersChanged();
    // A moderation layer to close, named by its closer: "closeReport", "closeMyNotices", "closeMyReports",
    // "closeStaffQueue", "closeStaffDesk", "closeStaffAdmin".
    void closeLayerRequested(const QString &layer);
    // The chat came in from a row: a card grows from the row to the window while it fades.
    void flightRequested(const QRectF &from);
    // The search field gives its focus back (after the search closed).
    void searchFocusReleased();
    // The focused input gives up the keyboard (stickers toggled, attachment sheet opened).
    void keyboardDismissed();

private:
    BackInputs backInputs() const;
    void setLayer(bool &field, bool on);
    void setChatOpen(bool on);
    void setChatVisible(bool on);
    void onChatRequests();
    void onServersRequests();
    void onActiveChanged();
    void ensureGuildSelected();
    // After this frame, unless the shell went to rest meanwhile.
    void afterFrame(std::function<void()> step);
    void start();
    void rest();
    QString activeChatId() const;

    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
    bool m_startInChat = false;
    bool m_complete = false;
    bool m_shown = true;
    quint64 m_rests = 0;
    MobileTab m_tab = MobileTab::Chats;
    bool m_chatOpen = false;
    bool m_dragging = false;
    SubPage m_sub = SubPage::None;
    Sheet m_sheet = Sheet::None;
    bool m_drawerOpen = false;
    QString m_folderMenuId;
    QPointF m_folderMenuAnchor;
    QString m_folderEditorId;
    bool m_folderEditorOpen = false;
    bool m_folderEditorAddChats = false;
    bool m_folderManageOpen = false;
    bool m_searchOpen = false;
    QString m_searchText;
    QString m_pendingQuery;
    QTimer m_searchTimer;
    quint64 m_seenChatRequests = 0;
    quint64 m_seenServersRequests = 0;
    bool m_chatHoldsBack = false;
    struct Layers
    {
        bool report = false, myNotices = false, myReports = false, staffQueue = false, staffDesk = false,
             staffAdmin = false;
    } m_layers;
    ShellMotion m_chat;
    ShellMotion m_drawer;
    ShellMotion m_sheetMotion;
};

} // namespace mobile
