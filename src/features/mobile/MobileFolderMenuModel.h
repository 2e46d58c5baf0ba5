#pragma once

#include "features/mobile/MobileFolderRules.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QPointer>
#include <QtQmlIntegration>

namespace mobile {

// A folder's menu: its entries, where the panel opens, and what each entry does.
class MobileFolderMenuModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString folderId READ folderId WRITE setFolderId NOTIFY changed)
    // {label, icon, danger, separatorAbove} per entry.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit MobileFolderMenuModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &folderId() const { return m_folderId; }
    void setFolderId(const QString &id);
    QVariantList entries() const;

    Q_INVOKABLE static QPointF origin(QPointF anchor, double width, double height)
    {
        return folderMenuOrigin(anchor, QSizeF(width, height));
    }
    // Carries out entry `index`, then says what follows: one of the shell's pages, or the menu's close.
    Q_INVOKABLE void activate(int index);

signals:
    void changed();
    void editRequested();
    void addChatsRequested();
    void manageRequested();
    void closeRequested();

private:
    std::vector<FolderMenuEntry> currentEntries() const;

    QPointer<state::AppState> m_app;
    QString m_folderId;
};

} // namespace mobile
