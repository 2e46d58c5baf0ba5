/*
 * Drives a single popup menu as a list model whose rows come from a caller's builder. `show`
 * stores the builder and anchor, fills the rows, places the panel and then announces it open;
 * `rebuild` runs the builder again while the menu is up. Clicks enter through `activate`, slider
 * input through `setSliderValue`, and both run the callbacks held in the entries. Since a callback
 * may open another menu, `m_generation` numbers each `show`, and closing needs the matching
 * number.
 */
#include "features/calls/CallMenu.h"

#include "util/Identity.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace calls {

namespace {

// Merges several lambdas into one callable, so `std::visit` picks the branch by entry type and a
// type without a branch fails to compile.
template <typename... F> struct Overloaded : F...
{
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

double rowHeight(const CallMenuEntry &entry)
{
    // With the panel's padding of 10, an item, a separator and a slider add up to 10 + 32 + 11 +
    // 44 = 97.
    return std::visit(
        Overloaded{[](const CallMenuSection &) { return 22.0; }, [](const CallMenuSeparator &) { return 11.0; },
            [](const CallMenuRadio &) { return 30.0; }, [](const CallMenuSlider &) { return 44.0; },
            [](const CallMenuItem &) { return 32.0; }, [](const CallMenuHeader &) { return 46.0; }},
        entry);
}

QString kindOf(const CallMenuEntry &entry)
{
    // Indexed by the variant's position, so the names must stay in the order of the types in
    // `CallMenuEntry`.
    static const char *const names[] = {"item", "header", "section", "separator", "radio", "slider"};
    return QString::fromLatin1(names[entry.index()]);
}

bool sameKinds(const QList<CallMenuEntry> &a, const QList<CallMenuEntry> &b)
{
    // Compares the length and the type at each position, not the contents.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const CallMenuEntry &x, const CallMenuEntry &y) { return x.index() == y.index(); });
}

} // namespace

double callMenuHeight(const QList<CallMenuEntry> &entries)
{
    double h = 10;
    for (const CallMenuEntry &e : entries)
        h += rowHeight(e);
    return h;
}

QPointF placeCallMenu(QPointF anchor, double height, QSizeF window)
{
    // Bounds cross in a window smaller than the menu: max(lo, min(hi, v)) then keeps the margin.
    const double w = window.width();
    const double h = window.height();
    double x = anchor.x();
    // In a window 1100 wide, an anchor at 1000 would end at 1244, past 1092, so the panel flips to
    // 1000 - 244 = 756. The `min` also keeps it inside the right margin when the anchor itself
    // lies close to or beyond the edge.
    if (x + kCallMenuWidth > w - kCallMenuMargin)
        x = std::max(kCallMenuMargin, std::min(w - kCallMenuWidth - kCallMenuMargin, anchor.x() - kCallMenuWidth));
    double y = anchor.y();
    if (y + height > h - kCallMenuMargin)
        y = std::max(kCallMenuMargin, std::min(h - height - kCallMenuMargin, anchor.y() - height));
    return {x, y};
}

double clampSliderValue(double v)
{
    // NaN is caught first because comparisons with it are false and `min` and `max` would not give
    // a meaningful bound.
    if (std::isnan(v))
        return 0;
    return std::max(0.0, std::min(2.0, v));
}

CallMenuOverlay::CallMenuOverlay(QObject *parent)
    : QAbstractListModel(parent)
{ }

std::function<void()> CallMenuOverlay::show(QPointF anchor, CallMenuBuilder builder)
{
    // From here on the close calls of earlier menus no longer match and do nothing.
    const quint64 generation = ++m_generation;
    m_anchor = anchor;
    m_builder = std::move(builder);
    beginResetModel();
    // Slider values are keyed by row number and would otherwise land on the new menu's rows.
    m_sliderValues.clear();
    m_entries = m_builder ? m_builder() : QList<CallMenuEntry>{};
    endResetModel();
    // Placed before `openChanged`, so a view that reacts to the opening reads the new position.
    // Replacing an open menu emits no `openChanged`.
    place();
    if (!m_open) {
        m_open = true;
        emit openChanged();
    }
    // The weak pointer lets the caller keep this function longer than the overlay lives.
    return [self = QPointer<CallMenuOverlay>(this), generation] {
        if (self)
            self->closeMenu(generation);
    };
}

void CallMenuOverlay::close()
{
    closeMenu(m_generation);
}

void CallMenuOverlay::closeMenu(quint64 generation)
{
    if (!m_open || generation != m_generation)
        return;
    m_open = false;
    // Frees what the builder captured. The entries stay until the next `show`, so the rows can
    // still be read after closing.
    m_builder = {};
    emit openChanged();
}

void CallMenuOverlay::rebuild()
{
    if (!m_open || !m_builder)
        return;
    QList<CallMenuEntry> fresh = m_builder();
    // With unchanged kinds a `dataChanged` is enough: the view keeps its delegates, and a slider
    // being dragged keeps its stored value. A different shape shifts rows, so the model resets and
    // the stored values go.
    if (sameKinds(fresh, m_entries)) {
        m_entries = std::move(fresh);
        // An empty list has no last row to name in the signal.
        if (!m_entries.isEmpty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
    } else {
        beginResetModel();
        m_sliderValues.clear();
        m_entries = std::move(fresh);
        endResetModel();
    }
    place();
}

void CallMenuOverlay::place()
{
    const double height = callMenuHeight(m_entries);
    const QPointF at = placeCallMenu(m_anchor, height, m_view);
    if (at == m_place && height == m_height)
        return;
    m_place = at;
    m_height = height;
    emit placeChanged();
}

void CallMenuOverlay::setViewWidth(double w)
{
    if (w == m_view.width())
        return;
    m_view.setWidth(w);
    rebuild();
    // `rebuild` does nothing while the menu is closed, so the place is worked out here for that
    // case as well.
    place();
    // `viewWidth` notifies through this signal too, and `place` stays silent when the corner and
    // height are unchanged.
    emit placeChanged();
}

void CallMenuOverlay::setViewHeight(double h)
{
    if (h == m_view.height())
        return;
    m_view.setHeight(h);
    rebuild();
    place();
    emit placeChanged();
}

void CallMenuOverlay::activate(int row)
{
    if (!m_open || row < 0 || row >= m_entries.size())
        return;
    const quint64 generation = m_generation;
    // Copies: the action may open another menu, which replaces these entries.
    const CallMenuEntry entry = m_entries.at(row);
    if (const auto *item = std::get_if<CallMenuItem>(&entry)) {
        // A disabled item, or one without an action, leaves the menu open.
        if (item->disabled || !item->onTap)
            return;
        if (!item->keepOpen) {
            // Closed before the action runs, so a menu the action opens is not the one being
            // closed.
            closeMenu(generation);
            item->onTap();
            return;
        }
        item->onTap();
        // Skipped if the action put up another menu; if it closed this one, `rebuild` returns by
        // itself.
        if (generation == m_generation)
            rebuild();
    } else if (const auto *header = std::get_if<CallMenuHeader>(&entry)) {
        closeMenu(generation);
        if (header->onTap)
            header->onTap();
    } else if (const auto *radio = std::get_if<CallMenuRadio>(&entry)) {
        if (radio->onSelect)
            radio->onSelect();
        // The saved number matters here: a menu opened by `onSelect` has a higher one and stays
        // up.
        closeMenu(generation);
    }
}

void CallMenuOverlay::setSliderValue(int row, double value)
{
    if (row < 0 || row >= m_entries.size())
        return;
    const auto *slider = std::get_if<CallMenuSlider>(&m_entries.at(row));
    if (!slider)
        return;
    const double v = clampSliderValue(value);
    // Stored before the callback runs, so a redraw started by the callback already shows the new
    // value.
    m_sliderValues.insert(row, v);
    emit dataChanged(index(row), index(row), {ValueRole, PercentRole});
    // A copy: the callback may redraw the menu.
    const auto onChanged = slider->onChanged;
    if (onChanged)
        onChanged(v);
}

void CallMenuOverlay::slideTo(int row, double x, double trackWidth)
{
    if (trackWidth <= 0)
        return;
    // The track spans 0 to 2: x = 30 on a track of 120 gives 0.5, shown as 50%. A drag past either
    // end is clamped in `setSliderValue`.
    setSliderValue(row, x / trackWidth * 2);
}

void CallMenuOverlay::wheelStep(int row, bool down)
{
    // Starts from the shown value, stored or built: 1.0 goes down to 0.95. A row that is no slider
    // reads as 0 here and is then refused by `setSliderValue`.
    const double now = data(index(row), ValueRole).toDouble();
    setSliderValue(row, now + (down ? -0.05 : 0.05));
}

void CallMenuOverlay::resetSlider(int row)
{
    setSliderValue(row, 1.0);
}

int CallMenuOverlay::rowOf(const QString &label) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        // Compares what `LabelRole` shows, so section titles and slider labels can match as well.
        const QString text = data(index(i), LabelRole).toString();
        if (text == label)
            return i;
    }
    return -1;
}

int CallMenuOverlay::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CallMenuOverlay::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CallMenuEntry &entry = m_entries.at(index.row());
    switch (role) {
    case KindRole:
        return kindOf(entry);
    case IconRole:
        if (const auto *item = std::get_if<CallMenuItem>(&entry))
            return item->icon;
        return QString();
    case LabelRole:
        return std::visit(
            Overloaded{[](const CallMenuItem &e) { return e.label; }, [](const CallMenuHeader &e) { return e.name; },
                [](const CallMenuSection &e) { return e.title; }, [](const CallMenuSeparator &) { return QString(); },
                [](const CallMenuRadio &e) { return e.label; }, [](const CallMenuSlider &e) { return e.label; }},
            entry);
    case DangerRole:
        return std::holds_alternative<CallMenuItem>(entry) && std::get<CallMenuItem>(entry).danger;
    case DisabledRole:
        return std::holds_alternative<CallMenuItem>(entry) && std::get<CallMenuItem>(entry).disabled;
    case CheckedRole:
        return std::holds_alternative<CallMenuItem>(entry) && std::get<CallMenuItem>(entry).checked;
    case HintRole:
        if (const auto *item = std::get_if<CallMenuItem>(&entry))
            return item->hint;
        if (const auto *radio = std::get_if<CallMenuRadio>(&entry))
            return radio->hint;
        return QString();
    case KeepOpenRole:
        return std::holds_alternative<CallMenuItem>(entry) && std::get<CallMenuItem>(entry).keepOpen;
    case SelectedRole:
        return std::holds_alternative<CallMenuRadio>(entry) && std::get<CallMenuRadio>(entry).selected;
    case ValueRole:
    case PercentRole: {
        const auto *slider = std::get_if<CallMenuSlider>(&entry);
        // A value the user has set wins over the one from the builder; rows that are not sliders
        // read as 0.
        const double v = !slider                   ? 0.0
            : m_sliderValues.contains(index.row()) ? m_sliderValues.value(index.row())
                                                   : clampSliderValue(slider->value);
        if (role == ValueRole)
            return v;
        // Rounded rather than cut, so a product just below a whole number, such as 94.9999, still
        // shows 95%.
        return QString::number(std::lround(v * 100)) + QLatin1Char('%');
    }
    case InitialsRole:
    case GradientRole: {
        const auto *header = std::get_if<CallMenuHeader>(&entry);
        if (!header)
            return QString();
        // Derived from the name on request, so the header entry needs to carry nothing else.
        const util::Identity look = util::displayFor(header->name);
        return role == InitialsRole ? look.initials : look.gradient;
    }
    case EnabledRole:
        // Tells whether a click does something. The generic last branch covers sections,
        // separators and sliders; the exact overloads are preferred over it for the other types.
        return std::visit(Overloaded{[](const CallMenuItem &e) { return !e.disabled && bool(e.onTap); },
                              [](const CallMenuHeader &) { return true; }, [](const CallMenuRadio &) { return true; },
                              [](const auto &) { return false; }},
            entry);
    default:
        return {};
    }
}

QHash<int, QByteArray> CallMenuOverlay::roleNames() const
{
    return {{KindRole, "kind"}, {IconRole, "icon"}, {LabelRole, "label"}, {DangerRole, "danger"},
        {DisabledRole, "disabled"}, {CheckedRole, "checked"}, {HintRole, "hint"}, {KeepOpenRole, "keepOpen"},
        {SelectedRole, "selected"}, {ValueRole, "value"}, {PercentRole, "percent"}, {InitialsRole, "initials"},
        {GradientRole, "gradient"}, {EnabledRole, "enabled"}};
}

} // namespace calls
