/*
 * Turns a message row into what a voice or round note tile displays, and passes taps on the tile
 * to the app. The free functions do the geometry and time sums, shared by the QML wrappers and the
 * view. NoteTileView reads the message out of its stored row on demand, so its getters cache
 * nothing and rely on the change signals to be read again. Playback values count only while this
 * row's note is current. RoundPreviewPool separately hands out preview places by key.
 */
#include "features/capture/NoteTiles.h"

#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageRowData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace capture {

QList<double> voiceTileSamples(const QList<double> &wave)
{
    if (!wave.isEmpty())
        return wave;
    // Built once, on first use; dividing by the tallest bar, 22, puts the heights in 0..1, so 6
    // becomes about 0.27.
    static const QList<double> builtIn = [] {
        const int heights[] = {6, 10, 16, 22, 18, 12, 8, 14, 20, 16, 10, 6, 12, 18, 22, 14, 8, 6, 10, 14, 18, 12};
        QList<double> out;
        for (int h : heights)
            out << h / 22.0;
        return out;
    }();
    return builtIn;
}

double voiceWaveWidth(int samples, double windowWidth, double scaledFifty)
{
    // In a 400 px window at normal text size the limit is 304 - 168 = 136, so 22 bars take 110 and
    // 34 bars are cut from 170 to 136.
    const double a = std::max(0.76 * windowWidth - 168 - (scaledFifty - 50), 40.0);
    return std::min(5.0 * samples, a);
}

std::optional<double> voiceSeekFraction(bool current, double x, double width)
{
    if (!current || width <= 0)
        return std::nullopt;
    return std::clamp(x / width, 0.0, 1.0);
}

bool voiceTranscriptButton(const QString &path, const QString &url)
{
    return !path.isEmpty() || !url.isEmpty();
}

QString roundTimeLeft(bool current, qint64 positionMs, qint64 durationMs, const QString &dur)
{
    if (!current || durationMs == 0)
        return dur;
    // A 70000 ms note at 4500 has 65 whole seconds left, shown as 1:05; a position past the end
    // clamps to 0:00.
    const qint64 s = std::clamp<qint64>((durationMs - positionMs) / 1000, 0, 5999);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

double roundScrubFraction(QPointF point, double side)
{
    const QPointF v = point - QPointF(side / 2, side / 2);
    // Passing x first and the negated y second puts zero at the top and turns clockwise. The left
    // half comes out negative, so a full turn is added: 9 o'clock gives -π/2, then 3π/2, which is
    // 0.75.
    double angle = std::atan2(v.x(), -v.y());
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    return std::clamp(angle / (2 * std::numbers::pi), 0.0, 1.0);
}

bool RoundPreviewPool::acquire(const QString &key)
{
    if (m_live.contains(key))
        return true;
    // A free place implies an empty line, because release() hands a freed place to the first
    // waiting key at once; taking one directly therefore overtakes nobody.
    if (int(m_live.size()) >= kLive) {
        if (std::find(m_waiting.begin(), m_waiting.end(), key) == m_waiting.end())
            m_waiting.push_back(key);
        return false;
    }
    m_live.insert(key);
    return true;
}

void RoundPreviewPool::release(const QString &key)
{
    // A key may give up while still waiting; it leaves the line here and frees no place.
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), key), m_waiting.end());
    if (m_live.erase(key) == 0)
        return;
    if (!m_waiting.empty()) {
        const QString next = m_waiting.front();
        m_waiting.pop_front();
        // The key is live before the signal goes out, so a handler that calls isLive() or
        // acquire() already gets true.
        m_live.insert(next);
        emit granted(next);
    }
}

} // namespace capture

namespace capture {

namespace {

const model::Message *recordOf(const QVariant &rowData)
{
    if (!rowData.canConvert<state::MessageRowData>())
        return nullptr;
    // This copy ends with the function, so the returned pointer stays good only while the caller's
    // variant keeps the message alive.
    const auto data = rowData.value<state::MessageRowData>();
    return data.message.get();
}

} // namespace

int NoteTileRules::noteKind(const QVariant &rowData)
{
    const model::Message *m = recordOf(rowData);
    if (!m)
        return 0;
    // A message carrying both counts as voice; dur() and playable() test in the same order.
    return m->voice ? 1 : m->circle ? 2 : 0;
}

NoteTileView::NoteTileView(QObject *parent)
    : QObject(parent)
{
    // New input can change both groups of properties, so one inputChanged refreshes message values
    // and playback values alike.
    connect(this, &NoteTileView::inputChanged, this, &NoteTileView::changed);
    connect(this, &NoteTileView::inputChanged, this, &NoteTileView::playbackChanged);
}

QObject *NoteTileView::appObject() const
{
    return m_app.data();
}

void NoteTileView::setAppObject(QObject *app)
{
    auto *state = qobject_cast<state::AppState *>(app);
    if (state == m_app)
        return;
    m_app = state;
    // The service is switched before the signal, since handlers may read the getters during the
    // emit.
    follow();
    emit inputChanged();
}

void NoteTileView::setRowData(const QVariant &data)
{
    m_rowData = data;
    emit inputChanged();
}

void NoteTileView::follow()
{
    // Without this the old service would go on refreshing the tile after a change of app;
    // disconnecting a link never made does nothing.
    for (auto &link : m_links)
        disconnect(link);
    m_playback = m_app ? m_app->notes()->playback() : nullptr;
    if (!m_playback)
        return;
    m_links[0] = connect(m_playback, &services::PlaybackService::changed, this, &NoteTileView::playbackChanged);
    m_links[1] = connect(m_playback, &services::PlaybackService::positionChanged, this, &NoteTileView::playbackChanged);
    m_links[2] = connect(m_playback, &services::PlaybackService::durationChanged, this, &NoteTileView::playbackChanged);
}

int NoteTileView::kind() const
{
    return NoteTileRules::noteKind(m_rowData);
}

QString NoteTileView::messageId() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->id ? *m->id : QString();
}

bool NoteTileView::out() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->out;
}

QString NoteTileView::dur() const
{
    const model::Message *m = recordOf(m_rowData);
    if (!m)
        return {};
    return m->voice ? m->voice->dur : m->circle ? m->circle->dur : QString();
}

QList<double> NoteTileView::samples() const
{
    const model::Message *m = recordOf(m_rowData);
    return voiceTileSamples(m && m->voice ? m->voice->wave.value_or(QList<double>()) : QList<double>());
}

bool NoteTileView::playable() const
{
    const model::Message *m = recordOf(m_rowData);
    if (!m)
        return false;
    // Only a path makes a note playable; a voice note with just a url still gets its transcript
    // button.
    const auto &path = m->voice ? m->voice->path : m->circle ? m->circle->path : std::optional<QString>();
    return path && !path->isEmpty();
}

bool NoteTileView::transcriptButton() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->voice
        && voiceTranscriptButton(m->voice->path.value_or(QString()), m->voice->url.value_or(QString()));
}

int NoteTileView::transcriptState() const
{
    const model::Message *m = recordOf(m_rowData);
    return m ? int(m->transcriptState) : 0;
}

bool NoteTileView::transcriptShown() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->transcriptShown;
}

QString NoteTileView::transcript() const
{
    const model::Message *m = recordOf(m_rowData);
    return m ? m->transcript.value_or(QString()) : QString();
}

QString NoteTileView::circleSource() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->circle && m->circle->path ? *m->circle->path : QString();
}

QString NoteTileView::shape() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->circle ? m->circle->shape : QStringLiteral("circle");
}

QString NoteTileView::timeLabel() const
{
    const model::Message *m = recordOf(m_rowData);
    return m ? m->timeLabel() : QString();
}

bool NoteTileView::failed() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m->uploadStatus() == QStringLiteral("failed");
}

QString NoteTileView::chatId() const
{
    return m_app ? m_app->chatStore()->active() : QString();
}

bool NoteTileView::current() const
{
    const model::Message *m = recordOf(m_rowData);
    return m && m_playback && m_playback->isCurrent(*m);
}

bool NoteTileView::playing() const
{
    // current() is false without a service, so the pointer is used only after that test;
    // progress(), timeLeft() and seek() rely on it too.
    return current() && m_playback->playing();
}

double NoteTileView::progress() const
{
    return current() ? m_playback->fraction() : 0;
}

QString NoteTileView::timeLeft() const
{
    const bool mine = current();
    return roundTimeLeft(mine, mine ? m_playback->positionMs() : 0, mine ? m_playback->durationMs() : 0, dur());
}

void NoteTileView::toggle()
{
    if (!m_app || !playable() || messageId().isEmpty())
        return;
    m_app->notes()->toggleNote(chatId(), messageId());
}

void NoteTileView::seek(double x, double width)
{
    if (const auto fraction = voiceSeekFraction(current(), x, width))
        m_playback->seekFraction(*fraction);
}

void NoteTileView::toggleTranscript()
{
    if (m_app && !messageId().isEmpty())
        m_app->notes()->toggleTranscript(chatId(), messageId());
}

} // namespace capture
