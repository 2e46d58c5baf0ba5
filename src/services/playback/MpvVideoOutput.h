#pragma once

#include "services/playback/MpvCore.h"

#include <QObject>

#include <memory>

namespace services {

// The video side of a media player: a video item draws its frames through the libmpv render API. Holds the
// core so that the item's render context can be freed before the core ends.
class MpvVideoOutput : public QObject
{
    Q_OBJECT

public:
    explicit MpvVideoOutput(std::shared_ptr<MpvCore> core, QObject *parent = nullptr);

    std::shared_ptr<MpvCore> core() const { return m_core; }

    // Whether a video item renders this output now.
    bool attached() const { return m_attached; }
    // Called by the item (on this object's thread). mpv sets its video up when a file opens, so an item should be
    // attached by then; a video whose item went away (a bubble handing over to the floating window) gets its
    // picture back when the next item attaches.
    void setAttached(bool attached);

signals:
    void attachedChanged();

private:
    std::shared_ptr<MpvCore> m_core;
    bool m_attached = false;
};

} // namespace services
