#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QImage>
#include <QTimer>
#include <QtQmlIntegration>

#include <memory>

namespace rlottie {
class Animation;
}

namespace auth {

// A Lottie animation from the resources ("lottie/newmail.json" is ":/assets/lottie/newmail.json"), drawn by
// rlottie frame by frame while the item is visible in a shown window (not minimised), looping.
class LottieItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LottieAnimation)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY sourceChanged)
public:
    explicit LottieItem(QQuickItem *parent = nullptr);
    ~LottieItem() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool loaded() const { return m_animation != nullptr; }
    int frame() const { return m_frame; }
    int frameCount() const;

    // One frame of the animation at `size` (tests and the first paint).
    QImage renderFrame(int frame, QSize size) const;

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void frameChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void advance();
    void updateRunning();

    QString m_source;
    std::unique_ptr<rlottie::Animation> m_animation;
    QTimer m_timer;
    QMetaObject::Connection m_windowLink;
    int m_frame = 0;
};

} // namespace auth
