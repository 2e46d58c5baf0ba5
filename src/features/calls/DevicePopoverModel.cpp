/*
 * Presents microphones, cameras and outputs as one flat list in which a caption row heads each
 * group. Setting the devices object schedules a load, which builds the rows and marks the chosen
 * ones. Choosing a row runs the switch in the controller and then marks again from the
 * controller's ids, so the marks follow what it remembers and not the click.
 */
#include "features/calls/DevicePopoverModel.h"

#include "features/calls/CallDevices.h"
#include "l10n/L10n.h"

#include <QTimer>

namespace calls {

DevicePopoverModel::DevicePopoverModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int DevicePopoverModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row asked for children has none.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DevicePopoverModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &l = m_lines[size_t(index.row())];
    switch (role) {
    case CaptionRole:
        return l.caption;
    case TextRole:
        return l.text;
    case SelectedRole:
        return l.selected;
    case SectionRole:
        return int(l.section);
    }
    return {};
}

QHash<int, QByteArray> DevicePopoverModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {CaptionRole, "isCaption"}, {TextRole, "text"}, {SelectedRole, "selected"}, {SectionRole, "section"}};
    return names;
}

QObject *DevicePopoverModel::devices() const
{
    return m_devices.data();
}

void DevicePopoverModel::setDevices(QObject *devices)
{
    // An object of another type becomes null here. Setting the same object again does not reload
    // the lists.
    auto *d = qobject_cast<CallDevices *>(devices);
    if (d == m_devices)
        return;
    m_devices = d;
    emit devicesChanged();
    // The lists arrive after the popover has shown its spinner; a popover gone by then reads nothing.
    QTimer::singleShot(0, this, &DevicePopoverModel::load);
}

void DevicePopoverModel::load()
{
    if (!m_devices)
        return;
    CameraController &c = m_devices->controller();
    const QList<rtc::MediaDevice> cameras = c.listCameras();
    const QList<rtc::MediaDevice> mics = c.listMics();
    const QList<rtc::MediaDevice> outputs = c.listOutputs();
    std::vector<Line> lines;
    // An empty group gets no caption either: two microphones, no camera and one output give five
    // rows, caption, two devices, caption, one device. A device without a label shows its id.
    const auto section = [&](Section s, const char *caption, const QList<rtc::MediaDevice> &list) {
        if (list.isEmpty())
            return;
        lines.push_back(Line{s, true, {}, l10n::tr(QString::fromUtf8(caption)), false});
        for (const rtc::MediaDevice &d : list)
            lines.push_back(Line{s, false, d, d.label.isEmpty() ? d.id : d.label, false});
    };
    section(Section::Mic, "МИКРОФОН", mics);
    section(Section::Camera, "КАМЕРА", cameras);
    section(Section::Output, "ВЫВОД ЗВУКА", outputs);
    // Rows are collected in a local list first, because m_lines may only change between the begin
    // and end of the reset.
    beginResetModel();
    m_lines = std::move(lines);
    markSelected();
    endResetModel();
    m_loading = false;
    emit loadingChanged();
}

// A device is compared with the choice of its own section, as the same id could occur in two.
// Before any choice in a section nothing there is marked.
void DevicePopoverModel::markSelected()
{
    if (!m_devices)
        return;
    CameraController &c = m_devices->controller();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line &l = m_lines[i];
        if (l.caption)
            continue;
        const std::optional<QString> &chosen = l.section == Section::Mic ? c.selectedMicId()
            : l.section == Section::Camera                               ? c.selectedCameraId()
                                                                         : c.selectedOutputId();
        const bool selected = chosen && *chosen == l.device.id;
        if (selected != l.selected) {
            l.selected = selected;
            // While loading, rows are not announced one by one; the reset around this call makes
            // views read them anew.
            if (!m_loading)
                emit dataChanged(index(int(i)), index(int(i)), {SelectedRole});
        }
    }
}

void DevicePopoverModel::choose(int row)
{
    if (row < 0 || row >= int(m_lines.size()) || m_lines[size_t(row)].caption)
        return;
    // Section and device are passed as copies, so a reload that replaces the rows during the
    // switch does not affect it.
    auto running = runChoice(m_lines[size_t(row)].section, m_lines[size_t(row)].device);
    Q_UNUSED(running);
}

QCoro::Task<void> DevicePopoverModel::runChoice(Section section, rtc::MediaDevice device)
{
    QPointer<DevicePopoverModel> self(this);
    QPointer<CallDevices> devices = m_devices;
    if (!devices)
        co_return;
    CameraController &c = devices->controller();
    if (section == Section::Mic)
        co_await c.applyMic(device);
    else if (section == Section::Camera)
        co_await c.applyCamera(device);
    else
        co_await c.applyOutput(device);
    // The popover may be closed while the device is switching; the switch goes on and only the
    // marking is skipped.
    if (self)
        self->markSelected();
}

} // namespace calls
