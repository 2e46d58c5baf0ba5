#pragma once

#include "features/calls/CallMenu.h"
#include "features/calls/CallModerator.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

namespace rtc {
class Participant;
}

namespace calls {

class CallScreenModel;
class LiveKitRoom;

// The menus of the call screen: the compact bar's more menu, the four tile menus (a remote camera, the own
// camera, a remote screen share, the own share), the two-step removal and the administrator's mute and kick.
// Every menu is built anew on each redraw from the screen and the room, and finds its participant by identity,
// so a participant who left makes its entries do nothing.
class CallScreenMenus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call screen")
    Q_PROPERTY(QObject *overlay READ overlayObject CONSTANT)
public:
    CallScreenMenus(CallScreenModel &screen, LiveKitRoom &room, QObject *parent = nullptr);

    CallMenuOverlay &overlay() { return m_overlay; }
    QObject *overlayObject() { return &m_overlay; }

    // Centred above the control bar.
    Q_INVOKABLE void openMoreMenu();
    // `key` is a tile's key ("cam:" or "screen:" and the identity), `position` in the overlay's coordinates.
    Q_INVOKABLE void openTileMenu(const QString &key, QPointF position);
    void confirmKick(const QString &identity);
    QCoro::Task<void> adminKick(QString identity);
    QCoro::Task<void> adminMute(QString identity);

    QList<CallMenuEntry> moreMenu();
    QList<CallMenuEntry> participantMenu(const QString &identity);
    QList<CallMenuEntry> selfMenu();
    QList<CallMenuEntry> streamMenu(const QString &identity);
    QList<CallMenuEntry> ownStreamMenu();
    QList<CallMenuEntry> kickConfirmation(const QString &identity);

private:
    rtc::Participant *participant(const QString &identity) const;
    bool focused(const QString &key) const;
    CallMenuItem focusItem(const QString &key);
    QCoro::Task<void> moderate(CallAdminAction action, QString identity);

    CallScreenModel &m_screen;
    QPointer<LiveKitRoom> m_room;
    CallMenuOverlay m_overlay;
};

} // namespace calls
