/*
 * Works out what the message menu offers and says: its rows, their labels, the files it can save
 * and their names, the toast after saving, and the reaction lists. These are free functions that
 * answer from their arguments, and the only things kept between calls are constant tables built on
 * first use. Row keys from messageMenuRows are the input of messageMenuLabel, and labels and
 * toasts come back untranslated for the caller to translate.
 */
#include "features/chat/MessageMenuRules.h"

#include <QHash>

namespace chat {

QStringList messageMenuRows(const MsgMenuFacts &f)
{
    // A failed message has a menu of its own and returns early, so reply, pin and forward cannot
    // appear. With mine, hasText, retryable and editableBeforeRetry set, the rows are retry, edit,
    // copyText, delete.
    if (f.failed) {
        QStringList rows;
        if (f.retryable)
            rows << QStringLiteral("retry");
        if (f.mine && f.hasText && f.editableBeforeRetry)
            rows << QStringLiteral("edit");
        if (f.hasText)
            rows << QStringLiteral("copyText");
        rows << QStringLiteral("delete");
        return rows;
    }
    QStringList rows{QStringLiteral("reply")};
    if (f.selection)
        rows << QStringLiteral("replyQuote");
    if (f.mine && f.hasText)
        rows << QStringLiteral("edit");
    if (f.canPin)
        rows << QStringLiteral("pin");
    if (f.saveables)
        rows << QStringLiteral("saveAs");
    if (f.hasText)
        rows << QStringLiteral("copyText");
    if (f.selection)
        rows << QStringLiteral("copySelected");
    if (f.images)
        rows << QStringLiteral("copyImage");
    if (f.documents)
        rows << QStringLiteral("copyFileName");
    if (f.hasText && f.translateAvailable)
        rows << QStringLiteral("translate");
    if (f.savedChat)
        rows << QStringLiteral("addTag");
    rows << QStringLiteral("forward");
    // This tests `out`, while the edit row tests `mine`; the two flags are separate facts and
    // cannot be swapped freely.
    if (!f.out && !f.system && f.hasId)
        rows << QStringLiteral("report");
    rows << QStringLiteral("delete") << QStringLiteral("divider") << QStringLiteral("select");
    return rows;
}

QString messageMenuLabel(const QString &key, bool translationShown)
{
    static const QHash<QString, const char *> labels = {
        {QStringLiteral("retry"), "Повторить"},
        {QStringLiteral("reply"), "Ответить"},
        {QStringLiteral("replyQuote"), "Ответить с цитатой"},
        {QStringLiteral("edit"), "Изменить"},
        {QStringLiteral("pin"), "Закрепить"},
        {QStringLiteral("saveAs"), "Сохранить как…"},
        {QStringLiteral("copyText"), "Копировать текст"},
        {QStringLiteral("copySelected"), "Копировать выделенное"},
        {QStringLiteral("copyImage"), "Копировать изображение"},
        {QStringLiteral("copyFileName"), "Копировать имя файла"},
        {QStringLiteral("addTag"), "Добавить тег"},
        {QStringLiteral("forward"), "Переслать"},
        {QStringLiteral("report"), "Пожаловаться"},
        {QStringLiteral("delete"), "Удалить"},
        {QStringLiteral("select"), "Выбрать"},
    };
    // The one label that depends on state, so it is kept out of the table.
    if (key == QLatin1String("translate"))
        return translationShown ? QStringLiteral("Скрыть перевод") : QStringLiteral("Перевести");
    const auto it = labels.constFind(key);
    // A key without a label, "divider" included, gives a null string.
    return it == labels.cend() ? QString() : QString::fromUtf8(*it);
}

QString mediaName(const QString &url, const QString &fallback)
{
    QString path = url;
    // The query goes first, so a slash or dot inside it cannot pass for part of the path:
    // "a/clip.mp4?x=1/2.b" gives "clip.mp4".
    if (const qsizetype q = path.indexOf(QLatin1Char('?')); q >= 0)
        path.truncate(q);
    // With no slash, lastIndexOf returns -1 and the segment starts at 0, which is the whole
    // string.
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A leading dot means there is no name before the extension, so "a/.mp4" takes the fallback.
    if (last.contains(QLatin1Char('.')) && !last.startsWith(QLatin1Char('.')))
        return last;
    return fallback + QStringLiteral(".webm");
}

QList<model::MediaFile> saveableFiles(const model::Message &m)
{
    QList<model::MediaFile> out;
    for (const model::MediaFile &f : m.media)
        if (f.bytes || (f.url && !f.url->isEmpty()))
            out << f;
    // Turns a bare address into a file entry without bytes, skipping a missing or empty one. An
    // address ending in "/abc" becomes "voice_message.webm" for a voice note.
    const auto note = [&](const std::optional<QString> &url, const char *fallback) {
        if (!url || url->isEmpty())
            return;
        model::MediaFile f;
        f.name = mediaName(*url, QString::fromLatin1(fallback));
        f.url = *url;
        f.kind = QStringLiteral("file");
        out << f;
    };
    if (m.voice)
        note(m.voice->url, "voice_message");
    if (m.circle)
        note(m.circle->url, "video_note");
    return out;
}

QString saveToast(int saved, int failed)
{
    // Any success outranks failures. When both counts are 0, as when each dialog was cancelled,
    // the result is empty and the caller shows no toast.
    if (saved == 1)
        return QStringLiteral("Сохранено");
    if (saved > 1)
        return QStringLiteral("Сохранено файлов:") + QLatin1Char(' ') + QString::number(saved);
    if (failed > 0)
        return QStringLiteral("Не удалось сохранить");
    return {};
}

const QStringList &quickReactions()
{
    // Taken from the head of the full list, so reordering its first six entries changes the strip
    // as well.
    static const QStringList quick = allReactions().mid(0, 6);
    return quick;
}

// The list is split at single spaces, and empty parts are kept, so a doubled space would add an
// empty reaction. The space that ends the first literal keeps its last emoji apart from the first
// one of the second literal.
const QStringList &allReactions()
{
    // clang-format off
    static const QStringList all = QStringLiteral(
        "❤️ 👍 👎 🔥 🥰 👏 😁 🤔 🤯 😱 🤬 😢 🎉 🤩 🤮 💩 🙏 👌 🕊️ 🤡 🥱 🥴 😍 🐳 🌚 💯 🤣 "
        "⚡ 🍌 🏆 💔 🤨 😐 🍓 🍾 💋 😈 😴 😭 🤓 👻 👀 🎃 🙈 😇 😨 🤝 ✍️ 🤗 🫡 💅 🤪 🗿 😘")
        .split(QLatin1Char(' '));
    // clang-format on
    return all;
}

} // namespace chat
