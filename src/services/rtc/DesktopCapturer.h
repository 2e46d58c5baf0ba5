#pragma once

#include "services/result/Result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <qcorotask.h>

#include <memory>

// What the user can share of their desktop: whole screens and single windows, with small thumbnails.
namespace rtc {

enum class CaptureKind { Screen, Window };

struct CaptureSource
{
    QString id; // handed to `LocalParticipant::publishScreen`
    QString name;
    CaptureKind kind = CaptureKind::Screen;
    QByteArray thumbnail; // PNG; empty until it has been taken
    int index = 0; // the screen's number on the display
};

// Lists capture sources; thumbnails come later through `thumbnailChanged`, so a listing never waits for
// pixels. Lives on the loop that created it.
class DesktopCapturer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<services::Result<QList<CaptureSource>>> listSources(CaptureKind kind, QSize thumbnail) = 0;
    // Takes the thumbnails of listed sources again, each announced through `thumbnailChanged`; a capturer whose
    // sources have no thumbnails of their own does nothing.
    virtual void refreshThumbnails(const QList<CaptureSource> &sources, QSize thumbnail)
    {
        Q_UNUSED(sources);
        Q_UNUSED(thumbnail);
    }

signals:
    void thumbnailChanged(rtc::CaptureSource source);
};

// X11 through xcb on the named display (empty: $DISPLAY).
std::unique_ptr<DesktopCapturer> createX11Capturer(const QString &display = {});
// Whether the window still exists on the named display (empty: $DISPLAY): a window gone before the share
// starts is refused with the reason; one that goes while it is read is watched (`X11WindowWatch`).
bool x11WindowExists(const QString &display, quint64 window);
// The XDG desktop portal's screen cast (Wayland): the portal's own dialog chooses, the list holds its choice.
std::unique_ptr<DesktopCapturer> createPortalCapturer();
// The one of this session: the portal under Wayland, X11 otherwise; created on first use.
DesktopCapturer &desktopCapturer();

} // namespace rtc
