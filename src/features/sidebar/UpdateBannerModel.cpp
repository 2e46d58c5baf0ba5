/*
 * Feeds each update banner from one service pointer, shared through a function-local static
 * object. setSharedService stores the pointer and signals it; a banner reads the stored pointer
 * when built and then follows the signal, so creation order does not matter. Q_OBJECT in this
 * source file requires the .moc include at its end.
 */
#include "features/sidebar/UpdateBannerModel.h"

namespace sidebar {
namespace {

// Carries the shared service to every banner.
class SharedService : public QObject
{
    Q_OBJECT
public:
    QPointer<services::UpdateService> service;
signals:
    void serviceChanged(services::UpdateService *service);
};

SharedService &shared()
{
    static SharedService instance;
    return instance;
}

} // namespace

UpdateBannerModel::UpdateBannerModel(QObject *parent)
    : QObject(parent)
{
    setService(shared().service);
    connect(&shared(), &SharedService::serviceChanged, this, &UpdateBannerModel::setService);
}

void UpdateBannerModel::setSharedService(services::UpdateService *service)
{
    // Stored before the signal, so a banner built in a handler already finds the new service.
    shared().service = service;
    emit shared().serviceChanged(service);
}

void UpdateBannerModel::setService(services::UpdateService *service)
{
    // Otherwise the previous service would keep triggering changed.
    disconnect(m_link);
    m_service = service;
    if (service)
        m_link = connect(service, &services::UpdateService::availableChanged, this, &UpdateBannerModel::changed);
    emit changed();
}

QString UpdateBannerModel::version() const
{
    if (!m_service)
        return {};
    const auto info = m_service->available();
    return info ? info->version : QString();
}

bool UpdateBannerModel::apply()
{
    return m_service && m_service->apply();
}

void UpdateBannerModel::dismiss()
{
    if (m_service)
        m_service->dismiss();
}

} // namespace sidebar

#include "UpdateBannerModel.moc"
