#pragma once

#include "services/rtc/RoomClient.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <vector>

namespace calls {

class CallDevices;

// The device popover's lines: per kind (microphones, cameras, outputs) a caption and one row per device, the
// selected one marked. A kind without devices has no lines at all. The lists are read once per opening;
// choosing a device switches the call and then reads the marks again.
class DevicePopoverModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *devices READ devices WRITE setDevices NOTIFY devicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    enum Role { CaptionRole = Qt::UserRole + 1, TextRole, SelectedRole, SectionRole };
    enum class Section { Mic, Camera, Output };

    struct Line
    {
        Section section = Section::Mic;
        bool caption = false;
        rtc::MediaDevice device;
        QString text;
        bool selected = false;
    };

    explicit DevicePopoverModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *devices() const;
    void setDevices(QObject *devices);
    bool loading() const { return m_loading; }
    const std::vector<Line> &lines() const { return m_lines; }

    // Switches the call to the device of that row; the popover stays open.
    Q_INVOKABLE void choose(int row);

signals:
    void devicesChanged();
    void loadingChanged();

private:
    void load();
    void markSelected();
    QCoro::Task<void> runChoice(Section section, rtc::MediaDevice device);

    QPointer<CallDevices> m_devices;
    bool m_loading = true;
    std::vector<Line> m_lines;
};

} // namespace calls
