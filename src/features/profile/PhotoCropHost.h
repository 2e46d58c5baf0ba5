#pragma once

#include "features/profile/PhotoCropModel.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace profile {

// The window's cropper slot: the card the layer shows (at most one at a time). Opening a second one cancels
// the first.
class PhotoCropHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(profile::PhotoCropModel *current READ current NOTIFY currentChanged)
public:
    explicit PhotoCropHost(QObject *parent); // no default: QML must use create()
    ~PhotoCropHost() override;
    static PhotoCropHost *of(QQmlEngine *engine);
    static PhotoCropHost *create(QQmlEngine *engine, QJSEngine *);

    PhotoCropModel *current() const { return m_current; }
    // Shows a new card; the host owns it until it closes.
    PhotoCropModel *open(QByteArray bytes, bool avatar, double aspect);

signals:
    void currentChanged();

private:
    QPointer<PhotoCropModel> m_current;
};

} // namespace profile
