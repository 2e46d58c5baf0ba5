#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

namespace mobilechat {

// The source tiles of the attachment sheet, two to a row: gallery, file, audio and, where polls may be
// started (groups and channels), poll. With an odd count the last tile fills its row alone.
class MobileAttachSheetTiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pollAllowed READ pollAllowed WRITE setPollAllowed NOTIFY tilesChanged)
    // {source, label, icon, wide} per tile, in order; `source` "poll" runs the poll action.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
public:
    using QObject::QObject;

    bool pollAllowed() const { return m_pollAllowed; }
    void setPollAllowed(bool on);
    QVariantList tiles() const;

signals:
    void tilesChanged();

private:
    bool m_pollAllowed = false;
};

} // namespace mobilechat
