import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The four call switches (read by the next call) and the microphone echo test.
Column {
    id: root
    width: parent ? parent.width : 0
    CallPrefs {
        id: prefs
        app: AppEnv.appState
    }
    EchoTest {
        id: echo
        objectName: "echoTest"
    }
    SettingsSectionTitle {
        visible: prefs.loaded
        title: ViewEnv.tr("Звонки", ViewEnv.localeRev)
    }
    Column {
        visible: prefs.loaded
        width: parent.width
        SettingsCaption { text: "Обработка микрофона (применяется со следующего звонка)" }
        SettingsToggleRow {
            objectName: "callNoise"
            label: ViewEnv.tr("Шумоподавление", ViewEnv.localeRev)
            value: prefs.noise
            onChanged: on => prefs.set("call_noise", on)
        }
        SettingsToggleRow {
            label: ViewEnv.tr("Эхоподавление", ViewEnv.localeRev)
            value: prefs.echo
            onChanged: on => prefs.set("call_echo", on)
        }
        SettingsToggleRow {
            label: ViewEnv.tr("Автоусиление громкости", ViewEnv.localeRev)
            value: prefs.gain
            onChanged: on => prefs.set("call_agc", on)
        }
        SettingsCaption { text: "Режим рации: говорите, удерживая Пробел в окне звонка" }
        SettingsToggleRow {
            objectName: "callPtt"
            label: ViewEnv.tr("Режим рации", ViewEnv.localeRev)
            value: prefs.pushToTalk
            onChanged: on => prefs.set("call_ptt", on)
        }
        SettingsCaption { text: "Проверка микрофона: запишите 5 секунд и послушайте себя" }
        SettingsValueRow {
            objectName: "echoRow"
            label: ViewEnv.tr("Эхо-тест", ViewEnv.localeRev)
            value: ViewEnv.tr(echo.state === "recording" ? "Запись…"
                              : echo.state === "playing" ? "Воспроизведение…" : "Начать", ViewEnv.localeRev)
            onTapped: echo.start()
        }
    }
}
