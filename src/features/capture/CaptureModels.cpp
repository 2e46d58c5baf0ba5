/*
 * Runs three camera models: a round video recorder, a one-shot photo capture and a hover preview
 * tile. Public calls start detached coroutines that await the camera and store the outcome in
 * members, which the views read after changed(). A model can be destroyed or ended while a camera
 * call is pending, so the tasks hold a QPointer to it and check that, with m_closing, m_done or
 * m_hovering, on resuming. The recorder's send() and cancel() end in teardown() and finishClose();
 * the photo capture ends in finish().
 */
#include "features/capture/CaptureModels.h"

#include "state/AppState.h"
#include "state/Detach.h"

#include <QDebug>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

namespace capture {

namespace {

QList<LensFacing> facings(const QList<CameraInfo> &cameras)
{
    QList<LensFacing> out;
    // The order is kept, so an index found by firstCamera() also fits the camera list.
    for (const auto &c : cameras)
        out.push_back(c.facing);
    return out;
}

} // namespace

CircleRecorderModel::CircleRecorderModel(QObject *parent)
    : CircleRecorderModel(createCameras(), nullptr, parent)
{ }

CircleRecorderModel::CircleRecorderModel(std::unique_ptr<CameraFacility> cameras, util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_cameras(std::move(cameras))
    , m_clock(clock ? clock : &util::Clock::system())
{
    // Each frame is passed on through frameChanged, but changed() fires only when previewLive()
    // flips. m_liveShown holds the value last seen here, so the other properties are not read
    // again for each picture.
    connect(m_cameras.get(), &CameraFacility::frameChanged, this, [this] {
        emit frameChanged();
        if (previewLive() != m_liveShown) {
            m_liveShown = !m_liveShown;
            emit changed();
        }
    });
}

bool CircleRecorderModel::previewLive() const
{
    return (m_phase == Phase::Ready || m_phase == Phase::Recording) && !m_switching && m_cameras->isOpen()
        && !m_cameras->lastFrame().isNull();
}

// A model destroyed while still in use discards its recording and closes the camera here; once
// m_closing is set, that is left to send() or cancel().
CircleRecorderModel::~CircleRecorderModel()
{
    m_ticker.cancel();
    if (!m_closing)
        teardown();
}

QObject *CircleRecorderModel::appStateObject() const
{
    return m_app.data();
}

void CircleRecorderModel::setAppStateObject(QObject *state)
{
    setAppState(qobject_cast<state::AppState *>(state));
}

void CircleRecorderModel::setAppState(state::AppState *state)
{
    m_app = state;
    if (m_app)
        m_shape = shapeById(m_app->notes()->circleShape()).id;
    emit changed();
}

void CircleRecorderModel::setController(CircleHoldController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        // The cancel below is queued, so closed() is not emitted from inside this setter.
        connect(m_controller, &CircleHoldController::changed, this, &CircleRecorderModel::onHold);
        // The button was let go before the recorder appeared.
        if (m_controller->cancelled() || m_controller->finished())
            QMetaObject::invokeMethod(
                this, [this] { state::detach(cancel(), QStringLiteral("CircleRecorder")); }, Qt::QueuedConnection);
    }
    emit changed();
}

void CircleRecorderModel::start()
{
    if (m_started)
        return;
    m_started = true;
    state::detach(startTask(), QStringLiteral("CircleRecorder"));
}

QCoro::Task<> CircleRecorderModel::startTask()
{
    QPointer self(this);
    try {
        m_list = co_await m_cameras->cameras();
        if (!self)
            co_return;
        if (m_list.isEmpty()) {
            m_phase = Phase::Error;
            m_error = QStringLiteral("Камера не найдена.");
            emit changed();
            co_return;
        }
        m_cameraIndex = firstCamera(facings(m_list), LensFacing::Front);
        co_await m_cameras->open(m_cameraIndex, true);
        if (!self)
            co_return;
        // A cancel() during the opening may already have done its teardown, so the camera that has
        // opened since is closed here.
        if (m_closing) {
            m_cameras->close();
            co_return;
        }
        m_range = acceptZoomRange(m_cameras->zoomRange().min, m_cameras->zoomRange().max);
        m_appliedZoom = 1;
    } catch (const CameraError &error) {
        if (!self)
            co_return;
        m_phase = Phase::Error;
        m_error = cameraErrorText(error.code);
        emit changed();
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_phase = Phase::Error;
        m_error = QStringLiteral("Не удалось получить доступ к камере.");
        emit changed();
        co_return;
    }
    m_phase = Phase::Ready;
    emit changed();
    if (!(m_controller && m_controller->cancelled()) && !m_closing)
        co_await startRecording();
}

QCoro::Task<> CircleRecorderModel::startRecording()
{
    if (!m_cameras->isOpen())
        co_return;
    QPointer self(this);
    co_await m_cameras->startRecording(); // a failure leaves a note without a file
    // If closing began during the await, the phase must not move to Recording and no ticker may
    // start.
    if (!self || m_closing)
        co_return;
    m_elapsed = 0;
    m_phase = Phase::Recording;
    if (m_controller)
        emit m_controller->changed();
    emit changed();
    startTicker();
}

// Each tick arms the next, and cancelling first keeps a single chain when a resume restarts it. At
// the 60th tick m_elapsed reaches kMaxSeconds, so stopRecording() runs and no further tick is
// armed. A pause drops the begun second: paused 0.6 s into it, the count still waits a full 1000
// ms after the resume.
void CircleRecorderModel::startTicker()
{
    m_ticker.cancel();
    m_ticker = m_clock->after(1000, this, [this] {
        ++m_elapsed;
        if (m_controller)
            m_controller->tick(durationLabel(m_elapsed));
        emit changed();
        if (m_elapsed >= kMaxSeconds)
            state::detach(stopRecording(), QStringLiteral("CircleRecorder"));
        else
            startTicker();
    });
}

// Ends the recording at the time limit but keeps the recorder open. The path stays in m_filePath
// and m_elapsed stays at 60, so a hold finished later still leads to send().
QCoro::Task<> CircleRecorderModel::stopRecording()
{
    QPointer self(this);
    m_ticker.cancel();
    if (m_cameras->recording())
        m_filePath = co_await m_cameras->stopRecording();
    if (!self)
        co_return;
    if (!m_closing) {
        m_phase = Phase::Ready;
        emit changed();
    }
}

// Cancel is tested before finish, and pause is followed only while the hold lasts. Released 2.4 s
// into an unpaused recording, m_elapsed is 2 and the note is sent; at 0.7 s it is 0, so the
// recorder is locked instead, or cancelled if the camera had failed.
void CircleRecorderModel::onHold()
{
    if (m_closing || !m_controller)
        return;
    if (m_controller->cancelled()) {
        state::detach(cancel(), QStringLiteral("CircleRecorder"));
        return;
    }
    if (!m_controller->finished()) {
        // The controller's changed() also fires for other reasons, for one when startRecording()
        // emits it, so m_appliedPause limits camera calls to real changes of the pause state.
        if (m_controller->paused() != m_appliedPause) {
            m_appliedPause = m_controller->paused();
            if (m_appliedPause) {
                m_ticker.cancel();
                if (m_cameras->recording())
                    m_cameras->pauseRecording();
            } else {
                if (m_cameras->recording() && !m_cameras->resumeRecording())
                    qDebug().noquote() << "[CircleRecorder] resumeVideoRecording failed: not recording";
                if (m_phase == Phase::Recording)
                    startTicker();
            }
        }
        emit changed();
        return;
    }
    if (m_elapsed >= 1) {
        state::detach(send(), QStringLiteral("CircleRecorder"));
    } else if (m_phase == Phase::Error) {
        state::detach(cancel(), QStringLiteral("CircleRecorder"));
    } else {
        // A short hold goes on hands-free.
        m_controller->becomeLocked();
        emit changed();
    }
}

// The recorder's changed() has many causes, so the flag is tested again after each wake-up. This
// relies on switchCameraTask() clearing m_switching before it emits; in the other order the last
// wake-up would be missed.
QCoro::Task<> CircleRecorderModel::waitForSwitch()
{
    QPointer self(this);
    while (self && m_switching)
        co_await qCoro(this, &CircleRecorderModel::changed);
}

// m_closing is set before the first await, so a second send() or a cancel() returns at once and
// onHold() ignores further signals. The label is fixed there too and shows at least one second.
QCoro::Task<> CircleRecorderModel::send()
{
    if (m_closing)
        co_return;
    QPointer self(this);
    m_closing = true;
    m_ticker.cancel();
    const QString label = durationLabel(std::max(1, m_elapsed));
    // A running switch is waited out, so the recording is not stopped halfway through it.
    co_await waitForSwitch();
    if (!self)
        co_return;
    if (m_cameras->recording())
        m_filePath = co_await m_cameras->stopRecording();
    if (!self)
        co_return;
    // The note goes out even without a file: path stays empty when there is no recording or its
    // file is not on disk.
    std::optional<QString> path;
    if (m_filePath && QFileInfo::exists(*m_filePath))
        path = m_filePath;
    if (m_app) {
        model::CircleVideo video;
        video.dur = label;
        video.path = path;
        video.shape = m_shape;
        m_app->notes()->sendCircle(video);
    }
    teardown();
    finishClose();
}

QCoro::Task<> CircleRecorderModel::cancel()
{
    if (m_closing)
        co_return;
    QPointer self(this);
    m_closing = true;
    m_ticker.cancel();
    co_await waitForSwitch();
    if (!self)
        co_return;
    teardown();
    finishClose();
}

void CircleRecorderModel::teardown()
{
    // A note that is not sent leaves no file behind.
    m_cameras->discardRecording();
    if (m_filePath && !m_app)
        m_filePath.reset();
    m_cameras->close();
}

void CircleRecorderModel::finishClose()
{
    emit changed();
    emit closed();
}

void CircleRecorderModel::closeNow()
{
    state::detach(cancel(), QStringLiteral("CircleRecorder"));
}

// After the 60-second stop the phase is Ready again, so a tap then drops the note.
void CircleRecorderModel::tapOutside()
{
    if (m_phase != Phase::Recording)
        state::detach(cancel(), QStringLiteral("CircleRecorder"));
}

void CircleRecorderModel::switchShape(int direction)
{
    m_shape = videoNoteShapes().at(shapeIndexStep(m_shape, direction)).id;
    if (m_app)
        m_app->notes()->setCircleShape(m_shape);
    emit changed();
}

// pinchUpdated() applies each scale to this base and not to the previous update, so the scales of
// one gesture do not compound.
void CircleRecorderModel::pinchStarted()
{
    m_zoomAtStart = m_zoom;
}

void CircleRecorderModel::pinchUpdated(double scale)
{
    m_zoom = pinchZoom(m_zoomAtStart, scale);
    emit changed();
    state::detach(applyZoom(), QStringLiteral("CircleRecorder"));
}

// Only one loop at a time talks to the camera. Pinch updates arriving during setZoom() return at
// the m_zoomRunning test, and the running loop picks them up by computing the target again from
// the latest m_zoom. It ends when the target is within 0.02: with 1.50 applied, 1.51 is left alone
// and 1.60 is sent.
QCoro::Task<> CircleRecorderModel::applyZoom()
{
    if (m_zoomRunning || !m_cameras->isOpen() || !m_range.usable || m_range.max <= 1)
        co_return;
    QPointer self(this);
    while (true) {
        const double target = cameraZoomTarget(m_zoom, m_range);
        if (std::abs(target - m_appliedZoom) < 0.02)
            co_return;
        m_zoomRunning = true;
        const bool ok = co_await m_cameras->setZoom(target);
        if (!self)
            co_return;
        m_zoomRunning = false;
        if (!ok) {
            m_range = {};
            m_appliedZoom = 1;
            emit changed();
            co_return;
        }
        m_appliedZoom = target;
        emit changed();
    }
}

void CircleRecorderModel::switchCamera()
{
    state::detach(switchCameraTask(), QStringLiteral("CircleRecorder"));
}

QCoro::Task<> CircleRecorderModel::switchCameraTask()
{
    if (!m_cameras->isOpen() || m_switching || m_closing)
        co_return;
    QPointer self(this);
    const QList<CameraInfo> list = co_await m_cameras->cameras();
    if (!self)
        co_return;
    // A new list is taken only when longer, so a shorter or empty answer cannot remove the camera
    // m_cameraIndex refers to.
    if (list.size() > m_list.size())
        m_list = list;
    if (m_list.size() < 2)
        co_return;
    // While the flag is set, previewLive() is false, another switch is turned away, and send() and
    // cancel() wait. The index wraps round: with two cameras, 1 gives (1 + 1) % 2 = 0.
    m_switching = true;
    emit changed();
    const int next = (m_cameraIndex + 1) % int(m_list.size());
    // The recording goes on across the switch in the same file, so nothing recorded is lost.
    const bool ok = co_await m_cameras->switchTo(next);
    if (!self)
        co_return;
    // A new camera starts at zoom 1 with its own range; after a failed switch the index and zoom
    // stay as they were.
    if (ok) {
        m_cameraIndex = next;
        m_zoom = 1;
        m_zoomAtStart = 1;
        m_range = acceptZoomRange(m_cameras->zoomRange().min, m_cameras->zoomRange().max);
        m_appliedZoom = 1;
    }
    m_switching = false;
    emit changed();
}

PhotoCaptureModel::PhotoCaptureModel(QObject *parent)
    : PhotoCaptureModel(createCameras(), parent)
{ }

PhotoCaptureModel::PhotoCaptureModel(std::unique_ptr<CameraFacility> cameras, QObject *parent)
    : QObject(parent)
    , m_cameras(std::move(cameras))
{
    connect(m_cameras.get(), &CameraFacility::frameChanged, this, [this] {
        emit frameChanged();
        if (previewLive() != m_liveShown) {
            m_liveShown = !m_liveShown;
            emit changed();
        }
    });
}

bool PhotoCaptureModel::previewLive() const
{
    return (m_phase == Phase::Ready || m_phase == Phase::Capturing) && m_cameras->isOpen()
        && !m_cameras->lastFrame().isNull();
}

PhotoCaptureModel::~PhotoCaptureModel()
{
    m_cameras->close();
}

QObject *PhotoCaptureModel::appStateObject() const
{
    return m_app.data();
}

void PhotoCaptureModel::setAppStateObject(QObject *state)
{
    m_app = qobject_cast<state::AppState *>(state);
    emit changed();
}

void PhotoCaptureModel::start()
{
    state::detach(startTask(), QStringLiteral("PhotoCapture"));
}

QCoro::Task<> PhotoCaptureModel::startTask()
{
    QPointer self(this);
    try {
        const auto list = co_await m_cameras->cameras();
        if (!self || m_done)
            co_return;
        if (!list.isEmpty())
            m_list = list;
        if (m_list.isEmpty()) {
            fail(QStringLiteral("Камера не найдена."));
            co_return;
        }
        co_await open(firstCamera(facings(m_list), LensFacing::Back));
    } catch (...) {
        if (self)
            fail(QStringLiteral("Камера недоступна на этом устройстве."));
    }
}

// Serves both startTask() and flip(), so a camera already open is closed before the next one is
// opened. A failed open is closed too before the error is shown, and true is returned only once
// the phase is Ready.
QCoro::Task<bool> PhotoCaptureModel::open(int index)
{
    QPointer self(this);
    m_cameras->close();
    try {
        co_await m_cameras->open(index, false);
    } catch (const CameraError &error) {
        if (self) {
            m_cameras->close();
            fail(cameraErrorText(error.code, true));
        }
        co_return false;
    } catch (...) {
        if (self) {
            m_cameras->close();
            fail(QStringLiteral("Не удалось получить доступ к камере."));
        }
        co_return false;
    }
    if (!self)
        co_return false;
    if (m_done) {
        // The capture ended while the camera was opening: it is let go at once.
        m_cameras->close();
        co_return false;
    }
    m_index = index;
    m_front = m_list.value(index).facing == LensFacing::Front;
    m_phase = Phase::Ready;
    emit changed();
    co_return true;
}

// m_done stays false, so the user can still cancel, go to the gallery or try the next camera with
// flip().
void PhotoCaptureModel::fail(const QString &message)
{
    m_phase = Phase::Error;
    m_error = message;
    emit changed();
}

void PhotoCaptureModel::shutter()
{
    state::detach(shutterTask(), QStringLiteral("PhotoCapture"));
}

// Phase::Capturing turns away a second press and a flip() until the picture arrives; if none
// comes, the phase returns to Ready for another try.
QCoro::Task<> PhotoCaptureModel::shutterTask()
{
    if (m_done || m_phase != Phase::Ready || !m_cameras->isOpen())
        co_return;
    QPointer self(this);
    m_phase = Phase::Capturing;
    emit changed();
    const auto jpeg = co_await m_cameras->takePicture();
    if (!self || m_done)
        co_return;
    if (!jpeg) {
        m_phase = Phase::Ready;
        emit changed();
        co_return;
    }
    finish(Status::Captured, *jpeg);
}

void PhotoCaptureModel::flip()
{
    if (m_done || m_phase == Phase::Capturing)
        return;
    // The model is passed as a parameter because a coroutine keeps its parameters in its own
    // frame. A capture would live in the lambda object, which is gone once flip() returns while
    // the task may still be waiting.
    auto task = [](QPointer<PhotoCaptureModel> self) -> QCoro::Task<> {
        const auto list = co_await self->m_cameras->cameras();
        if (!self || self->m_done)
            co_return;
        if (!list.isEmpty())
            self->m_list = list;
        if (self->m_list.size() < 2)
            co_return;
        self->m_phase = Phase::Requesting;
        emit self->changed();
        co_await self->open((self->m_index + 1) % int(self->m_list.size()));
    };
    state::detach(task(this), QStringLiteral("PhotoCapture"));
}

void PhotoCaptureModel::cancel()
{
    finish(Status::Cancelled);
}

void PhotoCaptureModel::fallbackToGallery()
{
    finish(Status::Unavailable);
}

// m_done is set first, so later calls and resumed tasks stop there, and the camera is closed
// before finished() is emitted. A photo is added to the app state only when one is set, but
// finished() carries its bytes either way.
void PhotoCaptureModel::finish(Status status, const QByteArray &jpeg)
{
    if (m_done)
        return;
    m_done = true;
    m_cameras->close();
    if (status == Status::Captured && m_app) {
        model::MediaFile file;
        file.name = QStringLiteral("photo.jpg");
        file.size = jpeg.size();
        file.isImage = true;
        file.mime = QStringLiteral("image/jpeg");
        file.bytes = jpeg;
        file.kind = QStringLiteral("photo");
        m_app->media()->attach()->remember({file}); // the attachment menu offers it again
        m_app->composer()->addPendingFiles({file}, false);
    }
    emit changed();
    emit finished(status, jpeg);
}

CameraTileModel::CameraTileModel(QObject *parent)
    : CameraTileModel(createCameras(), parent)
{ }

CameraTileModel::CameraTileModel(std::unique_ptr<CameraFacility> cameras, QObject *parent)
    : QObject(parent)
    , m_cameras(std::move(cameras))
{
    connect(m_cameras.get(), &CameraFacility::frameChanged, this, &CameraTileModel::frameChanged);
}

CameraTileModel::~CameraTileModel()
{
    m_cameras->close();
}

void CameraTileModel::enter()
{
    m_hovering = true;
    state::detach(arm(), QStringLiteral("CameraTile"));
}

// While arm() is still waiting, release() has nothing to do; the cleared m_hovering is what makes
// arm() give the camera up.
void CameraTileModel::leave()
{
    m_hovering = false;
    release();
}

namespace {
// One flag for the whole process: only tiles with m_stickyFailure set it or obey it.
bool g_cameraGaveUp = false;
}

bool CameraTileModel::cameraGaveUp()
{
    return g_cameraGaveUp;
}

void CameraTileModel::resetCameraGaveUp()
{
    g_cameraGaveUp = false;
}

void CameraTileModel::setBackFirst(bool on)
{
    if (m_backFirst != on) {
        m_backFirst = on;
        emit changed();
    }
}

void CameraTileModel::setStickyFailure(bool on)
{
    if (m_stickyFailure != on) {
        m_stickyFailure = on;
        emit changed();
    }
}

// A pointer that leaves and returns during the wait starts no second task: m_arming turns it away,
// and the pending one finds m_hovering true again and goes live.
QCoro::Task<> CameraTileModel::arm()
{
    if (m_arming || m_live || (m_stickyFailure && g_cameraGaveUp))
        co_return;
    QPointer self(this);
    m_arming = true;
    try {
        const auto list = co_await m_cameras->cameras();
        if (!self)
            co_return;
        if (list.isEmpty() && m_stickyFailure)
            g_cameraGaveUp = true;
        if (!m_hovering || list.isEmpty()) {
            m_arming = false;
            co_return;
        }
        QList<LensFacing> faces;
        for (const auto &c : list)
            faces << c.facing;
        const int index = firstCamera(faces, m_backFirst ? LensFacing::Back : LensFacing::Front);
        co_await m_cameras->open(index, false);
        if (!self)
            co_return;
        if (m_hovering) {
            m_live = true;
            m_front = list.value(index).facing == LensFacing::Front;
            emit changed();
        } else {
            // The pointer left while the camera was opening: it is let go at once.
            m_cameras->close();
        }
    } catch (...) {
        if (m_stickyFailure)
            g_cameraGaveUp = true;
        if (!self)
            co_return;
    }
    // Also reached after a failed open, so a tile without m_stickyFailure tries again on the next
    // enter().
    m_arming = false;
}

void CameraTileModel::release()
{
    if (!m_live)
        return;
    m_live = false;
    m_cameras->close();
    emit changed();
}

// m_hovering is cleared first, so an arm() still under way closes its camera instead of going live
// behind the capture.
void CameraTileModel::tap()
{
    m_hovering = false;
    release();
    emit openCapture();
}

} // namespace capture
