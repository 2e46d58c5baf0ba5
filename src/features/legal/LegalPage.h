#pragma once

#include "features/legal/LegalText.h"

#include <QObject>
#include <QUrl>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

namespace legal {

// The state of the legal document page: the document's text, loaded from the resources after the page comes
// up, or the failed flag when the asset is missing or not a legal document (then the page offers the public
// web page instead).
class LegalPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int doc READ doc WRITE setDoc NOTIFY docChanged)
    Q_PROPERTY(QString title READ title NOTIFY docChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
public:
    using Reader = std::function<std::optional<QString>(const QString &path)>;
    using Opener = std::function<bool(const QUrl &)>;

    explicit LegalPage(QObject *parent = nullptr);

    int doc() const { return int(m_doc); }
    void setDoc(int doc);
    QString title() const { return legalTitle(m_doc); }
    bool loaded() const { return m_text.has_value(); }
    bool failed() const { return m_failed; }
    QString text() const { return m_text.value_or(QString()); }

    // The public web page of the document: the site of this build followed by the document's path.
    static QUrl publicPage(LegalDoc doc);
    // Opens it in the system browser; a refused launch is ignored.
    Q_INVOKABLE void openPublicPage();

    // Where assets are read from and how pages are opened (tests); empty: the resources and the desktop.
    static void setReader(Reader reader);
    static void setOpener(Opener opener);

signals:
    void docChanged();
    void stateChanged();

private:
    void queueLoad();
    void load();

    LegalDoc m_doc = LegalDoc::Privacy;
    std::optional<QString> m_text;
    bool m_failed = false;
    bool m_loadQueued = false;
};

} // namespace legal
