#pragma once

#include "features/calls/CallChrome.h"
#include "util/Clock.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace storage {
class PrefsStore;
}
namespace rtc {
class Participant;
}

namespace calls {

class CallPalette;
class CallScreenMenus;
class CallTileModel;
class LiveKitRoom;

// The state of the call screen over one room: the layout and the focused tile, the call time and the
// snapshots for the host, the keyboard (push-to-talk included), the auto-hiding controls, the remembered
// per-participant volumes and the one-to-one call's end when the other side leaves. Every media action goes
// to the room, every action that leaves the call to the chrome.
class CallScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call window")
    Q_PROPERTY(QObject *room READ roomObject CONSTANT)
    Q_PROPERTY(QObject *gridTiles READ gridTiles CONSTANT)
    Q_PROPERTY(QObject *stripTiles READ stripTiles CONSTANT)
    Q_PROPERTY(QObject *spotTiles READ spotTiles CONSTANT)
    Q_PROPERTY(QObject *menus READ menusObject CONSTANT)
    Q_PROPERTY(QString chatName READ chatName CONSTANT)
    Q_PROPERTY(QString chatInitials READ chatInitials CONSTANT)
    Q_PROPERTY(QString chatGradient READ chatGradient CONSTANT)
    Q_PROPERTY(QString chatAvatarUrl READ chatAvatarUrl CONSTANT)
    Q_PROPERTY(bool group READ group CONSTANT)

    Q_PROPERTY(int phase READ phase NOTIFY callChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY callChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY callChanged)
    Q_PROPERTY(bool calling READ calling NOTIFY callChanged)
    Q_PROPERTY(QString error READ error NOTIFY callChanged)
    Q_PROPERTY(QString mediaError READ mediaError NOTIFY callChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY callChanged)
    Q_PROPERTY(bool deafened READ deafened NOTIFY callChanged)
    Q_PROPERTY(bool micOn READ micOn NOTIFY callChanged)
    Q_PROPERTY(bool camOn READ camOn NOTIFY callChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY callChanged)
    Q_PROPERTY(int participantCount READ participantCount NOTIFY callChanged)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY callChanged)
    Q_PROPERTY(QColor qualityColor READ qualityColor NOTIFY callChanged)

    Q_PROPERTY(Layout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(Layout nextLayout READ nextLayout NOTIFY layoutChanged)
    Q_PROPERTY(QString focusKey READ focusKey NOTIFY layoutChanged)
    Q_PROPERTY(QString spotKey READ spotKey NOTIFY layoutChanged)
    Q_PROPERTY(bool showFocus READ showFocus NOTIFY layoutChanged)

    Q_PROPERTY(qint64 elapsedSec READ elapsedSec NOTIFY elapsedChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY elapsedChanged)
    Q_PROPERTY(bool chromeVisible READ chromeVisible NOTIFY chromeVisibleChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged)
    Q_PROPERTY(bool devicesOpen READ devicesOpen WRITE setDevicesOpen NOTIFY devicesOpenChanged)
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY pushToTalkChanged)
    Q_PROPERTY(bool mirrorSelf READ mirrorSelf WRITE setMirrorSelf NOTIFY mirrorSelfChanged)
    Q_PROPERTY(bool hideSelf READ hideSelf WRITE setHideSelf NOTIFY hideSelfChanged)
public:
    enum class Layout { Grid, Focus, Auto };
    Q_ENUM(Layout)
    enum Phase { Connecting, Connected, Disconnected, Failed, NotConfigured };
    Q_ENUM(Phase)

    static constexpr int kTickMs = 1000;
    static constexpr int kHideAfterMs = 3000;
    static constexpr int kAutoFocusMs = 1500;
    // After a dropped connection the other side rejoins on its own: this long alone does not yet mean they left.
    static constexpr int kRejoinGraceMs = 20000;

    // `prefs` holds "call_ptt" and the "call_vol_" volumes (none: nothing is read or stored).
    CallScreenModel(LiveKitRoom &room, CallChrome chrome, util::Clock &clock, storage::PrefsStore *prefs,
        CallPalette *palette = nullptr, QObject *parent = nullptr);
    ~CallScreenModel() override;

    QObject *roomObject() const;
    QObject *gridTiles() const;
    QObject *stripTiles() const;
    QObject *spotTiles() const;
    CallTileModel &grid() const { return *m_grid; }
    CallTileModel &strip() const { return *m_strip; }
    CallTileModel &spot() const { return *m_spot; }
    CallScreenMenus &menus() const { return *m_menus; }
    QObject *menusObject() const;
    const CallChrome &chrome() const { return m_chrome; }
    // The admin entries of a group call's menus follow the user's right as the main window learns it.
    void setAdmin(bool admin);
    QString chatName() const { return m_chrome.chatName; }
    QString chatInitials() const { return m_chrome.initials; }
    QString chatGradient() const { return m_chrome.avatar; }
    QString chatAvatarUrl() const { return m_chrome.avatarUrl; }
    bool group() const { return m_chrome.group; }

    int phase() const;
    bool failed() const { return phase() == Failed || phase() == NotConfigured; }
    bool connected() const { return phase() == Connected; }
    bool calling() const;
    QString error() const;
    QString mediaError() const;
    bool reconnecting() const;
    bool deafened() const;
    bool micOn() const;
    bool camOn() const;
    bool sharing() const;
    int participantCount() const;
    QString qualityText() const;
    QColor qualityColor() const;
    // The look of a connection quality: the text key and the colour (none: the call accent).
    struct QualityLook
    {
        QString text;
        std::optional<QColor> color;
    };
    static QualityLook qualityLook(int quality);

    Layout layout() const { return m_layout; }
    Layout nextLayout() const;
    QString focusKey() const { return m_focusKey; }
    QString spotKey() const { return m_spotKey; }
    bool showFocus() const { return m_layout != Layout::Grid && !m_focusKey.isEmpty() && !m_spotKey.isEmpty(); }
    qint64 elapsedSec() const { return m_elapsedSec; }
    QString durationText() const;
    bool chromeVisible() const { return m_chromeVisible; }
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool open);
    bool devicesOpen() const { return m_devicesOpen; }
    void setDevicesOpen(bool open);
    bool pushToTalk() const { return m_pushToTalk; }
    bool pttHeld() const { return m_pttHeld; }
    bool mirrorSelf() const { return m_mirrorSelf; }
    void setMirrorSelf(bool on);
    bool hideSelf() const { return m_hideSelf; }
    void setHideSelf(bool on);

    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void toggleDeafened();
    // Stops the own share, or asks for the source picker (`sharePickerRequested`) when none runs.
    Q_INVOKABLE void toggleShare();
    Q_INVOKABLE void flipCamera();
    void stopShare();
    // Stops the own share and, once it stopped and the screen is still there, asks for the source picker.
    void changeShareSource();
    Q_INVOKABLE void cycleLayout();
    // Focuses the tile (from any layout), or goes back to the grid when it is already focused.
    Q_INVOKABLE void toggleFocus(const QString &key);
    // A strip thumbnail's tap: only the focused tile changes.
    Q_INVOKABLE void selectFocus(const QString &key);
    // Any pointer movement or press over the screen.
    Q_INVOKABLE void poke();
    // The pointer seen at this place; only a real move pokes (the scene repeats hover events while it
    // animates, and a still pointer must let the controls hide).
    Q_INVOKABLE void pointerAt(double x, double y);
    // A key event that reached the screen; true when handled.
    Q_INVOKABLE bool keyEvent(int key, int modifiers, bool down, bool autoRepeat);
    Q_INVOKABLE void hangUp();
    Q_INVOKABLE void invite();
    Q_INVOKABLE void clearMediaError();
    // A control bar button by its key ("mic", "camera", "flip", "share", "deafen", "layout", "people", "invite",
    // "devices", "more", "hangup").
    Q_INVOKABLE void runControl(const QString &key);
    Q_INVOKABLE void persistVolume(const QString &identity, double volume);

    bool shouldAutoHide() const;
    CallSnapshot snapshot() const;
    void pushState();

signals:
    void callChanged();
    void layoutChanged();
    void elapsedChanged();
    void chromeVisibleChanged();
    void panelOpenChanged();
    void devicesOpenChanged();
    void pushToTalkChanged();
    void mirrorSelfChanged();
    void hideSelfChanged();
    // The own share should start: the host shows its source picker.
    void sharePickerRequested();

private:
    void onRoom();
    void tick();
    void armTick();
    void setLayout(Layout layout, const QString &focusKey);
    void refreshSpot();
    void setChromeVisible(bool visible);
    void restoreVolume(rtc::Participant *participant);
    QString defaultFocusKey() const;
    bool hasSpec(const QString &key) const;
    rtc::Participant *local() const;
    int remoteCount() const;

    QPointer<LiveKitRoom> m_room;
    CallChrome m_chrome;
    util::Clock &m_clock;
    storage::PrefsStore *m_prefs;
    QPointer<CallPalette> m_palette;
    CallTileModel *m_grid;
    CallTileModel *m_strip;
    CallTileModel *m_spot;
    CallScreenMenus *m_menus;

    Layout m_layout = Layout::Grid;
    QString m_focusKey;
    QString m_spotKey;
    bool m_mirrorSelf = true;
    bool m_hideSelf = false;
    QSet<QString> m_knownScreens;
    int m_remoteCount = 0;
    bool m_droppedOnce = false;
    util::TimerHandle m_autoFocusTimer;
    util::TimerHandle m_aloneTimer;
    qint64 m_elapsedSec = 0;
    std::optional<qint64> m_connectedAtMs;
    util::TimerHandle m_ticker;
    bool m_chromeVisible = true;
    util::TimerHandle m_hideTimer;
    std::optional<QPointF> m_pointer;
    bool m_devicesOpen = false;
    bool m_panelOpen = false;
    bool m_pushToTalk = false;
    bool m_pttHeld = false;
};

} // namespace calls
