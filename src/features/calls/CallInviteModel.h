#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace calls {

// The invite picker's rows: the direct-chat partners not in the running call, in chat-list order, and the
// ticked ones in the order they were ticked. The selection lives as long as the picker; a candidate who
// joins the call meanwhile drops out of the rows and of the selection.
class CallInviteModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY selectionChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, GradientRole, InitialsRole, StatusRole, PhotoRole, SelectedRole };

    struct Row
    {
        QString id;
        QString name;
        QString gradient;
        QString initials;
        QString status;
        QString photo;
        bool operator==(const Row &) const = default;
    };

    explicit CallInviteModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *app() const { return m_app.data(); }
    void setApp(QObject *app);
    int count() const { return int(m_rows.size()); }
    int selectedCount() const { return int(m_selected.size()); }
    const QStringList &selected() const { return m_selected; }
    QString addLabel() const { return addLabelFor(selectedCount()); }

    static QString addLabelFor(int count);

    Q_INVOKABLE void toggle(const QString &id);
    // Invites the ticked people (nothing while none is ticked); the picker closes.
    Q_INVOKABLE void add();
    Q_INVOKABLE void close();

    void refresh();

signals:
    void appChanged();
    void rowsChanged();
    void selectionChanged();

private:
    QPointer<QObject> m_app;
    std::vector<Row> m_rows;
    QStringList m_selected;
};

} // namespace calls
