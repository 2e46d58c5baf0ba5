/*
 * Opens a source picker over the session's current call once that call is connected, and otherwise
 * raises a notice that clears itself. The picker works on the share object held here and closes
 * through a callback into this class. Opening and closing both signal the change of one picker
 * pointer.
 */
#include "features/calls/CallSharing.h"

#include "features/calls/LiveKitRoom.h"
#include "features/calls/ShareSourcePickerModel.h"
#include "l10n/L10n.h"

namespace calls {

CallSharing::CallSharing(CallSession &session, rtc::DesktopCapturer &capturer, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_clock(clock)
    , m_share(session, capturer)
{ }

CallSharing::~CallSharing()
{
    m_noticeTimer.cancel();
    // Deleted here because child objects go only after the members, and the picker was given the
    // share member.
    delete m_picker;
}

QObject *CallSharing::picker() const
{
    return m_picker;
}

void CallSharing::openSharePicker()
{
    const LiveKitRoom *call = m_session ? m_session->current() : nullptr;
    if (!call || call->phase() != LkPhase::Connected) {
        showNotice(l10n::L10n::I().tr(QStringLiteral("Дождитесь соединения")));
        return;
    }
    if (m_picker)
        return;
    m_picker = new ShareSourcePickerModel(
        m_share, m_clock, [this] { closeSharePicker(); }, this);
    emit sharePickerOpenChanged();
    m_picker->start();
}

void CallSharing::closeSharePicker()
{
    if (!m_picker)
        return;
    ShareSourcePickerModel *picker = m_picker;
    m_picker = nullptr;
    picker->retire();
    emit sharePickerOpenChanged();
    // Its own pick may be what closes it: removed once the call stack has left it.
    picker->deleteLater();
}

void CallSharing::showNotice(const QString &text)
{
    // Without the cancel, a notice shown at 0 ms would wipe one shown at 2000 ms after only 500
    // ms.
    m_noticeTimer.cancel();
    m_notice = text;
    emit noticeChanged();
    m_noticeTimer = m_clock.after(kNoticeMs, this, [this] {
        m_notice.clear();
        emit noticeChanged();
    });
}

} // namespace calls
