#pragma once

#include "models/Chat.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <functional>
#include <vector>

namespace chat {

// The rows of the forward picker for a query: the saved-messages entry first (once the user's saved chat id
// is known and "Избранное" matches), then every other chat of the list whose name matches, archived and
// hidden ones included. Texts are not translated.
std::vector<model::Chat> forwardPickerRows(const std::vector<model::Chat> &chats, const QString &savedChatId,
    const std::function<bool(const QString &)> &isSaved, const QString &query);
QString forwardPickerSubtitle(const model::Chat &chat);

// The picker's view model: the rows for the typed query.
class ForwardPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit ForwardPickerModel(QObject *parent = nullptr);
    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    QVariantList rows() const;

signals:
    void appChanged();
    void rowsChanged();

private:
    QPointer<state::AppState> m_app;
    QString m_query;
};

} // namespace chat
