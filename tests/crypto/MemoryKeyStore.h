#pragma once

#include "crypto/KeyStore.h"

#include <QMap>

// An in-memory key store whose writes can be made to fail, standing in for secure storage.
class MemoryKeyStore : public crypto::KeyStore
{
public:
    QMap<QString, QString> items;
    bool failWrites = false;
    int writes = 0;

    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        const auto it = items.constFind(name);
        if (it == items.cend() || it->isEmpty())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<bool> write(QString name, QString value) override
    {
        ++writes;
        if (failWrites)
            co_return false;
        items.insert(name, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString name) override
    {
        if (failWrites)
            co_return false;
        items.remove(name);
        co_return true;
    }
};
