import QtQuick
import Zelmor.Features.Moderation

// The report sheet over the window while a report draft is open, above the profile and the chat info that open
// it. It takes the keyboard while shown: Escape closes the sheet, not the profile under it.
Loader {
    id: report
    readonly property var session: ModerationSession
    objectName: "reportLayer"
    active: report.session.reportSheet.open
    focus: active
    Keys.onEscapePressed: report.session.closeReport()
    Component.onCompleted: setSource("ReportSheet.qml", { sheet: Qt.binding(() => report.session.reportSheet) })
    Connections {
        target: report.item
        function onCloseRequested() { report.session.closeReport() }
    }
}
