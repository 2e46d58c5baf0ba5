import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// The moderation layers of a signed-in window, each present while the session says so: the staff desk, the
// appointment screen, the administration host, the own reports, the notices and the report sheet on top.
Item {
    id: root
    readonly property var session: ModerationSession

    Loader {
        objectName: "staffQueueLayer"
        anchors.fill: parent
        active: root.session.staffQueueOpen
        focus: active
        sourceComponent: StaffQueueScreen { session: root.session }
    }
    Loader {
        objectName: "staffAppointLayer"
        anchors.fill: parent
        active: root.session.staffDeskOpen
        focus: active
        sourceComponent: StaffAppointScreen {
            state: root.session.appoint
            onCloseRequested: root.session.closeStaffDesk()
        }
    }
    Loader {
        objectName: "staffAdminLayer"
        anchors.fill: parent
        active: root.session.staffAdminAddress !== ""
        sourceComponent: StaffAdminScreen {
            address: root.session.staffAdminAddress
            onCloseRequested: root.session.closeStaffAdmin()
        }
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
}
