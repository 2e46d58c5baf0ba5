#pragma once

#include "features/calls/ScreenShare.h"
#include "features/calls/ShareSourcePickerModel.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace calls {

class CallSession;

// The call window's screen sharing: opens and closes the source picker over the window's own call, and
// refuses with a short notice while the call is not connected.
class CallSharing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call window")
    Q_PROPERTY(bool sharePickerOpen READ sharePickerOpen NOTIFY sharePickerOpenChanged)
    Q_PROPERTY(QObject *picker READ picker NOTIFY sharePickerOpenChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    static constexpr int kNoticeMs = 2500;

    CallSharing(CallSession &session, rtc::DesktopCapturer &capturer, util::Clock &clock, QObject *parent = nullptr);
    ~CallSharing() override;

    bool sharePickerOpen() const { return m_picker != nullptr; }
    QObject *picker() const;
    ShareSourcePickerModel *pickerModel() const { return m_picker; }
    QString notice() const { return m_notice; }
    ScreenShare &share() { return m_share; }

    Q_INVOKABLE void openSharePicker();
    Q_INVOKABLE void closeSharePicker();

signals:
    void sharePickerOpenChanged();
    void noticeChanged();

private:
    void showNotice(const QString &text);

    QPointer<CallSession> m_session;
    util::Clock &m_clock;
    ScreenShare m_share;
    QPointer<ShareSourcePickerModel> m_picker;
    QString m_notice;
    util::TimerHandle m_noticeTimer;
};

} // namespace calls
