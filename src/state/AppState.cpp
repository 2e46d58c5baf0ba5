#include "state/AppState.h"

#include "l10n/L10n.h"
#include "state/CallSignals.h"
#include "state/ChatLabels.h"
#include "state/ChatListOrder.h"
#include "state/ChatListState.h"
#include "state/ComposerState.h"
#include "state/FolderState.h"
#include "state/HistoryState.h"
#include "state/JumpState.h"
#include "state/LiveEventHandlers.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"
#include "state/ProfileLookup.h"
#include "state/SavedTagsState.h"
#include "state/SearchState.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppState, "app.state")

namespace state {

namespace {

QCoro::Task<> logFailure(QString label, QCoro::Task<services::VoidResult> operation)
{
    const services::VoidResult result = co_await std::move(operation);
    if (!result.ok())
        qCWarning(lcAppState).noquote().nospace()
            << "[AppState] " << label
            << " failed: " << QString(result.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

AppState::AppState(Ports ports, QObject *parent)
    : QObject(parent)
    , m_ports(ports)
    , m_accountPrefs(ports.prefs)
{
    if (!m_ports.clock)
        m_ports.clock = &util::Clock::system();
    m_chatList = new ChatListState(*this);
    m_history = new HistoryState(*this);
    m_composer = new ComposerState(*this);
    m_nav = new NavigationState(*this);
    m_live = new LiveEventHandlers(*this);
    m_calls = new CallSignals(*this);
    m_labels = new ChatLabels(*this);
    m_chatList->model()->setRowContext(m_labels);
    // The rows of the chat whose call starts or ends show it.
    connect(m_calls, &CallSignals::callChanged, this, [this, shown = QString()]() mutable {
        const QString now = m_labels->callRunning(m_calls->call() ? m_calls->call()->chatId : QString())
            ? m_calls->call()->chatId
            : QString();
        if (now == shown)
            return;
        for (const QString &id : {std::exchange(shown, now), now})
            if (!id.isEmpty())
                m_chatList->model()->contextChanged(id, {ChatListModel::CallRole});
    });
    m_preferences = new PreferencesState(*this);
    m_folders = new FolderState(*this);
    m_search = new SearchState(*this);
    m_order = new ChatListOrder({m_chatList, m_history, m_nav, m_folders, m_search}, this);
    connect(this, &AppState::msgsRevChanged, m_order, &ChatListOrder::messagesChanged);
    m_lookup = new ProfileLookup(*this);
    m_tags = new SavedTagsState(*this);
    m_jumps = new JumpState(*this);
    m_overlays = new OverlayState(*this);
    m_linkPreviews = new LinkPreviewState(*this);
    m_actions = new MessageActions(*this);
    m_forward = new ForwardState(*this); // after the overlays: Escape closes its picker and sheet
    m_discussion = new DiscussionState(*this);
    linkMessageRows();
    m_chatList->restore();
    m_history->restore();
    m_preferences->loadActivitySettings();
    m_preferences->loadSidebarWidth();
    m_preferences->loadLocale();
}

void AppState::linkMessageRows()
{
    // What message rows show from outside their record reaches them as roles of the rows it touches.
    MessageListModel *rows = m_history->model();
    ChatListModel *chats = m_chatList->model();
    rows->setSources({
        [chats](const QString &chatId) {
            const model::Chat *c = chats->find(chatId);
            return c ? c->peerReadSeq : qint64(0);
        },
        [tags = m_tags](
            const QString &messageId) { return tags->isSavedActive() ? tags->tagsFor(messageId) : QStringList(); },
    });
    connect(chats, &QAbstractItemModel::dataChanged, rows,
        [rows, chats](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            if (!roles.isEmpty() && !roles.contains(ChatListModel::PeerReadSeqRole))
                return;
            const int row = chats->rowOf(rows->chatId());
            if (row >= from.row() && row <= to.row())
                rows->setPeerReadSeq(chats->chatAt(row).peerReadSeq);
        });
    connect(m_tags, &SavedTagsState::tagsChanged, rows, &MessageListModel::refreshTags);
    connect(m_overlays, &OverlayState::selectionChanged, rows,
        [rows, overlays = m_overlays] { rows->setSelection(overlays->selecting(), overlays->selectedIndexes()); });
    connect(m_actions, &MessageActions::snappingChanged, rows,
        [rows, actions = m_actions] { rows->setSnapping(actions->snappingKeys()); });
}

void AppState::onMediaForbidden()
{
    // A media address still refused after its one re-signing: a fresh chat list brings signed addresses,
    // at most once per 30 s.
    const qint64 now = nowMs();
    if (m_lastMediaRecoveryMs && now - *m_lastMediaRecoveryMs < kMediaRecoveryMs)
        return;
    m_lastMediaRecoveryMs = now;
    detach(m_chatList->refreshChats());
}

AppState::~AppState()
{
    m_disposed = true;
}

bool AppState::signedIn() const
{
    return m_ports.account && m_ports.account->signedIn();
}
QString AppState::myUserId() const
{
    return m_ports.account ? m_ports.account->userId() : QString();
}
QString AppState::myName() const
{
    return m_ports.account ? m_ports.account->userName() : QString();
}
qint64 AppState::writeUntilMs() const
{
    return m_ports.account ? m_ports.account->writeUntilMs() : 0;
}

quint64 AppState::bumpChats()
{
    const quint64 old = m_chatsRev++;
    emit chatsRevChanged();
    return old;
}

void AppState::bumpMsgs()
{
    ++m_msgsRev;
    emit msgsRevChanged();
}

void AppState::bumpTags()
{
    ++m_tagsRev;
    emit tagsRevChanged();
}

void AppState::bumpLocale()
{
    ++m_localeRev;
    emit localeRevChanged();
}

void AppState::notify()
{
    if (!m_disposed)
        emit changed();
}

void AppState::setAppForeground(bool on)
{
    if (m_appForeground == on)
        return;
    m_appForeground = on;
    emit appForegroundChanged();
    if (on)
        m_chatList->startAutoSync(true);
    else
        m_chatList->stopAutoSync();
}

void AppState::setChatVisible(bool on)
{
    if (m_chatVisible == on)
        return;
    m_chatVisible = on;
    emit chatVisibleChanged();
}

void AppState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_chatList->stopAutoSync();
    m_toastTimer.cancel();
    m_calls->dispose();
    m_composer->dispose();
}

void AppState::showToast(const QString &text)
{
    m_toastTimer.cancel();
    if (m_toast != text) {
        m_toast = text;
        emit toastChanged();
    }
    notify();
    m_toastTimer = clock().after(kToastMs, this, [this] {
        m_toast.clear();
        emit toastChanged();
        notify();
    });
}

void AppState::clearToast()
{
    m_toastTimer.cancel();
    if (!m_toast.isEmpty()) {
        m_toast.clear();
        emit toastChanged();
    }
}

void AppState::bg(const QString &label, QCoro::Task<services::VoidResult> operation)
{
    detach(logFailure(label, std::move(operation)));
}

QCoro::Task<bool> AppState::mutate(QString label, QCoro::Task<services::VoidResult> operation)
{
    QPointer self(this);
    const services::VoidResult result = co_await std::move(operation);
    if (result.ok())
        co_return true;
    qCWarning(lcAppState).noquote().nospace() << "[AppState] " << label << " failed: " << result.message;
    if (self)
        showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
    co_return false;
}

QString AppState::nowDate() const
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(nowMs()).date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString AppState::nowTime() const
{
    const QTime t = QDateTime::fromMSecsSinceEpoch(nowMs()).time();
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace state
