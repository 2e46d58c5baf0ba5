#include "services/playback/MpvVideoOutput.h"

namespace services {

MpvVideoOutput::MpvVideoOutput(std::shared_ptr<MpvCore> core, QObject *parent)
    : QObject(parent)
    , m_core(std::move(core))
{ }

void MpvVideoOutput::setAttached(bool attached)
{
    if (attached == m_attached)
        return;
    m_attached = attached;
    emit attachedChanged();
}

} // namespace services
