/*
 * Works out what a status badge draws from the own status or a given one. Each setter emits
 * inputChanged, which runs refresh(); signals of the sticker state lead there too. refresh()
 * classifies the status text, computes the whole look in locals and publishes it with one changed
 * signal if anything differs.
 */
#include "features/common/EmojiStatusLook.h"

#include "services/stickers/StickerContent.h"
#include "state/AppState.h"

namespace common {

EmojiStatusLook::EmojiStatusLook(QObject *parent)
    : QObject(parent)
{
    // Connected first, so the look is already up to date when later direct listeners of
    // inputChanged run.
    connect(this, &EmojiStatusLook::inputChanged, this, &EmojiStatusLook::refresh);
}

state::AppState *EmojiStatusLook::app() const
{
    return m_app;
}

void EmojiStatusLook::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    disconnect(m_statusLink);
    disconnect(m_emojiLink);
    m_app = app;
    if (app) {
        state::StickerState *stickers = app->stickers();
        // A given status doesn't depend on the user's own, so this link skips it. The collection
        // link below has no such test, because both can show a custom emoji.
        m_statusLink = connect(stickers, &state::StickerState::emojiStatusChanged, this, [this] {
            if (m_own)
                refresh();
        });
        m_emojiLink = connect(stickers, &state::StickerState::customEmojiChanged, this, &EmojiStatusLook::refresh);
    }
    emit inputChanged();
}

void EmojiStatusLook::setOwn(bool own)
{
    if (m_own == own)
        return;
    m_own = own;
    emit inputChanged();
}

void EmojiStatusLook::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit inputChanged();
}

void EmojiStatusLook::setPlaceholder(bool on)
{
    if (m_placeholder == on)
        return;
    m_placeholder = on;
    emit inputChanged();
}

void EmojiStatusLook::refresh()
{
    const QString status = (m_own ? (m_app ? m_app->stickers()->emojiStatus() : QString()) : m_status).trimmed();
    Kind kind = Kind::None;
    // Starting from empty strings clears what the last kind left: a glyph shown after a custom
    // emoji has no format or data.
    QString text, format, data;
    switch (services::emojiStatusKind(status)) {
    case services::EmojiStatusKind::None:
        kind = m_own && m_placeholder ? Kind::Placeholder : Kind::None;
        break;
    case services::EmojiStatusKind::Hosted:
        kind = Kind::Picture;
        text = status;
        break;
    case services::EmojiStatusKind::Custom: {
        // Only the signed-in user's own custom emoji can be drawn; another's keeps its box, empty.
        const auto emoji
            = m_app ? m_app->stickers()->customEmojiById(services::emojiStatusCustomId(status)) : std::nullopt;
        // Without a state the lookup finds nothing either, so the badge is blank until one is set.
        kind = emoji ? Kind::Custom : Kind::Blank;
        if (emoji) {
            format = emoji->format;
            data = emoji->data;
        }
        break;
    }
    case services::EmojiStatusKind::Glyph:
        kind = Kind::Glyph;
        text = status;
        break;
    }
    // Several inputs can change without altering the look; stopping here spares the badge a
    // needless redraw.
    if (kind == m_kind && text == m_text && format == m_format && data == m_data)
        return;
    m_kind = kind;
    m_text = text;
    m_format = format;
    m_data = data;
    emit changed();
}

} // namespace common
