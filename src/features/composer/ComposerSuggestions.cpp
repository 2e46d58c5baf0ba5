/*
 * Links the text field and the app state for the composer's suggestions. Edits and caret moves in
 * the field go to posting(), which works out the mention list, while the sticker strip is computed
 * from the state's draft each time it is read. A pick travels the other way: a mention is written
 * into the field and then the draft, a sent sticker empties the draft.
 */
#include "features/composer/ComposerSuggestions.h"

#include "state/composer/ComposerState.h"
#include "state/composer/PostingRights.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"

namespace composer {

std::vector<model::CustomSticker> stickersForDraft(
    const std::vector<model::CustomSticker> &stickers, const QString &draft)
{
    // Only the draft is trimmed, so an emoji with spaces around it matches, while an emoji
    // followed by a word matches nothing.
    const QString trimmed = draft.trimmed();
    std::vector<model::CustomSticker> out;
    if (trimmed.isEmpty())
        return out;
    for (const model::CustomSticker &s : stickers)
        if (!s.emoji.isEmpty() && s.emoji == trimmed)
            out.push_back(s);
    return out;
}

ComposerSuggestions::ComposerSuggestions(QObject *parent)
    : QObject(parent)
{ }

void ComposerSuggestions::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // The links run from the app's sub-states, not the app itself, so each handle is kept and
    // dropped here; otherwise the old app would go on refreshing the strip.
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(
            m_app->composer(), &state::ComposerState::draftTextChanged, this, &ComposerSuggestions::stickersChanged);
        m_links << connect(
            m_app->stickers(), &state::StickerState::stickersChanged, this, &ComposerSuggestions::stickersChanged);
    }
    emit appChanged();
    emit stickersChanged();
}

void ComposerSuggestions::setField(QQuickItem *field)
{
    if (m_field == field)
        return;
    if (m_field)
        disconnect(m_field, nullptr, this, nullptr);
    m_field = field;
    if (m_field) {
        // QQuickItem declares neither signal, so both are connected by name at run time. The caret
        // counts as well as the text, because moving it can enter or leave a mention without an
        // edit.
        connect(m_field, SIGNAL(textChanged()), this, SLOT(onFieldChanged()));
        connect(m_field, SIGNAL(cursorPositionChanged()), this, SLOT(onFieldChanged()));
    }
    emit fieldChanged();
}

QString ComposerSuggestions::fieldText() const
{
    return m_field ? m_field->property("text").toString() : QString();
}

void ComposerSuggestions::onFieldChanged()
{
    if (!m_app || !m_field)
        return;
    m_app->posting()->composerChanged(fieldText(), m_field->property("cursorPosition").toInt());
}

QVariantList ComposerSuggestions::stickers() const
{
    QVariantList out;
    if (!m_app)
        return out;
    for (const model::CustomSticker &s :
        stickersForDraft(m_app->stickers()->customStickers(), m_app->composer()->draftText()))
        out << QVariantMap{
            {QStringLiteral("id"), s.id}, {QStringLiteral("format"), s.format}, {QStringLiteral("data"), s.data}};
    return out;
}

void ComposerSuggestions::pickMention(int row)
{
    if (!m_app)
        return;
    const QVariantMap applied = m_app->posting()->applyMentionAt(row, fieldText());
    const QString text = applied.value(QStringLiteral("text")).toString();
    const int caret = applied.value(QStringLiteral("caret")).toInt();
    if (m_field) {
        // Text goes before the caret, since the new position may lie beyond the end of the old
        // text. Both writes can run onFieldChanged(), which reports the field again.
        m_field->setProperty("text", text);
        m_field->setProperty("cursorPosition", caret);
        m_field->forceActiveFocus();
    }
    m_app->composer()->setDraft(text);
}

void ComposerSuggestions::pickSticker(const QString &id)
{
    if (!m_app)
        return;
    // A refused send keeps the typed emoji: the refusal's toast says why, and the text is not lost.
    if (m_app->stickerSends()->sendCustomStickerById(id))
        m_app->composer()->setDraft(QString());
}

} // namespace composer
