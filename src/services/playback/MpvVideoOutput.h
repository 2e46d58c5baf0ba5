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
    // Called by the item (on this object's thread). mpv sets its video up when a file opens: an item must be
    // attached by then, and freeing the item's render context while a video plays ends that video's picture.
    void setAttached(bool attached);

signals:
    void attachedChanged();

private:
    std::shared_ptr<MpvCore> m_core;
    bool m_attached = false;
};

} // namespace services
