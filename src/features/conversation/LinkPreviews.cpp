/*
 * Keeps link previews by address and turns them into maps that QML cards can show. previewFor()
 * answers from the cache or asks the fetcher, whose reply comes back through store(); that raises
 * m_rev and emits changed, so bindings ask again and find the answer. Each QML engine has one
 * instance, found through a property on the engine.
 */
#include "features/conversation/LinkPreviews.h"

#include "features/conversation/MessageRules.h"

#include <QPointer>
#include <QQmlEngine>

namespace conversation {

LinkPreviews::LinkPreviews(QObject *parent)
    : QObject(parent)
{ }

LinkPreviews *LinkPreviews::of(QQmlEngine *engine)
{
    static const char *key = "_zelmorLinkPreviews";
    auto *existing = engine->property(key).value<LinkPreviews *>();
    if (existing)
        return existing;
    auto *made = new LinkPreviews(engine);
    engine->setProperty(key, QVariant::fromValue(made));
    return made;
}

LinkPreviews *LinkPreviews::create(QQmlEngine *engine, QJSEngine *)
{
    LinkPreviews *one = of(engine);
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

// An empty preview is stored as an answer too, so an address without one is not asked again until
// reset().
void LinkPreviews::store(const QString &url, std::optional<model::LinkPreview> preview)
{
    m_asked.insert(url);
    m_answers.insert(url, std::move(preview));
    ++m_rev;
    emit changed();
}

void LinkPreviews::reset()
{
    m_answers.clear();
    m_asked.clear();
    ++m_rev;
    emit changed();
}

std::optional<model::LinkPreview> LinkPreviews::previewFor(const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    const auto it = m_answers.constFind(url);
    if (it != m_answers.constEnd())
        return *it;
    if (!m_asked.contains(url) && m_fetcher) {
        // Marked before the fetcher runs, so further calls made while the answer is pending do not
        // ask twice.
        m_asked.insert(url);
        QPointer<LinkPreviews> self(this);
        m_fetcher(url, [self, url](std::optional<model::LinkPreview> preview) {
            if (self)
                self->store(url, std::move(preview));
        });
    }
    return std::nullopt;
}

// The number is not read here: a binding that passes rev depends on it and is evaluated again
// after each change.
QVariantMap LinkPreviews::cardFor(const QString &url, quint64)
{
    const auto preview = previewFor(url);
    if (!preview)
        return {};
    const QString path = previewImagePath(preview->imageUrl);
    QString image;
    if (!path.isEmpty())
        image = m_resolver ? m_resolver(path) : path;
    const QString title = preview->title;
    return {
        {QStringLiteral("url"), preview->url.isEmpty() ? url : preview->url},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), preview->description},
        {QStringLiteral("siteName"), preview->siteName},
        {QStringLiteral("kind"), preview->kind},
        {QStringLiteral("slug"), preview->slug},
        {QStringLiteral("talvik"), preview->kind == QLatin1String("talvik")},
        {QStringLiteral("image"), image},
        {QStringLiteral("initial"),
            title.isEmpty() ? QStringLiteral("?") : title.left(title.at(0).isHighSurrogate() ? 2 : 1).toUpper()},
    };
}

} // namespace conversation
