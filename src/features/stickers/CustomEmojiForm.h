#pragma once

#include "models/MediaFile.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {
class AppState;
}
Q_MOC_INCLUDE("state/AppState.h")

namespace stickers {

// The "Новое эмодзи" dialog's state: a picked file (which, once set, wins over a typed glyph), the glyph and
// the optional name; create checks the content (a picture normalised, SVG sanitised, Lottie unpacked and
// checked) before the application state keeps it.
class CustomEmojiForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    // The current choice drawn before any conversion: format and data, or empty when nothing resolves.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
public:
    explicit CustomEmojiForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    bool hasFile() const { return m_file.has_value(); }
    QVariantMap preview() const;
    bool canCreate() const { return !m_busy && (m_file || !m_glyph.trimmed().isEmpty()); }

    // From the picker: the file becomes the picked one, whatever its name.
    Q_INVOKABLE void pick(const QList<QUrl> &urls);
    // Dropped items: the first readable file with an accepted name; a toast when there is none.
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    Q_INVOKABLE void create();
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void close();

signals:
    void appChanged();
    void changed();

private:
    QCoro::Task<> createEmoji(QString format, QString data, QString name);

    QPointer<state::AppState> m_app;
    QString m_glyph;
    QString m_name;
    std::optional<model::MediaFile> m_file;
    bool m_busy = false;
};

} // namespace stickers
