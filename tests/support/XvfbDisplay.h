#pragma once

// A private X display for tests: an Xvfb of its own on a free display number, and plain coloured windows on
// it through xcb. Header-only; the test links xcb.

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace testsupport {

class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // Screens as "WxHxD" each; false when no display could be started.
    bool start(const QStringList &screens)
    {
        // The server takes a free display number itself and says which once it accepts clients: a number
        // picked here could be another test's server, which answers the connection below while this one
        // exits as a clash, and goes away with that test.
        QStringList args{
            QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")};
        for (int i = 0; i < screens.size(); ++i)
            args << QStringLiteral("-screen") << QString::number(i) << screens[i];
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("Xvfb"), args);
        if (!m_process->waitForStarted(3000)) {
            stop();
            return false;
        }
        QByteArray said;
        while (!said.contains('\n') && m_process->waitForReadyRead(20000))
            said += m_process->readAllStandardOutput();
        bool isNumber = false;
        const int number = said.trimmed().toInt(&isNumber);
        if (!isNumber || m_process->state() != QProcess::Running) {
            stop();
            return false;
        }
        m_name = QStringLiteral(":%1").arg(number);
        m_c = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_c)) {
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_c) {
            xcb_disconnect(m_c);
            m_c = nullptr;
        }
        if (m_process) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000))
                m_process->kill();
            m_process->waitForFinished(1000);
            m_process.reset();
        }
    }

    QString name() const { return m_name; }
    xcb_connection_t *connection() const { return m_c; }

    // A mapped top-level window filled with `rgb` on screen `screen`, named `title` (UTF-8, as a window
    // manager reads it); 0 on failure.
    xcb_window_t window(const QString &title, QRect rect, quint32 rgb, int screen = 0)
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return 0;
        const xcb_window_t id = xcb_generate_id(m_c);
        const uint32_t values[] = {rgb};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, id, it.data->root, int16_t(rect.x()), int16_t(rect.y()),
            uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
            XCB_CW_BACK_PIXEL, values);
        if (!title.isEmpty()) {
            const QByteArray text = title.toUtf8();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                uint32_t(text.size()), text.constData());
        }
        xcb_map_window(m_c, id);
        xcb_flush(m_c);
        // A round trip: the server has mapped and painted it before the test looks.
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return id;
    }

    void destroy(xcb_window_t id)
    {
        xcb_destroy_window(m_c, id);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    std::unique_ptr<QProcess> m_process;
    QString m_name;
    xcb_connection_t *m_c = nullptr;
};

} // namespace testsupport
