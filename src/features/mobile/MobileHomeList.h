#pragma once

#include "state/AppState.h"
#include "state/chatlist/ChatRowsProxy.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

namespace mobile {

// The home screen's chat list: the selected folder's chats (or the archive while it is shown) through the
// chosen quick filter, in the list's order, with what the list draws around them: the chips, the pinned
// block, the archive entry, loading and empty.
class MobileHomeList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString quickFilter READ quickFilter WRITE setQuickFilter NOTIFY quickFilterChanged)
    // Raised on every choice of a chip, also of the chosen one.
    Q_PROPERTY(int quickFilterRevision READ quickFilterRevision NOTIFY quickFilterChanged)
    Q_PROPERTY(state::ChatRowsProxy *rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY listChanged)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY listChanged)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY listChanged)
    Q_PROPERTY(bool archiveView READ archiveView NOTIFY listChanged)
    Q_PROPERTY(bool archiveEntryShown READ archiveEntryShown NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    // A pull to refresh runs until the chat list and the open guild are fetched again.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    // The chips in their order: key and label (the Russian source text).
    struct Chip
    {
        QString key;
        QString label;
    };
    // The chips shown: "Непрочит." only while some chat has unread messages or it is the chosen one.
    static QList<Chip> visibleChips(bool anyUnread, const QString &chosen);
    // Whether the quick filter `key` keeps the chat; an unknown key keeps every chat.
    static bool keeps(const QString &key, const model::Chat &chat);
    // Where the list slides in from when the selected folder changes: -1 from the left (the new folder lies
    // left of the old one), else +1. A missing folder counts as index -1.
    static int slideDirection(const QStringList &folderIds, const QString &from, const QString &to);

    explicit MobileHomeList(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &quickFilter() const { return m_filter; }
    void setQuickFilter(const QString &key);
    int quickFilterRevision() const { return m_revision; }
    state::ChatRowsProxy *rows() { return &m_rows; }
    QVariantList chips() const;
    int pinnedCount() const;
    int archivedCount() const;
    bool archiveView() const;
    bool archiveEntryShown() const { return !archiveView() && archivedCount() > 0; }
    bool loading() const;
    bool empty() const { return !loading() && m_rows.rowCount() == 0; }
    QString emptyText() const;
    bool anyUnread() const;
    bool refreshing() const { return m_refreshing; }
    // Starts a refresh unless one runs or nobody is signed in.
    Q_INVOKABLE void refresh();

signals:
    void appChanged();
    void quickFilterChanged();
    void listChanged();
    void refreshingChanged();
    // The selected folder changed: the list slides in from `direction` (-1 left, +1 right), back at its top.
    void folderSlide(int direction);

private:
    void follow();
    void noteFolder();
    QCoro::Task<> runRefresh();

    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
    QString m_filter = QStringLiteral("all");
    int m_revision = 0;
    bool m_refreshing = false;
    std::optional<QString> m_lastFolder;
    state::ChatRowsProxy m_rows;
};

} // namespace mobile
