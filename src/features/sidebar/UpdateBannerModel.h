#pragma once

#include "services/update/UpdateService.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace sidebar {

// What the sidebar's update banner shows of the window's update service: the offered version, and the two
// things the user can do with it.
class UpdateBannerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
public:
    explicit UpdateBannerModel(QObject *parent = nullptr);

    // The main window's service (none in windows without one); banners made before and after follow it.
    static void setSharedService(services::UpdateService *service);
    void setService(services::UpdateService *service);

    bool shown() const { return m_service && m_service->available().has_value(); }
    QString version() const;
    // False when the release could not be opened (the view then tells the user).
    Q_INVOKABLE bool apply();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    QPointer<services::UpdateService> m_service;
    QMetaObject::Connection m_link;
};

} // namespace sidebar
