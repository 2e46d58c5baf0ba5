#pragma once

// What each frame of a motion changed, for finding what still runs between a motion's first frame and its
// settled one: when each frame was polished, synchronised and swapped, where the message lists stood, the
// changes of a model meanwhile, and the items the frame found changed (by their path in the tree and what
// changed on them, counted). A diagnostic only: walking the tree at every frame costs more than the frame.
// Reads Qt Quick's private item and window state, which the public API does not show.

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtQml/private/qabstractanimationjob_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <cstdio>
#include <map>

namespace benchfig {

class FrameTrace : public QObject
{
public:
    explicit FrameTrace(QQuickWindow &window, int itemsPerFrame = 12)
        : m_window(window)
        , m_items(itemsPerFrame)
    {
        connect(
            &window, &QQuickWindow::afterAnimating, this,
            [this] {
                note(QStringLiteral("polished, %1 animations running")
                         .arg(QQmlAnimationTimer::instance()->runningAnimationCount()));
            },
            Qt::DirectConnection);
        connect(
            &window, &QQuickWindow::beforeSynchronizing, this,
            [this] {
                if (!m_on)
                    return;
                QString lists;
                listsUnder(m_window.contentItem(), lists);
                note(QStringLiteral("  sync%1").arg(lists));
                std::map<QString, int> changed;
                changedUnder(m_window.contentItem(), changed);
                int shown = 0;
                for (const auto &[what, count] : changed) {
                    if (++shown > m_items) {
                        m_lines << QStringLiteral("      ... %1 more").arg(changed.size() - size_t(m_items));
                        break;
                    }
                    m_lines << QStringLiteral("      %1 x%2").arg(what).arg(count);
                }
            },
            Qt::DirectConnection);
        connect(
            &window, &QQuickWindow::frameSwapped, this, [this] { note(QStringLiteral("  swapped")); },
            Qt::DirectConnection);
    }

    // Notes the model's changes beside the frames.
    void watch(QAbstractItemModel *model)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { note(QStringLiteral("  model reset")); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            note(QStringLiteral("  model rows %1-%2 inserted").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            note(QStringLiteral("  model rows %1-%2 removed").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            note(QStringLiteral("  model rows %1-%2 changed").arg(from.row()).arg(to.row()));
        });
    }

    void start()
    {
        m_lines.clear();
        m_clock.start();
        m_on = true;
    }
    void stop(const char *what)
    {
        m_on = false;
        std::printf("trace of %s:\n%s\n", what, qPrintable(m_lines.join(QLatin1Char('\n'))));
        std::fflush(stdout);
    }

private:
    void note(const QString &what)
    {
        if (m_on)
            m_lines << QStringLiteral("%1 ms %2").arg(double(m_clock.nsecsElapsed()) / 1e6, 6, 'f', 1).arg(what);
    }
    static QString label(const QQuickItem *item)
    {
        QString s = QString::fromLatin1(item->metaObject()->className());
        if (!item->objectName().isEmpty())
            s += QLatin1Char('#') + item->objectName();
        return s;
    }
    // The item and up to four of its ancestors.
    static QString path(QQuickItem *item)
    {
        QStringList parts;
        for (QQuickItem *up = item; up && parts.size() < 5; up = up->parentItem())
            parts.prepend(label(up));
        return parts.join(QLatin1Char('>'));
    }
    static void changedUnder(QQuickItem *item, std::map<QString, int> &out)
    {
        const QQuickItemPrivate *d = QQuickItemPrivate::get(item);
        if (d->dirtyAttributes)
            out[path(item) + QLatin1Char(' ') + d->dirtyToString()]++;
        for (QQuickItem *child : item->childItems())
            changedUnder(child, out);
    }
    static void listsUnder(QQuickItem *item, QString &out)
    {
        if (item->objectName() == QLatin1String("messageList") && item->inherits("QQuickListView"))
            out += QStringLiteral(" [message list %1, contentY %2 of %3, %4 rows]")
                       .arg(item->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                       .arg(item->property("contentY").toDouble(), 0, 'f', 0)
                       .arg(item->property("contentHeight").toDouble(), 0, 'f', 0)
                       .arg(item->property("count").toInt());
        for (QQuickItem *child : item->childItems())
            listsUnder(child, out);
    }

    QQuickWindow &m_window;
    int m_items;
    QElapsedTimer m_clock;
    bool m_on = false;
    QStringList m_lines;
};

} // namespace benchfig
