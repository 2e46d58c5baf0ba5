#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <optional>
#include <set>

namespace state {
class AppState;
}
namespace services {
class PlaybackService;
}

namespace capture {

// The bar heights of a voice tile: the note's waveform, or 22 built-in bars for a note without one.
QList<double> voiceTileSamples(const QList<double> &wave);
// The waveform's width in a window `windowWidth` wide, with text enlarged to `scaledFifty` for a 50 px size.
double voiceWaveWidth(int samples, double windowWidth, double scaledFifty = 50);
// Where a tap or drag at `x` seeks to, only on the clip that is playing; none otherwise.
std::optional<double> voiceSeekFraction(bool current, double x, double width);
// The transcript button exists only for a note with a playable or stored source.
bool voiceTranscriptButton(const QString &path, const QString &url);

// The time left of a playing round note ("1:05", at most 99:59), else the note's own length.
QString roundTimeLeft(bool current, qint64 positionMs, qint64 durationMs, const QString &dur);
// The share of a round note a finger at `point` of the 190 px tile points at: 0 at twelve o'clock, clockwise.
double roundScrubFraction(QPointF point, double side = 190);

// The inline previews of round notes in one window: at most four play at once; the others wait in line and
// take a place in the order they asked when one is given back.
class RoundPreviewPool : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static constexpr int kLive = 4;

    // True when `key` may play now; otherwise it waits (once) and `granted(key)` tells it later.
    Q_INVOKABLE bool acquire(const QString &key);
    Q_INVOKABLE void release(const QString &key);
    Q_INVOKABLE bool isLive(const QString &key) const { return m_live.contains(key); }
    int liveCount() const { return int(m_live.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

signals:
    void granted(const QString &key);

private:
    std::set<QString> m_live;
    std::deque<QString> m_waiting;
};

// The tile rules for QML.
class NoteTileRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QList<double> samples(const QList<double> &wave) { return voiceTileSamples(wave); }
    Q_INVOKABLE static double waveWidth(int samples, double windowWidth)
    {
        return voiceWaveWidth(samples, windowWidth);
    }
    // -1 when the gesture does nothing.
    Q_INVOKABLE static double seekFraction(bool current, double x, double width)
    {
        return voiceSeekFraction(current, x, width).value_or(-1);
    }
    Q_INVOKABLE static bool transcriptButton(const QString &path, const QString &url)
    {
        return voiceTranscriptButton(path, url);
    }
    Q_INVOKABLE static QString timeLeft(bool current, qint64 positionMs, qint64 durationMs, const QString &dur)
    {
        return roundTimeLeft(current, positionMs, durationMs, dur);
    }
    Q_INVOKABLE static double scrubFraction(double x, double y) { return roundScrubFraction({x, y}); }
    // 1 for a row whose message carries a voice note, 2 for a round note, else 0.
    Q_INVOKABLE static int noteKind(const QVariant &rowData);
};

// What a voice or round tile shows of its message and of the playback service, and its actions.
class NoteTileView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *app READ appObject WRITE setAppObject NOTIFY inputChanged)
    Q_PROPERTY(QVariant rowData READ rowData WRITE setRowData NOTIFY inputChanged)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(QString messageId READ messageId NOTIFY changed)
    Q_PROPERTY(bool out READ out NOTIFY changed)
    Q_PROPERTY(QString dur READ dur NOTIFY changed)
    Q_PROPERTY(QList<double> samples READ samples NOTIFY changed)
    Q_PROPERTY(bool playable READ playable NOTIFY changed)
    Q_PROPERTY(bool transcriptButton READ transcriptButton NOTIFY changed)
    Q_PROPERTY(int transcriptState READ transcriptState NOTIFY changed)
    Q_PROPERTY(bool transcriptShown READ transcriptShown NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString shape READ shape NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY playbackChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(double progress READ progress NOTIFY playbackChanged)
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY playbackChanged)
public:
    explicit NoteTileView(QObject *parent = nullptr);

    QObject *appObject() const;
    void setAppObject(QObject *app);
    QVariant rowData() const { return m_rowData; }
    void setRowData(const QVariant &data);

    int kind() const;
    QString messageId() const;
    bool out() const;
    QString dur() const;
    QList<double> samples() const;
    bool playable() const;
    bool transcriptButton() const;
    int transcriptState() const;
    bool transcriptShown() const;
    QString transcript() const;
    QString shape() const;
    // A round note's playable source (a local file or an absolute address), empty for others.
    QString circleSource() const;
    QString timeLabel() const;
    bool failed() const;
    bool current() const;
    bool playing() const;
    double progress() const;
    QString timeLeft() const;

    Q_INVOKABLE void toggle();
    // A tap or drag on the waveform at x of width: seeks only the note that is playing.
    Q_INVOKABLE void seek(double x, double width);
    Q_INVOKABLE void toggleTranscript();

signals:
    void inputChanged();
    void changed();
    void playbackChanged();

private:
    void follow();
    QString chatId() const;

    QPointer<state::AppState> m_app;
    QVariant m_rowData;
    QPointer<services::PlaybackService> m_playback;
    QMetaObject::Connection m_links[3];
};

} // namespace capture
