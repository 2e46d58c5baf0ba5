import QtQuick
import Zelmor.Features.Moderation

// The report sheet over the window while a report draft is open, above the profile and the chat info that open
// it. The sheet's bottom layer takes the keys while it is shown; Escape, coming up from it, closes the sheet,
// not the profile under it.
Loader {
    id: report
    readonly property var session: ModerationSession
    objectName: "reportLayer"
    active: report.session.reportSheet.open
    Keys.onEscapePressed: report.session.closeReport()
    Component.onCompleted: setSource("ReportSheet.qml", { sheet: Qt.binding(() => report.session.reportSheet) })
    Connections {
        target: report.item
        function onCloseRequested() { report.session.closeReport() }
    }
}
