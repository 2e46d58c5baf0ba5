#pragma once

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/settings/PreferencesState.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <functional>

namespace gallery {

// With ZELMOR_GALLERY_TEXTS naming a file, a gallery draws each of its screens once (dark, at its first size) in
// English and appends to that file every text the screen draws with Russian letters in it, one "<screen>\t<text>"
// line each (line breaks as "\n"), so the English test can tell interface texts left in Russian from the
// gallery's own content.
inline QString textsFile()
{
    return qEnvironmentVariable("ZELMOR_GALLERY_TEXTS");
}

inline bool englishRun()
{
    return !textsFile().isEmpty();
}

// Switches to English as the settings do, so views already made follow the switch as a user's would; without a
// state only the catalogue is switched, before the first view is made.
inline void useEnglish(state::AppState *app = nullptr)
{
    if (!englishRun())
        return;
    l10n::L10n::I().loadBundled();
    if (app)
        app->preferences()->setLocale(QStringLiteral("en"));
    else
        l10n::L10n::I().setLocale(QStringLiteral("en"));
}

// An English run draws a screen once: dark, at the first size.
inline bool skipInEnglish(bool dark, const QSize &size, const QSize &first = QSize(1180, 760))
{
    return englishRun() && (!dark || size != first);
}

inline bool hasRussianLetters(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// Every text a window draws: its title, and the text (and placeholder) of each shown text item.
inline QStringList drawnTexts(QQuickWindow *window)
{
    QStringList out;
    if (!window->title().isEmpty())
        out << window->title();
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
            out << item->property("text").toString();
            // A placeholder shows only while the field is empty.
            if (out.last().isEmpty())
                out << item->property("placeholderText").toString();
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    out.removeAll(QString());
    return out;
}

inline void recordTexts(QQuickWindow *window, const QString &screen)
{
    if (!englishRun() || !window)
        return;
    QFile file(textsFile());
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    for (QString text : drawnTexts(window)) {
        if (!hasRussianLetters(text))
            continue;
        text.replace(u'\n', QStringLiteral("\\n"));
        text.replace(u'\t', u' ');
        stream << screen << '\t' << text << '\n';
    }
}

} // namespace gallery
