import QtQuick
import Zelmor.Features.Settings

// The account section in the settings shell.
AccountSection {}
