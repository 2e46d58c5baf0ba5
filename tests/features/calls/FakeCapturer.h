#pragma once

// A desktop capturer that answers from a script: answers per kind, a failure, or a hold until released.
#include "services/rtc/DesktopCapturer.h"

#include <qcorosignal.h>

#include <deque>
#include <map>

using rtc::CaptureKind;
using rtc::CaptureSource;

class FakeCapturer : public rtc::DesktopCapturer
{
    Q_OBJECT
public:
    // Answers per kind, one per listing; when they run out, the last repeats.
    std::map<CaptureKind, std::deque<QList<CaptureSource>>> answers;
    QString failure;
    bool hold = false;
    QList<CaptureKind> calls;

    QCoro::Task<services::Result<QList<CaptureSource>>> listSources(CaptureKind kind, QSize thumbnail) override
    {
        using R = services::Result<QList<CaptureSource>>;
        calls << kind;
        lastThumb = thumbnail;
        if (hold)
            co_await qCoro(this, &FakeCapturer::released);
        if (!failure.isEmpty())
            co_return R::failure(services::Status::Internal, failure);
        auto &queue = answers[kind];
        if (queue.empty())
            co_return R::success({});
        QList<CaptureSource> answer = queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        co_return R::success(answer);
    }
    QSize lastThumb;

    void refreshThumbnails(const QList<CaptureSource> &sources, QSize thumbnail) override
    {
        QStringList ids;
        for (const CaptureSource &source : sources)
            ids << source.id;
        refreshes << ids;
        lastThumb = thumbnail;
    }
    // The ids of each refresh asked for.
    QList<QStringList> refreshes;

signals:
    void released();
};

inline CaptureSource screen(int index, QByteArray thumb = {})
{
    return {QStringLiteral("screen:%1").arg(index), QString(), CaptureKind::Screen, std::move(thumb), index};
}
inline CaptureSource window(const QString &id, const QString &name, QByteArray thumb = {})
{
    return {id, name, CaptureKind::Window, std::move(thumb), 0};
}
