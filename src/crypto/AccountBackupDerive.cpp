// The key derivation of the vault, on a worker thread (apart from the coroutine-free readers of the vault).
#include "crypto/AccountBackup.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace crypto {

QCoro::Task<QByteArray> AccountBackup::deriveKey(QString password, QString userId)
{
    // The worker gets its own copies of the two texts and hands back only the key bytes.
    QFuture<QByteArray> work
        = QtConcurrent::run([input = QStringList{password, userId}] { return deriveKeyWork(input); });
    const QByteArray key = co_await work;
    co_return key;
}

} // namespace crypto
