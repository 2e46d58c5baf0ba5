#pragma once

#include <QList>
#include <QObject>

namespace util {

// Connections made to one source (an app state, a model, a view), dropped together when the owner moves to
// another source.
class Links
{
public:
    Links() = default;
    Links(const Links &) = delete;
    Links &operator=(const Links &) = delete;
    ~Links() { clear(); }

    Links &operator<<(const QMetaObject::Connection &link)
    {
        m_links.append(link);
        return *this;
    }
    void clear()
    {
        for (const auto &link : std::as_const(m_links))
            QObject::disconnect(link);
        m_links.clear();
    }

private:
    QList<QMetaObject::Connection> m_links;
};

} // namespace util
