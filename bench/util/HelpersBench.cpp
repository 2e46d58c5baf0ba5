// Hot paths of view builds: mark-up of a long message, colour strings, translation lookups, token blending.
#include "l10n/L10n.h"
#include "theme/ThemeTokens.h"
#include "util/Css.h"
#include "util/Markdown.h"

#include <benchmark/benchmark.h>

namespace {

QString fourKilobyteMessage()
{
    const QString chunk = QStringLiteral(
        "Привет, **мир**! Смотри [ссылку](example.com/a) и `код`, ||спойлер|| *курсив* \\* ~~x~~ __u__. ");
    QString text;
    // Counts UTF-8 bytes, not characters: a Cyrillic letter takes two, so the text has fewer than
    // 4096 characters. It ends at the first whole chunk that reaches the limit.
    while (text.toUtf8().size() < 4096)
        text += chunk;
    return text;
}

void BM_ParseMarkdown4K(benchmark::State &state)
{
    const QString text = fourKilobyteMessage();
    for (auto _ : state)
        benchmark::DoNotOptimize(util::parseMarkdown(text));
}
BENCHMARK(BM_ParseMarkdown4K);

void BM_ParseMarkdownUnclosed4K(benchmark::State &state)
{
    // the worst case: every marker searches to the end without a close
    const QString text = QString(4096 / 2, u'*') + QString(4096 / 2, u'a');
    // Each pass parses "x", 2048 stars and 2048 letters; joining the string is part of the
    // measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(util::parseMarkdown(QStringLiteral("x*") + text.mid(1)));
}
BENCHMARK(BM_ParseMarkdownUnclosed4K);

// Each "[" looks for its "]" and "(": the search must not start over at every bracket.
void BM_ParseMarkdownBrackets64K(benchmark::State &state)
{
    // No "]" ever comes, so a search restarted at every bracket would take about 65536² / 2, or
    // two billion, steps.
    const QString text(65536, u'[');
    for (auto _ : state)
        benchmark::DoNotOptimize(util::parseMarkdown(text));
}
BENCHMARK(BM_ParseMarkdownBrackets64K)->Unit(benchmark::kMillisecond);

void BM_CssLinear10k(benchmark::State &state)
{
    QStringList inputs;
    for (int i = 0; i < 10000; ++i) {
        // Odd indexes give gradients, even ones six-digit hex colours (10 becomes #00000a). 360
        // and 97 share no factor, so angle and hue together do not repeat within 10000 entries.
        inputs.append(i % 2
                ? QStringLiteral("linear-gradient(%1deg, rgba(0,0,0,0.5) 20%, #7C5CFF, hsl(%2, 80%, 60%) 90%)")
                      .arg(i % 360)
                      .arg(i % 97)
                : QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0')));
    }
    for (auto _ : state) {
        for (const QString &s : std::as_const(inputs))
            benchmark::DoNotOptimize(util::Css::linear(s));
    }
    // Counts single strings, so the rate reads per colour, not per pass over the list.
    state.SetItemsProcessed(state.iterations() * inputs.size());
}
BENCHMARK(BM_CssLinear10k);

void BM_TrLookup(benchmark::State &state)
{
    // This is the shared instance: the locale and custom entries set here stay in place after the
    // benchmark ends.
    auto &l10n = l10n::L10n::I();
    l10n.loadBundled();
    l10n.setLocale(QStringLiteral("custom"));
    l10n.setCustom({{QStringLiteral("Чат"), QStringLiteral("Chatte")}}, QStringLiteral("fr"));
    const QStringList keys{QStringLiteral("Чат"), QStringLiteral("Сообщение"), QStringLiteral("Нет такого текста")};
    qsizetype i = 0;
    // Takes the three keys in turn, so the time is an average over them; only the first is in the
    // custom catalogue.
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n::tr(keys[i++ % keys.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrLookup);

void BM_ThemeLerp(benchmark::State &state)
{
    const theme::ThemeTokens a(theme::AppTheme::Dark, 1, QColor::fromRgba(0xFF7C5CFF), QStringLiteral("purple"), 1.0);
    const theme::ThemeTokens b(theme::AppTheme::Light, 2, QColor::fromRgba(0xFF00FF00), QStringLiteral("blue"), 1.0);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(theme::ThemeTokens::lerp(a, b, t));
        // The check comes after the blend, so t runs through 64 values, 0 to about 1.008, before
        // it returns to 0.
        t = t > 1 ? 0 : t + 0.016;
    }
}
BENCHMARK(BM_ThemeLerp);

} // namespace

BENCHMARK_MAIN();
