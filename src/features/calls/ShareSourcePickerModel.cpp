/*
 * Feeds the source picker's list: it asks ScreenShare for the sources of the current tab, keeps
 * them as rows and updates their thumbnails until the picker is retired. start() and retire()
 * raise m_generation, and listings, retries and refreshes carry the number they began with, so
 * late results of an older run are dropped. Thumbnails come separately through the capturer's
 * signal and either change a row, wait in m_pendingThumbs or add a row. A pick goes through
 * ScreenShare::shareSource and ends in the close callback or in an error text.
 */
#include "features/calls/ShareSourcePickerModel.h"

#include "features/calls/ScreenShare.h"

namespace calls {

ShareSourcePickerModel::ShareSourcePickerModel(
    ScreenShare &share, util::Clock &clock, std::function<void()> close, QObject *parent)
    : QAbstractListModel(parent)
    , m_share(share)
    , m_clock(clock)
    , m_close(std::move(close))
{ }

ShareSourcePickerModel::~ShareSourcePickerModel()
{
    m_retry.cancel();
    m_refresh.cancel();
    QObject::disconnect(m_thumbSubscription);
}

int ShareSourcePickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

// An invalid index or an unknown role gives an empty value. The thumbnail is handed out as a data
// URL, so the view needs no image provider.
QVariant ShareSourcePickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const rtc::CaptureSource &source = m_sources.at(index.row());
    switch (role) {
    case IdRole:
        return source.id;
    case NameRole:
        return source.name;
    case ThumbnailRole:
        // Empty until the first thumbnail: the card shows its monitor icon.
        return source.thumbnail.isEmpty()
            ? QString()
            : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(source.thumbnail.toBase64());
    default:
        return {};
    }
}

QHash<int, QByteArray> ShareSourcePickerModel::roleNames() const
{
    return {{IdRole, "sourceId"}, {NameRole, "name"}, {ThumbnailRole, "thumbnail"}};
}

rtc::CaptureKind ShareSourcePickerModel::kind() const
{
    return m_tab == QLatin1String("apps") ? rtc::CaptureKind::Window : rtc::CaptureKind::Screen;
}

void ShareSourcePickerModel::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

// The object may outlive the picker, so cancelling timers is not enough: the raised generation
// stops a listing that is still awaited, and m_retired blocks later starts, picks and thumbnails.
void ShareSourcePickerModel::retire()
{
    m_retired = true;
    ++m_generation;
    m_retry.cancel();
    m_refresh.cancel();
    QObject::disconnect(m_thumbSubscription);
}

void ShareSourcePickerModel::start()
{
    if (m_retired)
        return;
    // Raised before anything else is reset, so that an attempt still waiting for the capturer
    // finds its number outdated and leaves the new listing's rows alone.
    const quint64 generation = ++m_generation;
    m_retry.cancel();
    m_refresh.cancel();
    m_attempts = 0;
    m_pendingThumbs.clear();
    if (!m_sources.isEmpty()) {
        beginResetModel();
        m_sources.clear();
        endResetModel();
        emit countChanged();
    }
    setLoading(true);
    // A QCoro task runs at once up to its first suspension and goes on after its handle is
    // dropped, so the result need not be kept.
    auto running = attempt(1, generation);
    Q_UNUSED(running);
}

void ShareSourcePickerModel::setTab(const QString &tab)
{
    if (tab == m_tab || (tab != QLatin1String("screens") && tab != QLatin1String("apps")))
        return;
    // Set before start(), because the attempt derives the kind to list from m_tab.
    m_tab = tab;
    emit tabChanged();
    start();
}

QCoro::Task<void> ShareSourcePickerModel::attempt(int number, quint64 generation)
{
    QPointer<ShareSourcePickerModel> self(this);
    m_attempts = number;
    const QList<rtc::CaptureSource> found = co_await m_share.sources(kind());
    // Closed, or another tab's listing started meanwhile.
    if (!self || generation != m_generation)
        co_return;
    // Attempts 1 to 3 schedule another when they find nothing; the fourth falls through with an
    // empty list and ends the loading state. Until then m_loading stays true, so thumbnails
    // arriving between attempts are kept as pending.
    if (found.isEmpty() && number < kAttempts) {
        m_retry = m_clock.after(kRetryMs, this, [this, number, generation] {
            if (generation != m_generation)
                return;
            auto next = attempt(number + 1, generation);
            Q_UNUSED(next);
        });
        co_return;
    }
    QList<rtc::CaptureSource> sources;
    // A thumbnail delivered with the listing is preferred to a pending one. A repeated id keeps
    // its first position but takes the later data: A, B, A2 with A and A2 sharing an id becomes
    // A2, B.
    for (rtc::CaptureSource source : found) {
        if (source.thumbnail.isEmpty())
            source.thumbnail = m_pendingThumbs.value(source.id);
        // One card per id, the last answer's entry winning.
        auto same = std::find_if(sources.begin(), sources.end(), [&](const auto &s) { return s.id == source.id; });
        if (same != sources.end())
            *same = source;
        else
            sources.append(source);
    }
    m_pendingThumbs.clear();
    beginResetModel();
    m_sources = sources;
    endResetModel();
    emit countChanged();
    // Connected once, after the first completed listing, and kept across tab changes; a second
    // connection would handle each thumbnail twice.
    if (!m_thumbSubscription)
        m_thumbSubscription = connect(
            &m_share.capturer(), &rtc::DesktopCapturer::thumbnailChanged, this, &ShareSourcePickerModel::onThumbnail);
    setLoading(false);
    armRefresh(generation);
}

// Each run asks for new thumbnails and then arms the next one, so the chain ends by itself when
// the generation changes. An empty list arms nothing.
void ShareSourcePickerModel::armRefresh(quint64 generation)
{
    if (m_sources.isEmpty())
        return;
    m_refresh = m_clock.after(kRefreshMs, this, [this, generation] {
        if (m_retired || generation != m_generation)
            return;
        m_share.capturer().refreshThumbnails(m_sources, ScreenShare::kThumb);
        armRefresh(generation);
    });
}

void ShareSourcePickerModel::onThumbnail(const rtc::CaptureSource &source)
{
    if (m_retired)
        return;
    // Known ids are looked up first. An unknown source of this tab's kind is stored while loading,
    // since the listing will replace the rows, and otherwise becomes a new card at the end.
    for (int row = 0; row < m_sources.size(); ++row) {
        if (m_sources[row].id != source.id)
            continue;
        // A refresh of a still picture changes nothing on screen.
        if (m_sources[row].thumbnail == source.thumbnail)
            return;
        m_sources[row].thumbnail = source.thumbnail;
        emit dataChanged(index(row), index(row), {ThumbnailRole});
        return;
    }
    // A source of the other kind (a listing of the other tab still grabbing) never joins this tab.
    if (source.kind != kind())
        return;
    if (m_loading) {
        m_pendingThumbs.insert(source.id, source.thumbnail);
        return;
    }
    rtc::CaptureSource added = source;
    added.name = ScreenShare::displayName(source);
    beginInsertRows({}, int(m_sources.size()), int(m_sources.size()));
    m_sources.append(added);
    endInsertRows();
    emit countChanged();
}

void ShareSourcePickerModel::pick(int row)
{
    if (m_retired || row < 0 || row >= m_sources.size())
        return;
    auto picking = pickSource(m_sources.at(row));
    Q_UNUSED(picking);
}

// Takes the source by value, so a tab change that clears the rows during the wait does not affect
// the share. An earlier error is cleared before the new try.
QCoro::Task<bool> ShareSourcePickerModel::pickSource(rtc::CaptureSource source)
{
    QPointer<ShareSourcePickerModel> self(this);
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit errorChanged();
    }
    const bool shared = co_await m_share.shareSource(std::move(source));
    // The share itself may have succeeded after the picker went away; the result is still
    // returned, but neither the error nor the close callback is touched.
    if (!self || m_retired)
        co_return shared;
    if (shared) {
        close();
    } else {
        m_error = m_share.failure();
        emit errorChanged();
    }
    co_return shared;
}

void ShareSourcePickerModel::close()
{
    if (m_close)
        m_close();
}

} // namespace calls
