/*
 * Declares a QML item that paints the image of a cropper model it does not own.
 */
#pragma once

#include "features/profile/PhotoCropModel.h"
#include "widgets/ShownPaintedItem.h"

#include <QPointer>
#include <QtQmlIntegration>

namespace profile {

// Paints the cropper's decoded image over the item's whole size.
class PhotoCropImage : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(profile::PhotoCropModel *model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit PhotoCropImage(QQuickItem *parent = nullptr);
    PhotoCropModel *model() const { return m_model; }
    void setModel(PhotoCropModel *model);
    void paint(QPainter *painter) override;

signals:
    void modelChanged();

private:
    // Turns null when the model is deleted, as the host does after the card closes, so paint() has
    // to check it.
    QPointer<PhotoCropModel> m_model;
};

} // namespace profile
