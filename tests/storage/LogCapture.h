/*
 * Swaps in a Qt message handler and restores the previous one on destruction. The lines are static
 * because the handler is a plain function, so captures share one list.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the log lines printed while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.push_back(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
