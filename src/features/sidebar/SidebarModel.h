#pragma once

#include "features/sidebar/SearchDebounce.h"
#include "features/sidebar/SearchResultRows.h"
#include "features/sidebar/SidebarRules.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QIdentityProxyModel>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQmlIntegration>

#include <memory>

namespace sidebar {

// Passes the chats the sidebar's chip lets through, in the source order.
class ChatFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilter(ChatFilter filter);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ChatFilter m_filter = ChatFilter::All;
};

// The listed chats with the line a row shows under the name: what is being typed, else the draft, else the last
// message as plain text ("lineText"), and which of them it is ("lineSource": "typing", "draft" or "preview").
// Made here rather than by each row's bindings, and told once per turn of the event loop: a burst of messages
// into one chat lays its row's line out once, not once per message.
class ChatLines : public QIdentityProxyModel
{
    Q_OBJECT
public:
    enum Role { LineTextRole = Qt::UserRole + 500, LineSourceRole };

    using QIdentityProxyModel::QIdentityProxyModel;
    void setSourceModel(QAbstractItemModel *source) override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void sourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void flush();

    // Rows whose line is to be told, and whether where it comes from changed too.
    QHash<QPersistentModelIndex, bool> m_pending;
    QMetaObject::Connection m_link;
};

// The sidebar column's own state: the delayed search, the chip filter, the mode of the list body and the
// decisions of the rows. Everything else is read from and done through the application state.
class SidebarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // The user's own custom emoji by id, {format, data} each: what a row's "custom:" status draws.
    Q_PROPERTY(QVariantMap customEmoji READ customEmoji NOTIFY customEmojiChanged)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY modeChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The row models themselves while every chat is shown, so a reorder reaches the list as row moves.
    Q_PROPERTY(QAbstractItemModel *chats READ chats NOTIFY filterChanged)
    Q_PROPERTY(QAbstractItemModel *archived READ archived NOTIFY filterChanged)
    // The archive entry over the list and its count follow the archive's rows and the search text.
    Q_PROPERTY(bool archiveEntryShown READ showArchiveEntry NOTIFY archiveChanged)
    Q_PROPERTY(int archivedCount READ archiveCount NOTIFY archiveChanged)
    // The pre-search surface: recent picks and suggestions as {chatId, name, gradient, initials, photo}. Both
    // follow the listed chats; the recent picks also the search lists, while the suggestions stay put as
    // picks are removed.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY recentRowsChanged)
    Q_PROPERTY(QVariantList suggestedRows READ suggestedRows NOTIFY surfaceChanged)
    Q_PROPERTY(QStringList searchTabs READ searchTabs NOTIFY resultsChanged)
    Q_PROPERTY(QString searchCategory READ searchCategory WRITE setSearchCategory NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList resultRows READ resultRows NOTIFY resultsChanged)
    // How many rows at the top of the shown list are pinned: the outlined block.
    Q_PROPERTY(int pinnedRows READ pinnedCount NOTIFY pinnedRowsChanged)
public:
    explicit SidebarModel(QObject *parent = nullptr);
    ~SidebarModel() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    int filter() const { return int(m_filter); }
    void setFilter(int filter);
    const QString &searchText() const { return m_text; }
    bool searchFocused() const { return m_focused; }
    void setSearchFocused(bool on);
    QString mode() const;
    QAbstractItemModel *chats();
    QAbstractItemModel *archived();

    QStringList searchTabs() const;
    // The chosen tab, or "all" once its list has become empty (the choice falls back for good).
    QString searchCategory();
    void setSearchCategory(const QString &category);
    QVariantList resultRows();
    QVariantList recentRows() const;
    QVariantList suggestedRows() const;
    Q_INVOKABLE void openFromSurface(const QString &chatId);
    // A tap on row `row` of resultRows: opens it and empties the field.
    Q_INVOKABLE void openResult(int row);

    // The user's edit of the search field, and the clear button.
    Q_INVOKABLE void editSearch(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE static bool isCompact(double width) { return rules::isCompact(width); }
    // A chat's row as a screen reader reads it: name, the line under it, time and the unread count.
    Q_INVOKABLE static QString spokenRow(const QString &name, const QString &line, const QString &time, int unread);
    Q_INVOKABLE static double composeMenuLeft(double buttonLeft, double buttonWidth)
    {
        return rules::composeMenuLeft(buttonLeft, buttonWidth);
    }
    bool showArchiveEntry() const;
    // Pinned chats at the top of the filtered list (the order puts them first).
    Q_INVOKABLE int pinnedCount() const;
    int archiveCount() const;
    // A pinned row dropped at `finalIndex` of the folder's pinned block of `count` chats.
    Q_INVOKABLE void dropPinned(const QString &chatId, int oldIndex, int finalIndex, int count);
    Q_INVOKABLE static bool showPinIcon(double w) { return rules::showPinIcon(w); }
    Q_INVOKABLE static bool showTime(double w) { return rules::showTime(w); }
    Q_INVOKABLE static bool showPresence(bool saved, bool online) { return rules::showPresence(saved, online); }
    Q_INVOKABLE static int deliveryMarks(bool saved, int marks) { return rules::deliveryMarks(saved, marks); }
    Q_INVOKABLE static QString statusGlyph(const QString &status) { return rules::emojiStatusGlyph(status); }
    Q_INVOKABLE static QString statusPicture(const QString &status) { return rules::emojiStatusPicture(status); }
    Q_INVOKABLE static QString statusCustomId(const QString &status) { return rules::emojiStatusCustomId(status); }
    QVariantMap customEmoji() const;

signals:
    void appChanged();
    void customEmojiChanged();
    void filterChanged();
    void searchTextChanged();
    void modeChanged();
    void resultsChanged();
    void archiveChanged();
    void surfaceChanged();
    void recentRowsChanged();
    void pinnedRowsChanged();

private:
    void applySearch(const QString &text);
    void countPins();
    void bindLists();
    SearchLists searchLists() const;

    QPointer<state::AppState> m_app;
    ChatFilter m_filter = ChatFilter::All;
    QString m_text;
    bool m_focused = false;
    QString m_category = QStringLiteral("all");
    int m_pinnedRows = 0;
    std::vector<ResultRow> m_rows;
    ChatFilterProxy m_chats;
    ChatFilterProxy m_archived;
    ChatLines m_lines;
    ChatLines m_archivedLines;
    std::unique_ptr<SearchDebounce> m_debounce;
    util::Links m_links;
};

} // namespace sidebar
