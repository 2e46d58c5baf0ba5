#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace state {
class AppState;
}

namespace common {

// What an emoji status badge draws: nothing, the placeholder of an empty own status, a hosted picture, one of
// the user's custom emoji (a blank box when it is not in their collection) or a glyph. The own status follows
// the state; a given status only reads the custom emoji when it is set.
class EmojiStatusLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("state/AppState.h")
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY inputChanged)
    // True: the signed-in user's own status; false: `status`.
    Q_PROPERTY(bool own READ own WRITE setOwn NOTIFY inputChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY inputChanged)
    // An empty own status shows the placeholder (the badge must also be tappable).
    Q_PROPERTY(bool placeholder READ placeholder WRITE setPlaceholder NOTIFY inputChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    // The glyph, or the picture's address.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(QString stickerData READ stickerData NOTIFY changed)
public:
    enum class Kind { None, Placeholder, Picture, Custom, Blank, Glyph };
    Q_ENUM(Kind)

    explicit EmojiStatusLook(QObject *parent = nullptr);

    state::AppState *app() const;
    void setApp(state::AppState *app);
    bool own() const { return m_own; }
    void setOwn(bool own);
    const QString &status() const { return m_status; }
    void setStatus(const QString &status);
    bool placeholder() const { return m_placeholder; }
    void setPlaceholder(bool on);

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    const QString &format() const { return m_format; }
    const QString &stickerData() const { return m_data; }

signals:
    void inputChanged();
    void changed();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    QMetaObject::Connection m_statusLink;
    QMetaObject::Connection m_emojiLink;
    bool m_own = false;
    QString m_status;
    bool m_placeholder = false;
    Kind m_kind = Kind::None;
    QString m_text, m_format, m_data;
};

} // namespace common
