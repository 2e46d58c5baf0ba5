#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace services {

// The body of a streamed PUT: hands the bytes to the network stack one 64 KiB slice at a time, asks whether
// the upload was cancelled before each slice and reports the share handed over after each one. Between
// slices it returns to the event loop, so progress reaches the views and a cancel can land.
class UploadBody : public QIODevice
{
    Q_OBJECT

public:
    static constexpr qint64 kSliceBytes = 65536;

    UploadBody(QByteArray bytes, std::function<void(double)> onProgress, std::function<bool()> isCanceled,
        QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    qint64 size() const override { return m_bytes.size(); }

    bool cancelled() const { return m_cancelled; }

signals:
    // The feed stopped because the upload was cancelled.
    void cancelRequested();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void nextSlice();

    QByteArray m_bytes;
    std::function<void(double)> m_onProgress;
    std::function<bool()> m_isCanceled;
    qint64 m_pos = 0;
    qint64 m_sliceEnd = 0;
    bool m_cancelled = false;
    bool m_slicePending = false;
};

} // namespace services
