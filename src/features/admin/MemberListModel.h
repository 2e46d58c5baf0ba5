#pragma once

#include "models/ChatMember.h"
#include "state/AppState.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace admin {

// The loaded member list of one chat as the members, administrators and banned pages show it: every member,
// only the owners and admins ("admins"), or only the banned ("banned"); with whether the "⋯" actions are
// offered for a row. Rebuilt when the state reloads the list.
class MemberListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Who the add-members picker never offers: every loaded member and the user.
    Q_PROPERTY(QStringList excludedFromPicker READ excludedFromPicker NOTIFY rebuilt)
public:
    enum Role {
        MemberIdRole = Qt::UserRole + 1,
        NameRole,
        InitialsRole,
        GradientRole,
        PhotoRole,
        RoleRole,
        TitleRole,
        RestrictedRole,
        MenuShownRole,
    };

    explicit MemberListModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &id);
    const QString &filter() const { return m_filter; }
    void setFilter(const QString &filter);
    int count() const { return int(m_rows.size()); }
    QStringList excludedFromPicker() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilds from the state's list (called on every reload).
    void reload();

signals:
    void appChanged();
    void chatIdChanged();
    void filterChanged();
    void countChanged();
    void rebuilt();

private:
    struct Row
    {
        model::ChatMember member;
        bool menuShown = false;
    };

    QPointer<state::AppState> m_app;
    QString m_chatId;
    QString m_filter = QStringLiteral("all");
    std::vector<Row> m_rows;
    QList<QMetaObject::Connection> m_links;
};

} // namespace admin
