#pragma once

#include "services/rtc/DesktopCapturer.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

// The pieces of the XDG desktop portal's screen cast that do not need a bus: request paths, the options
// sent and the answers read.
namespace rtc::portal {

enum class Answer { Granted, Cancelled, Failed };

struct Stream
{
    quint32 node = 0; // the PipeWire node to capture
    int sourceType = 0; // 1 monitor, 2 window
    QSize size;
};

// Where the portal will announce the answer of a request made with `token` by bus name `sender`.
QString requestPath(const QString &sender, const QString &token);
// A Response signal's code.
Answer answerOf(uint code);
// SelectSources' options: one source of the kind, the cursor drawn into the picture where offered.
QVariantMap selectSourcesOptions(CaptureKind kind, const QString &token, uint cursorModes);
// The capture id of a stream on an opened PipeWire remote, and back; none for other ids.
QString captureId(int fd, quint32 node);
struct Target
{
    int fd = -1;
    quint32 node = 0;
};
std::optional<Target> parseCaptureId(const QString &id);

} // namespace rtc::portal
