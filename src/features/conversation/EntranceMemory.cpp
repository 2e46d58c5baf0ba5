/*
 * Decides whether a row's entrance plays, from a set of keys already seen. The object holding the
 * set is made on first use, owned by the engine and found again through a dynamic property.
 */
#include "features/conversation/EntranceMemory.h"

#include <QQmlEngine>

namespace conversation {

EntranceMemory::EntranceMemory(QObject *parent)
    : QObject(parent)
{ }

EntranceMemory *EntranceMemory::of(QQmlEngine *engine)
{
    static const char *key = "_zelmorEntranceMemory";
    if (auto *existing = engine->property(key).value<EntranceMemory *>())
        return existing;
    auto *made = new EntranceMemory(engine);
    engine->setProperty(key, QVariant::fromValue(made));
    return made;
}

bool EntranceMemory::take(const QString &key, bool animateIn, bool reduceMotion)
{
    const bool fresh = !m_seen.contains(key);
    // The key counts as seen even when nothing plays, so a row first shown with animateIn false
    // won't animate later.
    m_seen.insert(key);
    if (m_seen.size() > kCap)
        m_seen.clear();
    return animateIn && fresh && !reduceMotion;
}

} // namespace conversation
