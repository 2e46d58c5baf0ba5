#pragma once

#include "services/rtc/DesktopCapturer.h"
#include "util/Clock.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>

namespace calls {

class ScreenShare;

// The screen-share source picker: screens or windows of the desktop as cards with thumbnails, in the order
// they were listed. A listing that comes back empty is asked again up to four times in all, 300 ms apart;
// thumbnails arrive late and replace a card's icon, and are taken again every second while the picker shows, so
// the cards follow what the screens and windows show. Lives while the picker is shown; a listing or a pick that
// completes after that changes nothing.
class ShareSourcePickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call window when the picker opens")
    Q_PROPERTY(QString tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // Why the last pick did not share, for the user; empty while none failed.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int kAttempts = 4;
    static constexpr int kRetryMs = 300;
    static constexpr int kRefreshMs = 1000;
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ThumbnailRole };

    ShareSourcePickerModel(
        ScreenShare &share, util::Clock &clock, std::function<void()> close, QObject *parent = nullptr);
    ~ShareSourcePickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString tab() const { return m_tab; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    const QList<rtc::CaptureSource> &sources() const { return m_sources; }
    // How often the running or last listing asked the capturer.
    int attempts() const { return m_attempts; }

    // Starts the first listing ("screens").
    void start();
    // "screens" or "apps"; the current tab does nothing, another one lists anew.
    Q_INVOKABLE void setTab(const QString &tab);
    // Shares the card's source; the picker closes when the share was requested and stays open otherwise,
    // saying why.
    Q_INVOKABLE void pick(int row);
    QCoro::Task<bool> pickSource(rtc::CaptureSource source);
    Q_INVOKABLE void close();
    // The picker is gone: nothing that completes later changes anything or closes again.
    void retire();

signals:
    void tabChanged();
    void loadingChanged();
    void countChanged();
    void errorChanged();

private:
    QCoro::Task<void> attempt(int number, quint64 generation);
    void onThumbnail(const rtc::CaptureSource &source);
    void setLoading(bool on);
    void armRefresh(quint64 generation);
    rtc::CaptureKind kind() const;

    ScreenShare &m_share;
    util::Clock &m_clock;
    std::function<void()> m_close;
    QString m_tab = QStringLiteral("screens");
    bool m_loading = true;
    QString m_error;
    int m_attempts = 0;
    quint64 m_generation = 0;
    bool m_retired = false;
    QList<rtc::CaptureSource> m_sources;
    // Thumbnails that came while a listing ran, laid on its sources when it ends.
    QHash<QString, QByteArray> m_pendingThumbs;
    QMetaObject::Connection m_thumbSubscription;
    util::TimerHandle m_retry;
    util::TimerHandle m_refresh;
};

} // namespace calls
