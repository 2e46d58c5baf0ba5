#pragma once

#include "features/sidebar/SearchDebounce.h"
#include "features/sidebar/SearchResultRows.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QPointer>
#include <QtQmlIntegration>

#include <memory>

namespace mobile {

// The search tab of the narrow layout: the tab bar's query reaches the search 80 ms after the last keystroke
// (blank at once); with a stored query the results, without one the people row and the recent searches.
class MobileSearchModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY resultsChanged)
    Q_PROPERTY(int segment READ segment WRITE setSegment NOTIFY segmentChanged)
    Q_PROPERTY(QStringList segments READ segments CONSTANT)
    Q_PROPERTY(QVariantList resultRows READ resultRows NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY surfaceChanged)
    Q_PROPERTY(QVariantList peopleRows READ peopleRows NOTIFY surfaceChanged)
public:
    static constexpr int kDelayMs = 80;
    static constexpr int kMaxPeople = 12;

    explicit MobileSearchModel(QObject *parent = nullptr);
    ~MobileSearchModel() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &query() const { return m_query; }
    // The tab bar's field: held back until typing pauses; blank text goes through at once.
    void setQuery(const QString &query);
    bool hasQuery() const;
    int segment() const { return m_segment; }
    void setSegment(int segment);
    static QStringList segments();
    QVariantList resultRows();
    QVariantList recentRows() const;
    QVariantList peopleRows() const;

    // The second line of a recent row (translated).
    static QString statusOf(const model::Chat &chat);
    // Up to 12 distinct people: recent ones first, then the listed chats; never groups or channels.
    static std::vector<model::Chat> peopleOf(
        const std::vector<model::Chat> &recent, const std::vector<model::Chat> &listed);

    // A chat picked from the recent rows or the people row.
    Q_INVOKABLE void openChat(const QString &chatId);
    // A tap on row `row` of resultRows.
    Q_INVOKABLE void openResult(int row);
    Q_INVOKABLE void removeRecent(const QString &chatId);
    Q_INVOKABLE void clearRecent();
    // The field's clear: nothing pending arrives after it.
    Q_INVOKABLE void clear();

signals:
    void appChanged();
    void queryChanged();
    void segmentChanged();
    void resultsChanged();
    void surfaceChanged();
    // The home screen opens the chat.
    void openRequested(const QString &chatId);

private:
    QPointer<state::AppState> m_app;
    QString m_query;
    int m_segment = 0;
    std::vector<sidebar::ResultRow> m_rows;
    std::unique_ptr<sidebar::SearchDebounce> m_debounce;
    util::Links m_links;
};

} // namespace mobile
