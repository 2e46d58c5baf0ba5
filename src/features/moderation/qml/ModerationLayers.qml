import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// The moderation layers of a signed-in window, each present while the session says so, from the bottom: the
// appointment screen, the staff desk, the own reports, the notices, the report sheet and the administration host.
Item {
    id: root
    readonly property var session: ModerationSession
    // The appointment and administration screens belong to the administration module above this one: the
    // window hands them in, and they take their state from the session themselves.
    property Component appointScreen: null
    property Component adminScreen: null

    Loader {
        objectName: "staffAppointLayer"
        anchors.fill: parent
        active: root.session.staffDeskOpen && root.appointScreen !== null
        focus: active
        sourceComponent: root.appointScreen
    }
    Loader {
        objectName: "staffQueueLayer"
        anchors.fill: parent
        active: root.session.staffQueueOpen
        focus: active
        sourceComponent: StaffQueueScreen { session: root.session }
    }
    Loader {
        objectName: "myReportsLayer"
        anchors.fill: parent
        active: root.session.myReportsOpen
        sourceComponent: MyReportsScreen {
            reports: root.session.myReports
            onCloseRequested: root.session.closeMyReports()
        }
    }
    Loader {
        objectName: "myNoticesLayer"
        anchors.fill: parent
        active: root.session.myNoticesOpen
        sourceComponent: StaffNoticesScreen {
            notices: root.session.notices
            appeals: root.session.appeals
            onCloseRequested: root.session.closeMyNotices()
        }
    }
    Loader {
        objectName: "reportLayer"
        anchors.fill: parent
        active: root.session.reportSheet.open
        sourceComponent: ReportSheet {
            sheet: root.session.reportSheet
            onCloseRequested: root.session.closeReport()
        }
    }
    Loader {
        objectName: "staffAdminLayer"
        anchors.fill: parent
        active: root.session.staffAdminAddress !== "" && root.adminScreen !== null
        sourceComponent: root.adminScreen
    }
}
