/*
 * Holds an address from a message until the user confirms it, then passes it to the system. open()
 * shows the dialog and keeps it together with the address; accept() closes it, checks the address
 * and calls the opener. The dialog pointer is the shown state, so a dialog destroyed elsewhere
 * also counts as closed. Each QML engine has one instance, found through a property on the engine.
 */
#include "features/conversation/LinkConfirm.h"

#include "services/SafeUri.h"
#include "widgets/RootLayer.h"

#include <QDebug>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace conversation {

namespace {

LinkConfirm::Opener &opener()
{
    // One hook serves the whole process, so setOpener() affects the instances of all engines.
    static LinkConfirm::Opener hook = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return hook;
}

} // namespace

LinkConfirm::LinkConfirm(QObject *parent)
    : QObject(parent)
{ }

LinkConfirm *LinkConfirm::of(QQmlEngine *engine)
{
    static const char *key = "_zelmorLinkConfirm";
    auto *existing = engine->property(key).value<LinkConfirm *>();
    if (existing)
        return existing;
    auto *made = new LinkConfirm(engine);
    engine->setProperty(key, QVariant::fromValue(made));
    return made;
}

LinkConfirm *LinkConfirm::create(QQmlEngine *engine, QJSEngine *)
{
    LinkConfirm *one = of(engine);
    // The object is a child of the engine, so QML must not claim it for garbage collection.
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

void LinkConfirm::setOpener(Opener hook)
{
    opener() = std::move(hook);
}

void LinkConfirm::open(QQuickItem *from, const QString &url)
{
    close();
    QQuickItem *dialog = widgets::RootLayer::show(from,
        QUrl(QStringLiteral("qrc:/Zelmor/Features/Conversation/qml/LinkConfirmDialog.qml")),
        {{QStringLiteral("url"), url}});
    if (!dialog)
        return;
    m_dialog = dialog;
    m_url = url;
    emit shownChanged();
}

void LinkConfirm::close()
{
    // A second close while the first is under way finds nothing left to remove.
    if (m_dialog.isNull())
        return;
    QQuickItem *dialog = m_dialog;
    m_dialog.clear();
    widgets::RootLayer::remove(dialog);
    emit shownChanged();
}

bool LinkConfirm::accept()
{
    if (!shown())
        return false;
    // Copied before closing, because close() emits shownChanged and a handler could open another
    // address and overwrite m_url.
    const QString url = m_url;
    close();
    const auto safe = services::safeExternalUri(url);
    if (!safe)
        return false;
    opener()(*safe);
    return true;
}

} // namespace conversation
