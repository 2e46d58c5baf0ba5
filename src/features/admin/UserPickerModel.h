#pragma once

#include "models/UserResult.h"
#include "state/AppState.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace admin {

// The user multi-picker: a server search 300 ms after the last change of the query (from three code points),
// without the excluded ids, and the chosen users in the order they were chosen.
class UserPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QStringList excludedIds READ excludedIds WRITE setExcludedIds NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(QVariantList chosen READ chosen NOTIFY changed)
    Q_PROPERTY(QStringList chosenIds READ chosenIds NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    explicit UserPickerModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QStringList &excludedIds() const { return m_excluded; }
    void setExcludedIds(const QStringList &ids);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QVariantList results() const;
    QVariantList chosen() const;
    QStringList chosenIds() const;
    bool loading() const { return m_loading; }
    // The line shown instead of an empty result list (untranslated).
    QString status() const;

    Q_INVOKABLE void toggle(const QString &userId);
    // Runs the pending search now (the debounce's end).
    QCoro::Task<> search(QString query);

    static constexpr int kDebounceMs = 300;

signals:
    void appChanged();
    void changed();
    void chosenChanged();

private:
    QVariantMap rowOf(const model::UserResult &user) const;

    QPointer<state::AppState> m_app;
    QStringList m_excluded;
    QString m_query;
    std::vector<model::UserResult> m_results;
    std::vector<model::UserResult> m_chosen;
    bool m_loading = false;
    QTimer m_debounce;
};

} // namespace admin
