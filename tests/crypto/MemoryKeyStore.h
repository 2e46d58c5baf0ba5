#pragma once

#include "crypto/CryptoError.h"
#include "crypto/KeyStore.h"

#include <QMap>

// An in-memory key store whose reads and writes can be made to fail, standing in for secure storage
// (a failing read is a locked keyring: it throws, as the real store does).
class MemoryKeyStore : public crypto::KeyStore
{
public:
    QMap<QString, QString> items;
    bool failWrites = false;
    bool failReads = false;
    int writes = 0;

    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        if (failReads)
            throw crypto::CryptoError("keys: secure storage could not be read: locked");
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
