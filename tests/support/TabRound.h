#pragma once

// Walking a modal screen's controls by Tab in a test.
#include <QCoreApplication>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

// Presses Tab until a control comes round again, then Shift+Tab the same round backwards: every stop must lie in
// `modal`, and Shift+Tab from the round's first control must land on its last. What went wrong, or nothing; the
// round's controls in Tab order into `stops` when given.
inline QString tabGoesRoundInside(QQuickWindow *window, QQuickItem *modal, QList<QQuickItem *> *stops = nullptr)
{
    const auto named = [](QQuickItem *item) {
        return item
            ? QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0) + u' ' + item->objectName()
            : QStringLiteral("nothing");
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
        return window->activeFocusItem();
    };
    QList<QQuickItem *> seen;
    qsizetype roundStart = -1;
    for (int i = 0; i < 120 && roundStart < 0; ++i) {
        QQuickItem *at = press(Qt::Key_Tab, {});
        if (!modal || !at || (at != modal && !modal->isAncestorOf(at)))
            return QStringLiteral("Tab left the modal for ") + named(at);
        roundStart = seen.indexOf(at);
        if (roundStart < 0)
            seen.append(at);
    }
    if (roundStart < 0)
        return QStringLiteral("Tab never came round");
    const QList<QQuickItem *> round = seen.mid(roundStart);
    if (round.size() < 2)
        return QStringLiteral("a round of one control");
    if (stops)
        *stops = round;
    // From the round's first control: its last, then on down the same round, and past the first to the last.
    for (qsizetype i = round.size() - 1; i >= -1; --i) {
        QQuickItem *want = round[i < 0 ? round.size() - 1 : i];
        QQuickItem *at = press(Qt::Key_Backtab, Qt::ShiftModifier);
        if (at != want)
            return QStringLiteral("Shift+Tab went to %1, not %2").arg(named(at), named(want));
    }
    return {};
}

// The first of `stops` in the tree under `item`, in the order of its children as Tab walks them.
inline QQuickItem *firstStopIn(QQuickItem *item, const QList<QQuickItem *> &stops)
{
    for (QQuickItem *child : item->childItems()) {
        if (stops.contains(child))
            return child;
        if (QQuickItem *found = firstStopIn(child, stops))
            return found;
    }
    return nullptr;
}

// Keys held by an item of `modal` that is no Tab stop: the modal itself, then the item around each control of the
// round (`stops`, as `tabGoesRoundInside` found it) that holds no control before it. Tab must go to the modal's
// first control or that control, Shift+Tab to the control before it; never out of the modal. What went wrong, or
// nothing.
inline QString tabGoesOnFromItemsNoStop(QQuickWindow *window, QQuickItem *modal, const QList<QQuickItem *> &stops)
{
    const auto named = [](QQuickItem *item) {
        return item
            ? QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0) + u' ' + item->objectName()
            : QStringLiteral("nothing");
    };
    const auto press = [&](QQuickItem *from, bool forward) {
        from->forceActiveFocus();
        if (window->activeFocusItem() != from)
            return static_cast<QQuickItem *>(nullptr);
        QTest::keyClick(window, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::processEvents();
        return window->activeFocusItem();
    };
    // (A focus scope gives the keys on to the control of it that had them: nothing to try then.)
    QQuickItem *first = press(modal, true);
    if (first && !stops.contains(first))
        return QStringLiteral("Tab from the modal itself went to %1").arg(named(first));
    int tried = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QQuickItem *stop = stops[i];
        QQuickItem *before = stops[(i + stops.size() - 1) % stops.size()];
        QQuickItem *around = stop->parentItem();
        while (around && around != modal && around->activeFocusOnTab())
            around = around->parentItem();
        if (!around || around == modal || around == before || around->isAncestorOf(before))
            continue;
        // Only an item whose first control is this one: the next in reading order is then the control itself.
        if (firstStopIn(around, stops) != stop)
            continue;
        QQuickItem *forward = press(around, true);
        if (!forward)
            continue; // it cannot hold the keys
        ++tried;
        if (forward != stop)
            return QStringLiteral("Tab from %1 went to %2, not %3").arg(named(around), named(forward), named(stop));
        QQuickItem *backward = press(around, false);
        if (backward != before)
            return QStringLiteral("Shift+Tab from %1 went to %2, not %3")
                .arg(named(around), named(backward), named(before));
    }
    return tried > 0 ? QString() : QStringLiteral("no item without a Tab stop around a control");
}
