#pragma once

#include "models/MediaFile.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace state {
class AppState;
class MediaSendState;
} // namespace state

namespace composer {

// The preview before sending as the modal shows it: the header, whether the photo/file pill shows, the pending
// files as they will look (album cells with their local pictures, then file rows), and the modal's actions.
class MediaPreviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *app READ appObject WRITE setAppObject NOTIFY appChanged)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(bool media READ media NOTIFY changed)
    Q_PROPERTY(bool asFile READ asFile NOTIFY changed)
    // Album cells: {x, y, width, height, source, video, name}; rows: {name, badge, size}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList files READ files NOTIFY changed)
    Q_PROPERTY(double blockWidth READ blockWidth NOTIFY changed)
    Q_PROPERTY(double blockHeight READ blockHeight NOTIFY changed)
public:
    static constexpr double kMaxWidth = 260;

    explicit MediaPreviewModel(QObject *parent = nullptr);

    QObject *appObject() const;
    void setAppObject(QObject *app);

    const QString &header() const { return m_header; }
    bool media() const { return m_media; }
    bool asFile() const { return m_asFile; }
    const QVariantList &tiles() const { return m_tiles; }
    const QVariantList &files() const { return m_files; }
    double blockWidth() const { return m_blockWidth; }
    double blockHeight() const { return m_blockHeight; }

    // The caption as the state holds it when the modal opens; the field is the source afterwards.
    Q_INVOKABLE QString initialCaption() const;
    Q_INVOKABLE void setCaption(const QString &text);
    Q_INVOKABLE void setAsFile(bool asFile);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void send();
    // Files chosen with the add button (local file addresses); the preview stops at 10.
    Q_INVOKABLE void addFiles(const QList<QUrl> &urls);

signals:
    void appChanged();
    void changed();

private:
    void refresh();
    state::MediaSendState *uploads() const;

    QPointer<state::AppState> m_app;
    QMetaObject::Connection m_link;
    QString m_header;
    bool m_media = false;
    bool m_asFile = false;
    QVariantList m_tiles;
    QVariantList m_files;
    double m_blockWidth = 0;
    double m_blockHeight = 0;
};

} // namespace composer
