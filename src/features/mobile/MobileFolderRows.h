#pragma once

#include "features/mobile/MobileFolderRowSync.h"
#include "features/mobile/MobileFolderRules.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QPointer>
#include <QtQmlIntegration>

namespace mobile {

struct FolderRow
{
    QString folderId;
    QString name;
    QString emoji;
    QString color;
    int unread = 0;
    QString caption; // "n чатов"
    bool selected = false;
    bool builtIn = false;

    enum Role {
        FolderIdRole = Qt::UserRole + 1,
        NameRole,
        EmojiRole,
        ColorRole,
        UnreadRole,
        CaptionRole,
        SelectedRole,
        BuiltInRole
    };
    QString key() const { return folderId; }
    QVariant data(int role) const;
    static QList<int> changedRoles(const FolderRow &a, const FolderRow &b);
};

// The folders of the folder strip (every folder, the built-in one first) and of the folder manager (the user's
// own only), with their unread totals, chat counts and the selection; and the folder actions of both pages.
class MobileFolderRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool withBuiltIn READ withBuiltIn WRITE setWithBuiltIn NOTIFY withBuiltInChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QVariantList recommended READ recommended CONSTANT)
public:
    explicit MobileFolderRows(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool withBuiltIn() const { return m_withBuiltIn; }
    void setWithBuiltIn(bool on);
    int count() const { return rowCount(); }
    QString selectedId() const;
    static QVariantList recommended();
    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    const std::vector<FolderRow> &rows() const { return m_rows; }

    Q_INVOKABLE void select(const QString &folderId);
    // Deletes at once and says so: "Папка «<name>» удалена".
    Q_INVOKABLE void remove(const QString &folderId);
    // A new "Новая папка" with the defaults; its id, for the editor.
    Q_INVOKABLE QString create();
    // A ready-made folder, then "Папка «<name>» добавлена".
    Q_INVOKABLE void addRecommended(int index);
    // A drop in this list: `to` counts the rows without the dragged one.
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE static int dropIndex(int from, double offset, double rowHeight, int count)
    {
        return folderDropIndex(from, offset, rowHeight, count);
    }

signals:
    void appChanged();
    void withBuiltInChanged();
    void countChanged();
    void selectedIdChanged();

private:
    template <typename M, typename R> friend void syncRows(M &, std::vector<R> &, const std::vector<R> &);
    std::vector<FolderRow> m_rows;
    void rebuild();

    QPointer<state::AppState> m_app;
    bool m_withBuiltIn = true;
    QString m_lastSelected;
    util::Links m_links;
};

} // namespace mobile
