#pragma once

#include <QObject>

namespace state {

// A one-shot signal a coroutine can wait on through a named qCoro(latch, &Latch::fired) awaiter.
class Latch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void fired();
};

} // namespace state
