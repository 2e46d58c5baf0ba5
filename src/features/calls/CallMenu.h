#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <variant>

namespace calls {

struct CallMenuItem
{
    QString icon = {}; // SVG path data in a 24 × 24 box
    QString label = {};
    std::function<void()> onTap = {};
    bool danger = false;
    bool disabled = false;
    bool checked = false;
    QString hint = {};
    bool keepOpen = false;
};

struct CallMenuHeader
{
    QString name = {};
    std::function<void()> onTap = {};
};

struct CallMenuSection
{
    QString title = {};
};

struct CallMenuSeparator
{ };

struct CallMenuRadio
{
    QString label = {};
    bool selected = false;
    std::function<void()> onSelect = {};
    QString hint = {};
};

// A value from 0 to 2, shown as a percentage.
struct CallMenuSlider
{
    QString label = {};
    double value = 1;
    std::function<void(double)> onChanged = {};
};

using CallMenuEntry
    = std::variant<CallMenuItem, CallMenuHeader, CallMenuSection, CallMenuSeparator, CallMenuRadio, CallMenuSlider>;
using CallMenuBuilder = std::function<QList<CallMenuEntry>()>;

constexpr double kCallMenuWidth = 244;
constexpr double kCallMenuMargin = 8;

// The height the panel is placed by: its padding and each entry's row.
double callMenuHeight(const QList<CallMenuEntry> &entries);
// The panel's top-left corner: right of and below the anchor, flipped left or up where it would leave the
// window. A panel taller than the window is pinned to the top margin.
QPointF placeCallMenu(QPointF anchor, double height, QSizeF window);
// A slider's value kept in 0..2.
double clampSliderValue(double v);

// The one floating menu of a call view. `show` puts a menu up at an anchor in the view's coordinates,
// built by a builder that runs again whenever the menu redraws (after an action that keeps it open, and when
// the view's size changes); the returned close call removes that menu once and never a later one.
class CallMenuOverlay : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call screen")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(double menuX READ menuX NOTIFY placeChanged)
    Q_PROPERTY(double menuY READ menuY NOTIFY placeChanged)
    Q_PROPERTY(double menuWidth READ menuWidth CONSTANT)
    Q_PROPERTY(double estimatedHeight READ estimatedHeight NOTIFY placeChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY placeChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY placeChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        IconRole,
        LabelRole,
        DangerRole,
        DisabledRole,
        CheckedRole,
        HintRole,
        KeepOpenRole,
        SelectedRole,
        ValueRole,
        PercentRole,
        InitialsRole,
        GradientRole,
        EnabledRole,
    };

    explicit CallMenuOverlay(QObject *parent = nullptr);

    std::function<void()> show(QPointF anchor, CallMenuBuilder builder);
    // Closes whatever menu is up (Escape, a click outside); nothing when none is.
    Q_INVOKABLE void close();
    // A click on a row: an item, a header or a radio.
    Q_INVOKABLE void activate(int row);
    // A press or drag at `x` on a slider's track `trackWidth` wide.
    Q_INVOKABLE void slideTo(int row, double x, double trackWidth);
    // One wheel notch; `down` lowers the value.
    Q_INVOKABLE void wheelStep(int row, bool down);
    Q_INVOKABLE void resetSlider(int row);
    void setSliderValue(int row, double value);
    // Builds the open menu again from fresh state.
    void refresh() { rebuild(); }

    bool isOpen() const { return m_open; }
    double menuX() const { return m_place.x(); }
    double menuY() const { return m_place.y(); }
    double menuWidth() const { return kCallMenuWidth; }
    double estimatedHeight() const { return m_height; }
    double viewWidth() const { return m_view.width(); }
    void setViewWidth(double w);
    double viewHeight() const { return m_view.height(); }
    void setViewHeight(double h);
    const QList<CallMenuEntry> &entries() const { return m_entries; }
    // The row of the first item, radio or header with this label (or name); -1 when none.
    int rowOf(const QString &label) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void openChanged();
    void placeChanged();

private:
    void rebuild();
    void closeMenu(quint64 generation);
    void place();

    bool m_open = false;
    quint64 m_generation = 0;
    QPointF m_anchor;
    QSizeF m_view{1100, 800};
    QPointF m_place;
    double m_height = 0;
    CallMenuBuilder m_builder;
    QList<CallMenuEntry> m_entries;
    // A slider keeps its own value while its menu stays open.
    QHash<int, double> m_sliderValues;
};

} // namespace calls
