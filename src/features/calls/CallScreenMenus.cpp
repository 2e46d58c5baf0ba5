/*
 * Builds the call screen's menus as lists of entries and hands them to one overlay. A menu is
 * passed as a builder, not as a finished list, so the overlay can ask for fresh entries whenever
 * the room changes. Entries act through the screen model for the call as a whole and through the
 * room for a single participant, whom they look up again by identity at the tap. Removal takes a
 * second menu, and the administrator's actions end in one coroutine that calls the host's
 * moderator and logs a failure.
 */
#include "features/calls/CallScreenMenus.h"

#include "features/calls/CallScreenModel.h"
#include "features/calls/CallTileSpec.h"
#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"

#include <QDebug>

namespace calls {

namespace {

// These prefixes must match the ones CallScreenModel puts before an identity, because keys built
// here are compared with the focus key kept there.
const QString kCamPrefix = QStringLiteral("cam:");
const QString kScreenPrefix = QStringLiteral("screen:");

namespace icon {
const QString speaker = QStringLiteral("M4 9h4l5-4v14l-5-4H4Z");
// The strings are SVG path data, so a further subpath can simply be appended: the slash runs from
// 3,3 to 21,21 over the base icon. The globals are initialised in the order they are written, so a
// base icon has to stand above the variants made from it.
const QString speakerOff = speaker + QStringLiteral("M3 3l18 18");
const QString speakerWaves = speaker + QStringLiteral("M16 9a4 4 0 0 1 0 6M19 6a8 8 0 0 1 0 12");
const QString eyeOff
    = QStringLiteral("M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12ZM12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6M3 3l18 18");
const QString camera = QStringLiteral("M3 7h12v10H3ZM15 10l6-3v10l-6-3");
const QString cameraOff = camera + QStringLiteral("M3 3l18 18");
const QString mic = QStringLiteral("M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3");
const QString micOff = mic + QStringLiteral("M3 3l18 18");
const QString monitor = QStringLiteral("M3 4h18v12H3ZM8 20h8M12 16v4");
const QString shareUp = QStringLiteral("M3 4h18v12H3ZM8 20h8M12 16v4M12 13V7M9 10l3-3 3 3");
const QString personCross
    = QStringLiteral("M10 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM3 21a7 7 0 0 1 12-4.9M17 14l5 5M22 14l-5 5");
const QString person = QStringLiteral("M12 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM4 21a8 8 0 0 1 16 0");
const QString message = QStringLiteral("M4 5h16v11H9l-5 4Z");
const QString focus = QStringLiteral("M12 2v4M12 18v4M2 12h4M18 12h4M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8Z");
const QString squares = QStringLiteral("M4 4h7v7H4ZM13 4h7v7h-7ZM4 13h7v7H4ZM13 13h7v7h-7Z");
const QString people
    = QStringLiteral("M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM2 21a7 7 0 0 1 14 0M16 3a4 4 0 0 1 0 8M22 21a7 7 0 0 0-5-6.7");
const QString invite = QStringLiteral("M10 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM3 21a7 7 0 0 1 12-4.9M19 14v6M16 17h6");
const QString gear = QStringLiteral("M4 6h16M4 12h16M4 18h16M8 4v4M16 10v4M10 16v4");
const QString flip = QStringLiteral("M4 12a8 8 0 0 1 14-5.3M20 4v4h-4M20 12a8 8 0 0 1-14 5.3M4 20v-4h4");
const QString speakerOut = speakerWaves;
const QString mirror = QStringLiteral("M12 3v18M8 7 3 12l5 5M16 7l5 5-5 5");
const QString blur = QStringLiteral("M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM8 12h.01M12 12h.01M16 12h.01");
const QString hideSelf = QStringLiteral("M12 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM4 21a8 8 0 0 1 16 0M3 3l18 18");
const QString stop = QStringLiteral("M6 6h12v12H6Z");
const QString cross = QStringLiteral("M18 6 6 18M6 6l12 12");
} // namespace icon

// The Russian source text itself is the lookup argument for the translation, so rewording a label
// here also changes what is looked up.
QString text(const char *source)
{
    return l10n::tr(QString::fromUtf8(source));
}

} // namespace

// The room is held by a guarded pointer that turns null once the room is destroyed, which is why
// the builders below keep testing it.
CallScreenMenus::CallScreenMenus(CallScreenModel &screen, LiveKitRoom &room, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_room(&room)
{
    // Media toggles land after the room answers: an open menu follows them.
    connect(&room, &LiveKitRoom::changed, &m_overlay, &CallMenuOverlay::refresh);
}

// Searches the room's current list and gives null when the room is gone or nobody has this
// identity. A result that isn't null therefore also proves that m_room is alive, and handlers
// below use m_room on that ground.
rtc::Participant *CallScreenMenus::participant(const QString &identity) const
{
    if (!m_room)
        return nullptr;
    const QList<rtc::Participant *> people = m_room->participants();
    for (rtc::Participant *p : people) {
        if (p->identity() == identity)
            return p;
    }
    return nullptr;
}

// A matching key isn't enough: cycling back to the grid keeps the focus key, so in the grid layout
// a remembered tile must not be reported as focused.
bool CallScreenMenus::focused(const QString &key) const
{
    return m_screen.focusKey() == key && m_screen.layout() != CallScreenModel::Layout::Grid;
}

CallMenuItem CallScreenMenus::focusItem(const QString &key)
{
    CallMenuItem item;
    item.icon = icon::focus;
    item.label = focused(key) ? text("Убрать из фокуса") : text("В фокус");
    item.hint = QStringLiteral("2× ") + text("клик");
    item.onTap = [this, key] { m_screen.toggleFocus(key); };
    return item;
}

void CallScreenMenus::openMoreMenu()
{
    // Half the menu's width is taken off the middle of the view to centre the menu. In a view of
    // 1000 by 800 the anchor is at 500 minus half the menu width, and 704 down.
    const QPointF anchor(m_overlay.viewWidth() / 2 - kCallMenuWidth / 2, m_overlay.viewHeight() - 96);
    m_overlay.show(anchor, [this] { return moreMenu(); });
}

// The key's prefix and whether the participant is local choose one of four builders. For
// "screen:u42" the seven characters of the prefix are cut off and "u42" is looked up; if that is
// someone else, the stream menu opens. An unknown prefix or a participant who has left opens
// nothing.
void CallScreenMenus::openTileMenu(const QString &key, QPointF position)
{
    const bool screen = key.startsWith(kScreenPrefix);
    if (!screen && !key.startsWith(kCamPrefix))
        return;
    const QString identity = key.mid(screen ? kScreenPrefix.size() : kCamPrefix.size());
    rtc::Participant *p = participant(identity);
    if (!p)
        return;
    CallMenuBuilder builder;
    // Only the kind of menu is fixed here. The builders capture the identity and not the
    // participant pointer, which could dangle by the time of a later rebuild.
    if (screen && p->isLocal())
        builder = [this] { return ownStreamMenu(); };
    else if (screen)
        builder = [this, identity] { return streamMenu(identity); };
    else if (p->isLocal())
        builder = [this] { return selfMenu(); };
    else
        builder = [this, identity] { return participantMenu(identity); };
    m_overlay.show(position, std::move(builder));
}

QList<CallMenuEntry> CallScreenMenus::moreMenu()
{
    QList<CallMenuEntry> out;
    const bool sharing = m_screen.sharing();
    // The braces fill the entry's fields by position, so a field inserted into CallMenuItem would
    // shift the flags in the lists below.
    out << CallMenuItem{icon::shareUp, sharing ? text("Стоп демонстрации") : text("Демонстрация экрана"),
        [this] { m_screen.toggleShare(); }, false, false, sharing};
    if (m_screen.camOn())
        out << CallMenuItem{icon::flip, text("Сменить камеру"), [this] { m_screen.flipCamera(); }};
    static const char *const layoutLabels[] = {"Режим сетки", "Режим фокуса", "Авто-фокус на говорящем"};
    // Both tables are indexed by the numeric value of the next layout, so they must keep the order
    // of the Layout enum and grow with it. The entry names the layout a tap leads to, not the
    // present one: in the grid it offers focus.
    const QString *layoutIcons[] = {&icon::squares, &icon::focus, &icon::people};
    const int next = int(m_screen.nextLayout());
    out << CallMenuItem{*layoutIcons[next], text(layoutLabels[next]), [this] { m_screen.cycleLayout(); }};
    if (m_screen.chrome().group) {
        out << CallMenuItem{icon::people, text("Участники"), [this] { m_screen.setPanelOpen(!m_screen.panelOpen()); },
            false, false, m_screen.panelOpen()};
    }
    out << CallMenuItem{icon::invite, text("Пригласить"), [this] { m_screen.invite(); }};
    out << CallMenuItem{icon::gear, text("Устройства"), [this] { m_screen.setDevicesOpen(true); }};
    return out;
}

// If the participant has left, the menu can still be rebuilt: the identity stands in for the name
// and the room's per-identity settings are read without the participant.
QList<CallMenuEntry> CallScreenMenus::participantMenu(const QString &identity)
{
    rtc::Participant *p = participant(identity);
    const QString name = m_room && p ? tileName(*m_room, p) : identity;
    const CallChrome &chrome = m_screen.chrome();
    // Shared by the header and the profile entry. The callback is read from the chrome at the tap,
    // and a host that set none makes both do nothing.
    const auto openProfile = [this, identity] {
        if (m_screen.chrome().onOpenProfile)
            m_screen.chrome().onOpenProfile(identity);
    };
    // Each action finds the participant again: it may have left while the menu was up.
    const auto withParticipant = [this, identity](auto act) {
        // Turns an action that takes a participant into a tap handler without arguments. The
        // action is copied into the handler, because the handler outlives this method.
        return [this, identity, act] {
            if (rtc::Participant *now = participant(identity))
                act(now);
        };
    };
    const bool muted = m_room && m_room->isParticipantMuted(identity);
    const bool hidden = m_room && m_room->hiddenVideos().contains(identity);

    QList<CallMenuEntry> out;
    out << CallMenuHeader{name, openProfile};
    out << CallMenuSeparator{};
    out << CallMenuItem{icon::person, text("Открыть профиль"), openProfile};
    out << CallMenuItem{icon::message, text("Написать сообщение"), [this, identity] {
                            if (m_screen.chrome().onOpenChat)
                                m_screen.chrome().onOpenChat(identity);
                        }};
    out << CallMenuSeparator{};
    out << CallMenuSlider{text("Громкость"), m_room ? m_room->volumeOf(identity) : 1.0, [this, identity](double v) {
                              // The lookup succeeds only with a living room, so m_room needs no
                              // test of its own here.
                              if (rtc::Participant *now = participant(identity)) {
                                  auto running = m_room->setParticipantVolume(now, v);
                                  Q_UNUSED(running);
                              }
                              // The volume is stored even if the participant has just left, so
                              // that CallScreenModel::restoreVolume can apply it when they join
                              // again.
                              m_screen.persistVolume(identity, v);
                          }};
    out << CallMenuItem{muted ? icon::speakerWaves : icon::speakerOff,
        muted ? text("Вернуть звук") : text("Заглушить для себя"), withParticipant([this](rtc::Participant *now) {
            auto running = m_room->toggleParticipantMuted(now);
            Q_UNUSED(running);
        }),
        false, false, false, {}, true};
    out << CallMenuItem{hidden ? icon::camera : icon::eyeOff, hidden ? text("Показать видео") : text("Скрыть её видео"),
        withParticipant([this, hidden](rtc::Participant *now) {
            // The state read when the menu was built decides the direction, so the tap does what
            // its label said even if the video was shown or hidden by other means meanwhile. The
            // mute entry above differs: it flips whatever state the room has at the tap.
            auto running = m_room->setVideoHidden(now, !hidden);
            Q_UNUSED(running);
        }),
        false, false, false, {}, true};
    out << CallMenuSeparator{};
    out << focusItem(kCamPrefix + identity);
    // Both conditions are needed: a one-to-one call shows no admin entries.
    // CallScreenModel::setAdmin refreshes an open menu, so this section comes and goes with the
    // right.
    if (chrome.admin && chrome.group) {
        out << CallMenuSection{text("Админ")};
        out << CallMenuItem{icon::micOff, text("Выключить микрофон"), [this, identity] {
                                // A QCoro task starts running when it is called and goes on after
                                // its handle is dropped, so nothing waits here. The result is
                                // named only to quiet the unused-value warning.
                                auto running = adminMute(identity);
                                Q_UNUSED(running);
                            }};
        // Opens the confirmation instead of removing at once.
        out << CallMenuItem{
            icon::personCross, text("Удалить из звонка"), [this, identity] { confirmKick(identity); }, true};
    }
    return out;
}

// The first three entries all open the same device panel. The microphone and camera toggles take
// their label and icon from the state at build time, and the refresh on a room change swaps them
// once the room has really switched.
QList<CallMenuEntry> CallScreenMenus::selfMenu()
{
    const auto devices = [this] { m_screen.setDevicesOpen(true); };
    const bool mic = m_screen.micOn();
    const bool cam = m_screen.camOn();
    QList<CallMenuEntry> out;
    out << CallMenuItem{icon::mic, text("Микрофон"), devices};
    out << CallMenuItem{icon::camera, text("Камера"), devices};
    out << CallMenuItem{icon::speakerOut, text("Вывод звука"), devices};
    out << CallMenuSeparator{};
    out << CallMenuItem{mic ? icon::micOff : icon::mic, mic ? text("Выключить микрофон") : text("Включить микрофон"),
        [this] { m_screen.toggleMic(); }, false, false, false, {}, true};
    out << CallMenuItem{cam ? icon::cameraOff : icon::camera, cam ? text("Выключить камеру") : text("Включить камеру"),
        [this] { m_screen.toggleCamera(); }, false, false, false, {}, true};
    out << CallMenuSeparator{};
    // The tap reads the setting again rather than using the value the menu was built with, so each
    // tap flips the current state.
    out << CallMenuItem{icon::mirror, text("Зеркалить моё видео"),
        [this] { m_screen.setMirrorSelf(!m_screen.mirrorSelf()); }, false, false, m_screen.mirrorSelf(), {}, true};
    out << CallMenuItem{icon::blur, text("Размытие фона"), {}, false, true, false, text("недоступно")};
    out << CallMenuItem{icon::hideSelf, text("Скрыть себя из сетки"),
        [this] { m_screen.setHideSelf(!m_screen.hideSelf()); }, false, false, m_screen.hideSelf(), {}, true};
    out << CallMenuSeparator{};
    out << CallMenuItem{icon::gear, text("Настройки звонка") + QStringLiteral("…"), [this] {
                            if (m_screen.chrome().onOpenSettings)
                                m_screen.chrome().onOpenSettings();
                        }};
    return out;
}

QList<CallMenuEntry> CallScreenMenus::streamMenu(const QString &identity)
{
    // An identity without a chosen quality counts as "auto". The radios below compare against
    // exactly "auto", "720" and "1080", so any other value would leave none of them marked.
    const QString quality
        = m_room ? m_room->streamQualities().value(identity, QStringLiteral("auto")) : QStringLiteral("auto");
    const bool hidden = m_room && m_room->hiddenScreens().contains(identity);
    // Makes one tap handler per quality. The inner lambda copies q, as the reference parameter is
    // gone long before the tap.
    const auto setQuality = [this, identity](const QString &q) {
        return [this, identity, q] {
            if (rtc::Participant *now = participant(identity)) {
                auto running = m_room->setStreamQuality(now, q);
                Q_UNUSED(running);
            }
        };
    };
    QList<CallMenuEntry> out;
    out << focusItem(kScreenPrefix + identity);
    out << CallMenuSeparator{};
    // Unlike a participant's voice volume, this level is only given to the room and isn't written
    // to the preferences here.
    out << CallMenuSlider{
        text("Звук трансляции"), m_room ? m_room->screenVolumeOf(identity) : 1.0, [this, identity](double v) {
            if (rtc::Participant *now = participant(identity)) {
                auto running = m_room->setScreenVolume(now, v);
                Q_UNUSED(running);
            }
        }};
    out << CallMenuSeparator{};
    out << CallMenuSection{text("Качество")};
    out << CallMenuRadio{text("Авто"), quality == QLatin1String("auto"), setQuality(QStringLiteral("auto"))};
    out << CallMenuRadio{QStringLiteral("720p"), quality == QLatin1String("720"), setQuality(QStringLiteral("720"))};
    out << CallMenuRadio{QStringLiteral("1080p"), quality == QLatin1String("1080"), setQuality(QStringLiteral("1080")),
        text("исходник")};
    out << CallMenuSeparator{};
    out << CallMenuItem{hidden ? icon::monitor : icon::eyeOff,
        hidden ? text("Показать трансляцию") : text("Скрыть трансляцию"),
        [this, identity, hidden] {
            if (rtc::Participant *now = participant(identity)) {
                auto running = m_room->setScreenHidden(now, !hidden);
                Q_UNUSED(running);
            }
        },
        false, false, false, {}, true};
    return out;
}

QList<CallMenuEntry> CallScreenMenus::ownStreamMenu()
{
    QList<CallMenuEntry> out;
    // Calls stopShare and not toggleShare: if the share ended while the menu was open, toggling
    // would ask for the source picker instead.
    out << CallMenuItem{icon::stop, text("Стоп демонстрации"), [this] { m_screen.stopShare(); }, true};
    out << CallMenuItem{
        icon::monitor, text("Сменить источник") + QStringLiteral("…"), [this] { m_screen.changeShareSource(); }};
    return out;
}

// Shows the second step on the same overlay. Nothing is sent to the service until the removal
// entry in that menu is tapped.
void CallScreenMenus::confirmKick(const QString &identity)
{
    const QPointF anchor(m_overlay.viewWidth() / 2 - kCallMenuWidth / 2, m_overlay.viewHeight() / 2 - 40);
    m_overlay.show(anchor, [this, identity] { return kickConfirmation(identity); });
}

QList<CallMenuEntry> CallScreenMenus::kickConfirmation(const QString &identity)
{
    rtc::Participant *p = participant(identity);
    // Falls back to the identity, so the question still says whom it is about after the
    // participant has left.
    const QString name = m_room && p ? tileName(*m_room, p) : identity;
    QList<CallMenuEntry> out;
    out << CallMenuSection{text("Удалить из звонка") + QLatin1Char('?')};
    out << CallMenuItem{icon::personCross, text("Удалить") + QLatin1Char(' ') + name,
        [this, identity] {
            auto running = adminKick(identity);
            Q_UNUSED(running);
        },
        true};
    // Cancelling has nothing to undo, because no request has been made at this point.
    out << CallMenuItem{icon::cross, text("Отмена"), [] {}};
    return out;
}

QCoro::Task<void> CallScreenMenus::adminKick(QString identity)
{
    // Not a coroutine itself: it hands on the task of moderate, so a caller that awaits it waits
    // for the service's answer.
    return moderate(CallAdminAction::Kick, std::move(identity));
}

QCoro::Task<void> CallScreenMenus::adminMute(QString identity)
{
    return moderate(CallAdminAction::Mute, std::move(identity));
}

// Shared by kick and mute. The identity is taken by value because a coroutine keeps its parameters
// in its frame, while a reference could dangle after the first suspension.
QCoro::Task<void> CallScreenMenus::moderate(CallAdminAction action, QString identity)
{
    const QString what = action == CallAdminAction::Kick ? QStringLiteral("kick") : QStringLiteral("mute");
    const CallModerator moderator = m_screen.chrome().moderate;
    // Without a moderator callback or a room there is nobody to ask, so the failure is only logged
    // and the task completes normally.
    if (!moderator || !m_room) {
        qWarning().noquote() << QStringLiteral("[Call] admin ") + what + QStringLiteral(" failed: no call service");
        co_return;
    }
    // Copies: the screen may close while the service answers.
    const services::Result<services::Done> r
        = co_await moderator(action, m_room->roomName(), identity, m_room->tokenProvider());
    // Past the await only locals are read. Using m_screen or m_room here would need a guard first.
    if (!r.ok())
        qWarning().noquote() << QStringLiteral("[Call] admin ") + what + QStringLiteral(" failed: ") + r.message;
}

} // namespace calls
