import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// The moderation layers of a signed-in window, each present while the session says so, from the bottom: the
// appointment screen, the staff desk, the own reports, the notices and the administration host. The report
// sheet is a layer of its own (ReportLayer), above the profile and the chat info it is opened from.
Item {
    id: root
    readonly property var session: ModerationSession
    // The appointment and administration screens belong to the administration module above this one: the
    // window hands them in, and they take their state from the session themselves.
    property Component appointScreen: null
    property Component adminScreen: null

    // The window's back (Escape, the back key) on the desk: one step back, as its chevron goes.
    function staffQueueBack() { if (desk.item) desk.item.goBack(); else root.session.closeStaffQueue() }

    Loader {
        objectName: "staffAppointLayer"
        anchors.fill: parent
        active: root.session.staffDeskOpen && root.appointScreen !== null
        focus: active
        sourceComponent: root.appointScreen
    }
    // Each screen loads by its file, so a session that never opens one never compiles it; the values go in as
    // it is made.
    Loader {
        id: desk
        objectName: "staffQueueLayer"
        anchors.fill: parent
        active: root.session.staffQueueOpen
        focus: active
        Component.onCompleted: setSource("StaffQueueScreen.qml", { session: Qt.binding(() => root.session) })
    }
    Loader {
        id: myReports
        objectName: "myReportsLayer"
        anchors.fill: parent
        active: root.session.myReportsOpen
        Component.onCompleted: setSource("MyReportsScreen.qml", { reports: Qt.binding(() => root.session.myReports) })
        Connections {
            target: myReports.item
            function onCloseRequested() { root.session.closeMyReports() }
        }
    }
    Loader {
        id: myNotices
        objectName: "myNoticesLayer"
        anchors.fill: parent
        active: root.session.myNoticesOpen
        Component.onCompleted: setSource("StaffNoticesScreen.qml", {
            notices: Qt.binding(() => root.session.notices),
            appeals: Qt.binding(() => root.session.appeals)
        })
        Connections {
            target: myNotices.item
            function onCloseRequested() { root.session.closeMyNotices() }
        }
    }
    Loader {
        objectName: "staffAdminLayer"
        anchors.fill: parent
        active: root.session.staffAdminAddress !== "" && root.adminScreen !== null
        sourceComponent: root.adminScreen
    }
}
