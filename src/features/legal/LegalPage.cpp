/*
 * Loads one legal document at a time through a zero-delay timer and reports the result as text or
 * a failed flag. Changing the document clears both and queues another load. The reader and opener
 * overrides are shared by all pages.
 */
#include "LegalPage.h"

#include "services/SafeUri.h"

#include <QDesktopServices>
#include <QFile>
#include <QTimer>

#ifndef TALVIK_PUBLIC_SITE
#define TALVIK_PUBLIC_SITE "https://talvik.chat"
#endif

namespace legal {

namespace {

std::optional<QString> readResource(const QString &path)
{
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Empty: the defaults.
LegalPage::Reader &reader()
{
    static LegalPage::Reader r;
    return r;
}

LegalPage::Opener &opener()
{
    static LegalPage::Opener o;
    return o;
}

} // namespace

LegalPage::LegalPage(QObject *parent)
    : QObject(parent)
{
    queueLoad();
}

void LegalPage::setDoc(int doc)
{
    // Any value other than Terms selects Privacy.
    const LegalDoc value = doc == int(LegalDoc::Terms) ? LegalDoc::Terms : LegalDoc::Privacy;
    if (value == m_doc)
        return;
    m_doc = value;
    m_text.reset();
    m_failed = false;
    emit docChanged();
    emit stateChanged();
    queueLoad();
}

void LegalPage::queueLoad()
{
    // One pending load is enough: load() reads m_doc when it runs, so a document set after
    // construction but before the timer fires is read once, and the earlier choice is not read.
    if (m_loadQueued)
        return;
    m_loadQueued = true;
    // Loads after the page is up; a page closed before that is gone with its timer.
    QTimer::singleShot(0, this, &LegalPage::load);
}

void LegalPage::load()
{
    m_loadQueued = false;
    const QString path = legalAssetPath(m_doc);
    const std::optional<QString> text = reader() ? reader()(path) : readResource(path);
    // A missing asset and one with the wrong content both end as failed.
    if (text && isLegalMarkdown(*text))
        m_text = *text;
    else
        m_failed = true;
    emit stateChanged();
}

QUrl LegalPage::publicPage(LegalDoc doc)
{
    QString site = QStringLiteral(TALVIK_PUBLIC_SITE);
    // The document's path begins with a slash, so trailing ones are cut to avoid a double slash.
    while (site.endsWith(u'/'))
        site.chop(1);
    return QUrl(site + legalPublicPath(doc));
}

void LegalPage::openPublicPage()
{
    const std::optional<QUrl> url = services::safeExternalUri(publicPage(m_doc).toString());
    if (!url)
        return;
    if (opener())
        opener()(*url);
    else
        QDesktopServices::openUrl(*url);
}

void LegalPage::setReader(Reader r)
{
    reader() = std::move(r);
}

void LegalPage::setOpener(Opener o)
{
    opener() = std::move(o);
}

} // namespace legal
