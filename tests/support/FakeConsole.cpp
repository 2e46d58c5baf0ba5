/*
 * Collects the text of Qt messages in arrival order while the object lives, without passing them
 * on to the earlier handler, which the destructor restores. Qt takes a plain function as handler,
 * so a static pointer leads it to the object.
 */
#include "support/FakeConsole.h"

namespace testsupport {

FakeConsole::FakeConsole()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&FakeConsole::handler);
}

FakeConsole::~FakeConsole()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

QStringList FakeConsole::lines() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}

QStringList FakeConsole::linesStartingWith(const QString &prefix) const
{
    QStringList out;
    // lines() returns a copy, so the mutex is not held while filtering.
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            out.push_back(line);
    }
    return out;
}

void FakeConsole::clear()
{
    const std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void FakeConsole::handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (FakeConsole *console = s_current) {
        const std::lock_guard lock(console->m_mutex);
        console->m_lines.push_back(message);
    }
}

} // namespace testsupport
