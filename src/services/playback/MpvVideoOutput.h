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
    explicit MpvVideoOutput(std::shared_ptr<MpvCore> core, QObject *parent = nullptr)
        : QObject(parent)
        , m_core(std::move(core))
    { }

    std::shared_ptr<MpvCore> core() const { return m_core; }

private:
    std::shared_ptr<MpvCore> m_core;
};

} // namespace services
