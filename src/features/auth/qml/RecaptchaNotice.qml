import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The captcha provider's notice under the card's steps; its two links open the provider's pages in the
// browser (through the external-address filter).
Text {
    id: root
    topPadding: 10
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    textFormat: Text.RichText
    color: "#66F4F1FF"
    font: Style.ts(11, 400)
    lineHeight: 1.35
    text: ViewEnv.localeRev >= 0
          ? ViewEnv.tr("Защищено reCAPTCHA: применяются", ViewEnv.localeRev)
            + " <a href=\"https://policies.google.com/privacy\" style=\"color:#B9A6FF;text-decoration:none;font-weight:600\">"
            + ViewEnv.tr("Политика конфиденциальности", ViewEnv.localeRev) + "</a> "
            + ViewEnv.tr("и", ViewEnv.localeRev)
            + " <a href=\"https://policies.google.com/terms\" style=\"color:#B9A6FF;text-decoration:none;font-weight:600\">"
            + ViewEnv.tr("Условия использования Google", ViewEnv.localeRev) + "</a>"
          : ""
    onLinkActivated: (link) => SignInSession.openExternal(link)
    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
