/*
 * Feeds a byte array to a sequential reader in slices: nextSlice opens a window up to m_sliceEnd,
 * readData copies out of it, and once it is used up a zero timer queues the next. Cancelling is
 * checked only in nextSlice, so a slice already open can still be read to its end.
 */
#include "services/media/UploadBody.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

namespace services {

UploadBody::UploadBody(
    QByteArray bytes, std::function<void(double)> onProgress, std::function<bool()> isCanceled, QObject *parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
    , m_onProgress(std::move(onProgress))
    , m_isCanceled(std::move(isCanceled))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    nextSlice();
}

qint64 UploadBody::bytesAvailable() const
{
    return (m_sliceEnd - m_pos) + QIODevice::bytesAvailable();
}

bool UploadBody::atEnd() const
{
    return m_cancelled || m_pos >= m_bytes.size();
}

void UploadBody::nextSlice()
{
    m_slicePending = false;
    if (m_cancelled || m_pos >= m_bytes.size())
        return;
    if (m_isCanceled && m_isCanceled()) {
        m_cancelled = true;
        emit cancelRequested();
        return;
    }
    m_sliceEnd = std::min<qint64>(m_pos + kSliceBytes, m_bytes.size());
    emit readyRead();
}

qint64 UploadBody::readData(char *data, qint64 maxSize)
{
    if (m_cancelled)
        return -1;
    const qint64 n = std::min(maxSize, m_sliceEnd - m_pos);
    // 0 means wait for readyRead, -1 means the end. An empty body ends here, before the division
    // below.
    if (n <= 0)
        return m_pos >= m_bytes.size() ? -1 : 0;
    std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
    m_pos += n;
    if (m_pos == m_sliceEnd) {
        // 150000 bytes report about 0.44, 0.87 and 1.0.
        if (m_onProgress)
            m_onProgress(double(m_pos) / double(m_bytes.size()));
        if (m_pos < m_bytes.size() && !m_slicePending) {
            m_slicePending = true;
            QTimer::singleShot(0, this, &UploadBody::nextSlice);
        }
    }
    return n;
}

} // namespace services
