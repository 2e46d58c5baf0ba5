import QtQuick
import Zelmor.Widgets

// The bars over the composer: reply, edit, forward, mention and sticker suggestions.
Item {
}
