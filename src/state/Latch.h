#pragma once

#include <QObject>

namespace state {

// A one-shot signal a coroutine can wait on (co_await qCoro(latch, &Latch::fired)).
class Latch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void fired();
};

} // namespace state
