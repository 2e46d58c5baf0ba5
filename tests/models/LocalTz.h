#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Pins the process's local time zone for one test and restores the previous one afterwards.
class LocalTz
{
public:
    explicit LocalTz(const char *tz)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalTz()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTz(const LocalTz &) = delete;
    LocalTz &operator=(const LocalTz &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
