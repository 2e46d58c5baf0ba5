#pragma once

#include "features/moderation/DeskRowsModel.h"
#include "state/auth/NoticeAppeals.h"
#include "state/auth/ReportSheetState.h"
#include "state/auth/StaffAppointState.h"
#include "state/auth/StaffDeskScreen.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace state {
class AppState;
class AuthController;
} // namespace state

namespace moderation {

// The moderation side of one window: which of its layers are open (the desk, the own reports, the
// notices, the appointment screen, the account-limited screen, the report sheet), what the drawer offers,
// and the rows the views show, all read from the window's session controller and application state.
// One per QML engine; the layers' own states live here while they are open.
class ModerationSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canOpenStaffQueue READ canOpenStaffQueue NOTIFY changed)
    Q_PROPERTY(bool isStaffAdmin READ isStaffAdmin NOTIFY changed)
    Q_PROPERTY(bool hasMyReports READ hasMyReports NOTIFY changed)
    Q_PROPERTY(bool hasMyNotices READ hasMyNotices NOTIFY changed)
    Q_PROPERTY(bool accountLimited READ accountLimited NOTIFY changed)
    Q_PROPERTY(bool staffQueueOpen READ staffQueueOpen NOTIFY changed)
    Q_PROPERTY(bool myReportsOpen READ myReportsOpen NOTIFY changed)
    Q_PROPERTY(bool myNoticesOpen READ myNoticesOpen NOTIFY changed)
    Q_PROPERTY(bool staffDeskOpen READ staffDeskOpen NOTIFY changed)
    Q_PROPERTY(QString staffAdminAddress READ staffAdminAddress NOTIFY changed)
    Q_PROPERTY(QVariantList myReports READ myReports NOTIFY changed)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(state::ReportSheetState *reportSheet READ reportSheet CONSTANT)
    Q_PROPERTY(state::NoticeAppeals *appeals READ appeals CONSTANT)
    Q_PROPERTY(state::StaffDeskScreen *desk READ desk NOTIFY changed)
    Q_PROPERTY(state::StaffAppointState *appoint READ appoint NOTIFY changed)
    // The desk's rows of its current tab, the open case and the open journal entry.
    Q_PROPERTY(moderation::DeskRowsModel *deskRows READ deskRows CONSTANT)
    Q_PROPERTY(QVariantMap deskCase READ deskCase NOTIFY changed)
    Q_PROPERTY(QVariantMap deskAct READ deskAct NOTIFY changed)

public:
    explicit ModerationSession(QObject *parent); // no default: QML must use create()
    ~ModerationSession() override;
    static ModerationSession *of(QQmlEngine *engine);
    static ModerationSession *create(QQmlEngine *engine, QJSEngine *);

    // The window's session and state; none detaches (the layers close).
    void attach(state::AuthController *auth, state::AppState *app);
    void setNow(std::function<qint64()> now) { m_now = std::move(now); }
    // The web administration panel: the service's HTTPS base, the minting of a single sign-on code (none on
    // any failure) and the hand-over of an address to the browser (false when it could not be asked).
    struct StaffPanel
    {
        QString base;
        std::function<QCoro::Task<std::optional<QString>>()> mint;
        std::function<bool(const QUrl &)> open;
    };
    void setStaffPanel(StaffPanel panel) { m_panel = std::move(panel); }
    // The panel's address with the code in its fragment, which the browser never sends to the server.
    static QString staffPanelAddress(const QString &base, const QString &code);
    QCoro::Task<> openStaffAdminTask();

    bool canOpenStaffQueue() const;
    bool isStaffAdmin() const;
    bool hasMyReports() const;
    bool hasMyNotices() const;
    bool accountLimited() const { return m_limited; }
    bool staffQueueOpen() const { return m_desk != nullptr; }
    bool myReportsOpen() const { return m_myReportsOpen; }
    bool myNoticesOpen() const { return m_myNoticesOpen; }
    bool staffDeskOpen() const { return m_appoint != nullptr; }
    QString staffAdminAddress() const { return m_adminAddress; }
    QVariantList myReports() const;
    QVariantList notices() const;
    state::ReportSheetState *reportSheet() const { return m_sheet.get(); }
    state::NoticeAppeals *appeals() const { return m_appeals.get(); }
    state::StaffDeskScreen *desk() const { return m_desk.get(); }
    state::StaffAppointState *appoint() const { return m_appoint.get(); }
    DeskRowsModel *deskRows() const { return m_rows.get(); }
    QVariantMap deskCase() const;
    QVariantMap deskAct() const;

    // A drawer entry's destination ("staffQueue", "myReports", "myNotices", "staffDesk", "staffAdmin");
    // false for any other key.
    Q_INVOKABLE bool openByKey(const QString &key);
    Q_INVOKABLE void openStaffQueue();
    Q_INVOKABLE void closeStaffQueue();
    Q_INVOKABLE void openMyReports();
    Q_INVOKABLE void closeMyReports();
    Q_INVOKABLE void openMyNotices();
    Q_INVOKABLE void closeMyNotices();
    Q_INVOKABLE void openStaffDesk();
    Q_INVOKABLE void closeStaffDesk();
    Q_INVOKABLE void openStaffAdmin();
    Q_INVOKABLE void closeStaffAdmin();
    Q_INVOKABLE void closeReport();
    // The account-limited screen: re-reads the account; signs out.
    Q_INVOKABLE void recheck();
    Q_INVOKABLE void signOut();

    // The open case's work, each a no-op without an open desk.
    Q_INVOKABLE void claim();
    Q_INVOKABLE void closeCase();
    Q_INVOKABLE void act(const QString &measure);
    Q_INVOKABLE void answerAppeal(bool lift);
    Q_INVOKABLE void openParty(const QString &userId, const QString &name);

signals:
    void changed();

private:
    void onAuthChanged();
    void onDraftChanged();
    // Rebuilds the desk's rows of the current tab from the lists (in place when the same rows remain).
    void refreshRows();
    qint64 now() const { return m_now(); }

    QPointer<state::AuthController> m_auth;
    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
    std::function<qint64()> m_now;
    bool m_limited = false;
    bool m_myReportsOpen = false;
    bool m_myNoticesOpen = false;
    QString m_adminAddress;
    StaffPanel m_panel;
    QString m_userId; // the account the open layers belong to
    std::unique_ptr<state::ReportSheetState> m_sheet;
    std::unique_ptr<state::NoticeAppeals> m_appeals;
    std::unique_ptr<state::StaffDeskScreen> m_desk;
    std::unique_ptr<state::StaffAppointState> m_appoint;
    std::unique_ptr<DeskRowsModel> m_rows;
};

} // namespace moderation
