#pragma once

#include "models/CustomSticker.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQmlIntegration>

#include <vector>

namespace composer {

// The user's own stickers whose emoji equals the trimmed draft, in the order of the user's list.
std::vector<model::CustomSticker> stickersForDraft(
    const std::vector<model::CustomSticker> &stickers, const QString &draft);

// What stands above the composer: the mention list while an "@" word is typed before the caret, and the strip
// of own stickers whose emoji is the whole text. The state finds the members; this tells it what is typed
// and puts a pick back into the field.
class ComposerSuggestions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    // {id, format, data} per sticker.
    Q_PROPERTY(QVariantList stickers READ stickers NOTIFY stickersChanged)
public:
    explicit ComposerSuggestions(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QQuickItem *field() const { return m_field; }
    void setField(QQuickItem *field);
    QVariantList stickers() const;

    // Replaces the typed mention by the picked member's handle and a space; the caret goes after the space.
    Q_INVOKABLE void pickMention(int row);
    // Sends the sticker to the open chat and empties the text; a refused send keeps the text.
    Q_INVOKABLE void pickSticker(const QString &id);

signals:
    void appChanged();
    void fieldChanged();
    void stickersChanged();

private slots:
    void onFieldChanged();

private:
    QString fieldText() const;

    QPointer<state::AppState> m_app;
    QPointer<QQuickItem> m_field;
    QList<QMetaObject::Connection> m_links;
};

} // namespace composer
