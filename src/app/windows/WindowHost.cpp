#include "app/windows/WindowHost.h"

#include "app/windows/EngineServices.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowRest.h"
#include "widgets/SceneDefaults.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace app {

namespace {

// The scene graph settings go first: a window reads some (its depth buffer) as it is made, others as its
// scene graph starts, when it is first shown.
std::unique_ptr<QQuickView> makeView()
{
    widgets::SceneDefaults::apply();
    return std::make_unique<QQuickView>();
}

} // namespace

WindowHost::WindowHost(WindowDefinition definition, QObject *parent)
    : QObject(parent)
    , m_definition(std::move(definition))
    , m_view(makeView())
{
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Our modules sit at the resource root (Qt 6.4 has no /qt/qml prefix yet).
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    // Every window's engine, the main one and each secondary one, gets the same native services.
    registerAllServices(*m_view->engine());
    WindowControls::of(m_view->engine())->attach(m_view.get());
    m_rest = std::make_unique<WindowRest>(*m_view, *m_view->engine());
    connect(m_view.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            emit closed();
    });
}

WindowHost::~WindowHost() = default;

QQmlEngine *WindowHost::engine() const
{
    return m_view->engine();
}

WindowControls *WindowHost::controls() const
{
    return WindowControls::of(m_view->engine());
}

bool WindowHost::load(const QUrl &url, const QVariantMap &initialProperties)
{
    m_errors.clear();
    m_view->setInitialProperties(initialProperties);
    m_view->setSource(url);
    if (m_view->status() == QQuickView::Ready && m_view->rootObject())
        return true;
    QStringList lines;
    for (const QQmlError &error : m_view->errors())
        lines << error.toString();
    m_errors = lines.join(QLatin1Char('\n'));
    return false;
}

void WindowHost::unload()
{
    m_view->setSource(QUrl());
}

void WindowHost::close()
{
    if (!m_view->isVisible()) {
        emit closed();
        return;
    }
    m_view->hide(); // reports closed through the visibility change
    m_view->close();
}

} // namespace app
