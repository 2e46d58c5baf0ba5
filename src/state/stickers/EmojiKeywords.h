#pragma once

#include <QHash>
#include <QString>

class QThread;

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

// Search words of the emoji, read once from the bundled asset; decoded on a worker so opening the panel never
// stalls the window.
class EmojiKeywords
{
public:
    static inline const QString kAssetPath = QStringLiteral(":/assets/emoji/keywords.json");

    // Loads the index unless it exists or a load is running (a second caller does not wait for the first).
    static QCoro::Task<> ensureLoaded();
    // The keywords of an emoji (variation selectors ignored); empty before the load or without an entry.
    static QString keywordsFor(const QString &emoji);
    static QString norm(const QString &emoji);
    // Worker entry: the asset text to the index; none when it is not an object of texts.
    static std::optional<QHash<QString, QString>> decodeIndex(const QByteArray &text);

    static bool loaded();
    static bool loading();
    // Tests point the asset elsewhere and start over.
    static void resetForTest(const QString &assetPath);
    static QThread *decodeThreadForTest();
};

} // namespace state
