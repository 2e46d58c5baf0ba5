#pragma once

#include "state/AppState.h"
#include "state/stores/MessageListModel.h"
#include "util/Links.h"

#include <QIdentityProxyModel>
#include <QPointer>
#include <QtQmlIntegration>

namespace conversation {

// The rows of a message list (the wide one and the narrow one): the open chat's list model, or inside a comment
// thread a list of the thread's root and its comments kept in step with it. Every row also names its message's
// index in the open chat's list (`messageIndex`), the one index the row's actions, keys and jumps use in both
// cases.
class MessageRows : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // The list the rows come from, for the scrolling controller.
    Q_PROPERTY(state::MessageListModel *rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool thread READ thread NOTIFY rowsChanged)
public:
    explicit MessageRows(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    state::MessageListModel *rows() const;
    bool thread() const { return !m_root.isEmpty(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The open chat's index of the message a row shows (-1 outside the rows), and back.
    Q_INVOKABLE int messageIndex(int row) const;
    Q_INVOKABLE int rowOfMessage(int messageIndex) const;

signals:
    void appChanged();
    void rowsChanged();

private:
    void follow();
    void rebuild();
    void sourceDataChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);

    QPointer<state::AppState> m_app;
    util::Links m_links;
    QString m_root; // the open thread's root message id
    state::MessageListModel m_thread;
    QList<int> m_indexMap; // thread row -> index in the open chat's list
    QHash<const model::Message *, int> m_threadRow;
};

} // namespace conversation
