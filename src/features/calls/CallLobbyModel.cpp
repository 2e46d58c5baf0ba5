/*
 * Runs the lobby's camera preview as a coroutine that can be overtaken by later actions. Toggling
 * the camera, joining and disposing each raise `m_generation`, and a preview that arrives under an
 * older number is handed back instead of stored. `m_preview` owns the running track and is emptied
 * before its release starts, so views see it gone at once.
 */
#include "features/calls/CallLobbyModel.h"

#include "features/calls/CallDevices.h"
#include "l10n/L10n.h"

#include <algorithm>

namespace calls {

namespace {

// Bounds that may cross (a short window makes the upper one smaller than the lower): the lower one wins.
double clampCrossing(double v, double lo, double hi)
{
    return std::max(lo, std::min(hi, v));
}

} // namespace

CallLobbyModel::CallLobbyModel(QObject *parent)
    : QObject(parent)
{ }

CallLobbyModel::~CallLobbyModel()
{
    dispose();
}

QObject *CallLobbyModel::devices() const
{
    return m_devices.data();
}

void CallLobbyModel::setDevices(QObject *devices)
{
    auto *d = qobject_cast<CallDevices *>(devices);
    if (d == m_devices)
        return;
    m_devices = d;
    emit devicesChanged();
}

PreviewCamera *CallLobbyModel::camera() const
{
    if (m_devices)
        return &m_devices->controller();
    return m_camera;
}

QString CallLobbyModel::placeholder() const
{
    if (m_preview)
        return {};
    return m_cameraOn ? l10n::tr(QStringLiteral("Камера…")) : l10n::tr(QStringLiteral("Камера выключена"));
}

QSizeF CallLobbyModel::previewSize(double w, double h)
{
    // The width leaves 48 in total beside the box and stops at 420. A 1000 × 700 window gives 420
    // × 236.25; at 1000 × 300 the upper bound is 126, so the height becomes 140.
    const double a = std::max(0.0, std::min(w - 48.0, 420.0));
    if (h >= w)
        return {a, clampCrossing(a * 16.0 / 9.0, 160.0, 0.42 * h)};
    return {a, clampCrossing(a * 9.0 / 16.0, 140.0, 0.42 * h)};
}

void CallLobbyModel::toggleMic()
{
    m_mic = !m_mic;
    emit changed();
}

void CallLobbyModel::toggleCamera()
{
    if (m_disposed)
        return;
    m_cameraOn = !m_cameraOn;
    emit changed();
    // Dropping a QCoro task does not cancel it; the coroutine runs on by itself.
    auto running = runCameraToggle(m_cameraOn, ++m_generation);
    Q_UNUSED(running);
}

QCoro::Task<void> CallLobbyModel::runCameraToggle(bool on, quint64 generation)
{
    QPointer<CallLobbyModel> self(this);
    QPointer<CallDevices> devices = m_devices;
    // Chosen once: if the devices die during a wait, `cameraNow` gives null rather than switching
    // to the other camera.
    PreviewCamera *direct = m_devices ? nullptr : m_camera;
    const auto cameraNow = [&]() -> PreviewCamera * { return devices ? &devices->controller() : direct; };
    if (std::unique_ptr<rtc::Track> old = std::move(m_preview)) {
        emit previewChanged();
        emit changed();
        if (PreviewCamera *c = cameraNow())
            co_await c->disposePreview(std::move(old));
    }
    // The lobby may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    if (!on) {
        if (!m_disposed)
            emit changed();
        co_return;
    }
    PreviewCamera *c = cameraNow();
    if (!c)
        co_return;
    std::unique_ptr<rtc::Track> track = co_await c->createPreview();
    // Camera on (1), off (2): the track started under 1 arrives while the number is 2 and is
    // disposed.
    if (!self || self->m_disposed || self->m_generation != generation) {
        if (PreviewCamera *later = cameraNow(); later && track)
            co_await later->disposePreview(std::move(track));
        co_return;
    }
    m_preview = std::move(track);
    emit previewChanged();
    emit changed();
}

void CallLobbyModel::releasePreview()
{
    std::unique_ptr<rtc::Track> old = std::move(m_preview);
    if (!old)
        return;
    if (PreviewCamera *c = camera()) {
        auto running = c->disposePreview(std::move(old));
        Q_UNUSED(running);
    }
}

void CallLobbyModel::join()
{
    // Makes a preview still starting stale before the choices are reported.
    ++m_generation;
    const bool hadPreview = m_preview != nullptr;
    releasePreview();
    if (hadPreview) {
        emit previewChanged();
        emit changed();
    }
    emit joinRequested(m_mic, m_cameraOn);
}

void CallLobbyModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    releasePreview();
}

} // namespace calls
