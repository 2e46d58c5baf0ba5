#pragma once

#include <QStringList>

#include <mutex>

namespace testsupport {

// Captures the lines the code under test prints (every Qt message) while it lives; one at a time.
class FakeConsole
{
public:
    FakeConsole();
    ~FakeConsole();
    FakeConsole(const FakeConsole &) = delete;
    FakeConsole &operator=(const FakeConsole &) = delete;

    QStringList lines() const;
    // Lines that start with `prefix`.
    QStringList linesStartingWith(const QString &prefix) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static inline FakeConsole *s_current = nullptr;

    mutable std::mutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
