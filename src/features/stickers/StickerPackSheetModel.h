#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}
Q_MOC_INCLUDE("state/AppState.h")

namespace stickers {

// The sheet of a sticker tapped in a message: the tapped sticker with the user's stickers of its pack (the
// tapped one once), the pack's title, and whether the user owns it; a tap sends, the button saves it.
class StickerPackSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Each: id, format, data.
    Q_PROPERTY(QVariantList stickers READ stickers NOTIFY changed)
    Q_PROPERTY(bool owned READ owned NOTIFY changed)
public:
    explicit StickerPackSheetModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QString title() const;
    QVariantList stickers() const;
    bool owned() const;

    // Sends the sticker to the open chat (the state refuses with its toast) and closes the sheet.
    Q_INVOKABLE void send(const QString &stickerId);
    Q_INVOKABLE void addToCollection();
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void changed();

private:
    QPointer<state::AppState> m_app;
    QMetaObject::Connection m_stickers, m_sheet;
};

} // namespace stickers
