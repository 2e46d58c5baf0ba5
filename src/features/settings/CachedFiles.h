#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace settings {

// The media cache listing of the data section: the files of the cache folder except partial downloads,
// largest first, at most 80. Read off the window's thread whenever the folder is set.
class CachedFiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged)
public:
    struct File
    {
        QString name;
        qint64 size = 0;
    };
    static constexpr int kShown = 80;

    using QObject::QObject;

    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder);
    const QVariantList &files() const { return m_files; }

    // The listing itself, largest first and cut to kShown.
    static std::vector<File> list(const QString &folder);

signals:
    void folderChanged();
    void filesChanged();

private:
    QString m_folder;
    QVariantList m_files;
    quint64 m_generation = 0;
};

} // namespace settings
