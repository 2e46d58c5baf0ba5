/*
 * Turns a message to the local bot into stickers and answers it in the same chat. onUserMessage()
 * first settles plain help requests, then gathers stickers from the attached files and from SVG
 * code in the text, and picks its replies from what was made and what failed. Content is stored
 * only after the services' check accepts it, and what is stored is the output of that check, not
 * the user's input.
 */
#include "state/stickers/StickerBot.h"

#include "models/Message.h"
#include "services/stickers/StickerContent.h"
#include "state/StateContext.h"
#include "state/composer/ComposerState.h"
#include "state/stickers/StickerState.h"

namespace state {

namespace {

model::Message botMessage(const QString &time)
{
    model::Message m;
    m.out = false;
    m.time = time;
    return m;
}

} // namespace

const QStringList &StickerBot::helpKeywords()
{
    static const QStringList words{QStringLiteral("help"), QStringLiteral("/help"), QStringLiteral("/start"),
        QStringLiteral("start"), QStringLiteral("старт"), QStringLiteral("помощь"), QStringLiteral("привет"),
        QStringLiteral("hello"), QStringLiteral("hi"), QStringLiteral("как"), QStringLiteral("?")};
    return words;
}

// The text must equal a word or continue it after a space: "help me" matches, "helpful" and
// "привет!" do not. onUserMessage() trims first, since a leading space would defeat the match.
bool StickerBot::isHelpKeyword(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString lower = text.toLower();
    for (const QString &w : helpKeywords()) {
        if (lower == w || lower.startsWith(w + QLatin1Char(' ')))
            return true;
    }
    return false;
}

// Both tags have to be present, in any letter case; a self-closed "<svg/>" does not qualify.
bool StickerBot::looksLikeSvg(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("<svg")) && lower.contains(QLatin1String("</svg>"));
}

QString StickerBot::helpText()
{
    return QStringLiteral("Пришли мне SVG-файл (векторное изображение) или Lottie-анимацию (.json / .tgs) — и я "
                          "добавлю его в твои стикеры в Zelmor Chat. 🎨\n\nМожно прислать сразу несколько файлов "
                          "или просто вставить SVG-код прямо в сообщение.");
}

QString StickerBot::successText(int count)
{
    if (count == 1)
        return QStringLiteral("Готово! Стикер добавлен в твою коллекцию. 🎉");
    return QStringLiteral("Готово! Добавлено стикеров: %1. Они в твоей коллекции. 🎉").arg(count);
}

QString StickerBot::whereText(const QString &packName)
{
    return QStringLiteral("Теперь он в наборе «%1» — открой панель стикеров в любом чате (значок 😊 рядом с полем "
                          "ввода) или нажми «Управление». ✨")
        .arg(packName);
}

QString StickerBot::failureText()
{
    return QStringLiteral("Не получилось разобрать файл — пришли корректный SVG (векторное изображение) или "
                          "Lottie-анимацию (.json / .tgs). 🙏");
}

void StickerBot::onUserMessage(StateContext &ctx, StickerState &stickers, ComposerState &composer,
    const QString &chatId, const QString &text, const QList<model::MediaFile> &files)
{
    const QString trimmed = text.trimmed();
    const QString time = ctx.nowTime();
    auto reply = [&](const QString &body) {
        model::Message m = botMessage(time);
        m.text = body;
        composer.appendBotMessage(chatId, std::move(m));
    };
    // Files take precedence: "help" sent along with an attachment is not treated as a request for
    // help.
    if (files.isEmpty() && isHelpKeyword(trimmed)) {
        reply(helpText());
        return;
    }
    std::vector<model::CustomSticker> made;
    bool failed = false;
    // Stores the sticker in the active pack and keeps a copy in made, which drives the count and
    // the stickers shown back.
    auto make = [&](const QString &format, const QString &data) {
        model::CustomSticker s;
        s.id = stickers.newStickerId();
        s.format = format;
        s.data = data;
        s.pack = stickers.activePackId();
        stickers.addCustomSticker(s);
        made.push_back(s);
    };
    for (const auto &file : files) {
        const QString name = file.name.toLower();
        // SVG is decided first, so a .json name with an SVG MIME type is handled as SVG.
        const bool svg = name.endsWith(QLatin1String(".svg")) || file.mime.value_or(QString()).contains(u"svg");
        const bool lottie = !svg && (name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".tgs")));
        // Other kinds are passed over without setting failed; a lone photo therefore gets the help
        // text, not the failure text.
        if (!svg && !lottie)
            continue;
        const QByteArray bytes = file.bytes.value_or(QByteArray());
        // Checked like any sticker content: SVG sanitised, Lottie (a .tgs unpacked) within its cap.
        const services::CheckedContent checked
            = svg ? services::sanitizeSvg(QString::fromUtf8(bytes).trimmed().toUtf8()) : services::checkLottie(bytes);
        // A file without bytes counts as failed. checked.bytes may be read only once ok() holds,
        // so this test comes before make().
        if (bytes.isEmpty() || !checked.ok() || (svg && !looksLikeSvg(QString::fromUtf8(bytes)))) {
            failed = true;
            continue;
        }
        make(svg ? QStringLiteral("svg") : QStringLiteral("lottie"), QString::fromUtf8(*checked.bytes));
    }
    // Runs even when files were attached, so one file and pasted code can give two stickers.
    if (looksLikeSvg(trimmed)) {
        const services::CheckedContent checked = services::sanitizeSvg(trimmed.toUtf8());
        if (checked.ok())
            make(QStringLiteral("svg"), QString::fromUtf8(*checked.bytes));
        else
            failed = true;
    }
    // One success is enough for the success replies: two good files and a broken one report 2, and
    // the broken one is not mentioned.
    if (!made.empty()) {
        reply(successText(int(made.size())));
        for (const auto &s : made) {
            model::Message m = botMessage(time);
            m.customSticker = s;
            composer.appendBotMessage(chatId, std::move(m));
        }
        const auto pack = stickers.packById(stickers.activePackId());
        reply(whereText(pack ? pack->name : QStringLiteral("Zelmor Chat")));
        return;
    }
    reply(failed ? failureText() : helpText());
}

} // namespace state
