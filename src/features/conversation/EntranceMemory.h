#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QQmlEngine;

namespace conversation {

// The message keys whose rows have played their entrance, one memory per window's engine: the entrance plays
// once per key, only for the row the list marks and never with reduce motion. Past 4000 keys it forgets all.
class EntranceMemory : public QObject
{
    Q_OBJECT
public:
    explicit EntranceMemory(QObject *parent = nullptr);
    static EntranceMemory *of(QQmlEngine *engine);

    bool take(const QString &key, bool animateIn, bool reduceMotion);
    void forget() { m_seen.clear(); }

    static constexpr qsizetype kCap = 4000;

private:
    QSet<QString> m_seen;
};

} // namespace conversation
