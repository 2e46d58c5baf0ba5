/*
 * Builds QML views as items over a window and takes them down again. show() creates, parents and
 * sizes an entry; remove() detaches it at once and deletes it later. openOnly() runs both around
 * one process-wide pointer.
 */
#include "widgets/RootLayer.h"

#include <QDebug>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace widgets {

namespace {
constexpr double kRootLayerZ = 100000;

// Turns null by itself when the entry dies with its window.
QPointer<QQuickItem> &onlyEntry()
{
    static QPointer<QQuickItem> entry;
    return entry;
}
} // namespace

RootLayer::RootLayer(QObject *parent)
    : QObject(parent)
{ }

QQuickItem *RootLayer::show(QQuickItem *from, const QUrl &view, const QVariantMap &properties)
{
    QQmlEngine *engine = from ? qmlEngine(from) : nullptr;
    if (!engine || !from->window())
        return nullptr;
    QQmlComponent component(engine, view);
    QObject *made = component.createWithInitialProperties(properties, qmlContext(from));
    auto *entry = qobject_cast<QQuickItem *>(made);
    if (!entry) {
        qWarning().noquote() << "[RootLayer]" << view.toString() << "failed:" << component.errorString();
        delete made;
        return nullptr;
    }
    QQuickItem *root = from->window()->contentItem();
    // The root item, not the garbage collector, now decides when the entry dies.
    QQmlEngine::setObjectOwnership(entry, QQmlEngine::CppOwnership);
    entry->setParent(root);
    entry->setParentItem(root);
    entry->setZ(kRootLayerZ);
    entry->setSize(root->size());
    QObject::connect(root, &QQuickItem::widthChanged, entry, [entry, root] { entry->setSize(root->size()); });
    QObject::connect(root, &QQuickItem::heightChanged, entry, [entry, root] { entry->setSize(root->size()); });
    return entry;
}

void RootLayer::remove(QQuickItem *entry)
{
    // No parent item means removed already and awaiting deletion.
    if (!entry || !entry->parentItem())
        return;
    entry->setVisible(false);
    entry->setParentItem(nullptr);
    // Deferred, since the call may come from the entry's own handler.
    entry->deleteLater();
}

void RootLayer::openOnly(QQuickItem *from, const QUrl &view, const QVariantMap &properties)
{
    // Removed first, so a failed show() leaves no entry and a null pointer.
    remove(onlyEntry());
    onlyEntry() = show(from, view, properties);
}

} // namespace widgets
