/*
 * Keeps one process-wide map from emoji to search words, filled by a single background load.
 * ensureLoaded() starts the worker and puts its result in place after the await; until then
 * lookups answer with an empty text. A generation number ties a load to the state it started from,
 * so a result that arrives after a reset is dropped.
 */
#include "state/stickers/EmojiKeywords.h"

#include "models/Json.h"

#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>

namespace state {

namespace {

struct Index
{
    std::optional<QHash<QString, QString>> map;
    bool running = false;
    QString assetPath = EmojiKeywords::kAssetPath;
    quint64 generation = 0;
    // Atomic because the worker writes it while another thread may read it; the other fields are
    // not touched on the worker.
    std::atomic<QThread *> decodeThread = nullptr;
};

Index &index()
{
    static Index instance;
    return instance;
}

QHash<QString, QString> readAndDecode(const QString &path)
{
    index().decodeThread = QThread::currentThread();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A failed read or decode becomes an empty map, which still counts as loaded and is not tried
    // again.
    return EmojiKeywords::decodeIndex(file.readAll()).value_or(QHash<QString, QString>());
}

} // namespace

QCoro::Task<> EmojiKeywords::ensureLoaded()
{
    Index &idx = index();
    if (idx.map || idx.running)
        co_return;
    idx.running = true;
    const quint64 generation = idx.generation;
    // Reading and parsing both run on the worker: the asset is large.
    QHash<QString, QString> result = co_await QtConcurrent::run(readAndDecode, idx.assetPath);
    // After a reset the running flag may belong to a newer load, so a stale one leaves without
    // touching it.
    if (generation != idx.generation)
        co_return;
    idx.map = std::move(result);
    idx.running = false;
}

std::optional<QHash<QString, QString>> EmojiKeywords::decodeIndex(const QByteArray &text)
{
    const std::optional<model::Json> json = model::parseJson(std::string_view(text.constData(), size_t(text.size())));
    if (!json || !json->is_object())
        return std::nullopt;
    QHash<QString, QString> out;
    out.reserve(qsizetype(json->size()));
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (!it.value().is_string())
            return std::nullopt;
        out.insert(model::fromUtf8(it.key()), model::textOf(it.value()));
    }
    return out;
}

QString EmojiKeywords::norm(const QString &emoji)
{
    QString out = emoji;
    // U+2764 U+FE0F becomes plain U+2764. Keys are not normalised on decoding, so the asset has to
    // hold them without selectors.
    out.remove(QChar(0xFE0F));
    out.remove(QChar(0xFE0E));
    return out;
}

QString EmojiKeywords::keywordsFor(const QString &emoji)
{
    const Index &idx = index();
    if (!idx.map)
        return {};
    return idx.map->value(norm(emoji));
}

bool EmojiKeywords::loaded()
{
    return index().map.has_value();
}

bool EmojiKeywords::loading()
{
    return index().running;
}

QThread *EmojiKeywords::decodeThreadForTest()
{
    return index().decodeThread;
}

void EmojiKeywords::resetForTest(const QString &assetPath)
{
    Index &idx = index();
    idx.map.reset();
    idx.running = false;
    idx.assetPath = assetPath;
    ++idx.generation;
}

} // namespace state
