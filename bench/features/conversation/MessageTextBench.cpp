// A message text of 4,096 characters parsed and laid out as a bubble draws it (goal <= 5 ms each), for every kind
// of content: ordinary mark-up, runs and nests of every marker left open or closed, brackets, escapes, mentions
// and hashtags, emoji, one long word. Each case grows to 64 K characters too, to show the cost grows with the
// length and no faster.
#include "features/conversation/MessageTextItem.h"
#include "widgets/SceneDefaults.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <clocale>
#include <functional>

namespace {

QString repeated(const QString &unit, qsizetype size)
{
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text.left(size);
}

struct Case
{
    const char *name;
    std::function<QString(qsizetype)> make;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"Mixed",
            [](qsizetype n) {
                return repeated(QStringLiteral("Привет, **мир**! Смотри [ссылку](example.com/a) и `код`, ||спойлер|| "
                                               "*курсив* \\* ~~x~~ __u__ @anna #тег. "),
                    n);
            }},
        {"Asterisks", [](qsizetype n) { return QString(n, u'*'); }},
        {"OpenBold", [](qsizetype n) { return repeated(QStringLiteral("**a "), n); }},
        {"OpenItalicOverBold",
            [](qsizetype n) { return QStringLiteral("*a") + repeated(QStringLiteral("**"), n - 2); }},
        {"Pipes", [](qsizetype n) { return QString(n, u'|'); }},
        {"Backticks", [](qsizetype n) { return QString(n, u'`'); }},
        {"Tildes", [](qsizetype n) { return QString(n, u'~'); }},
        {"Underscores", [](qsizetype n) { return QString(n, u'_'); }},
        {"Nested",
            [](qsizetype n) {
                return repeated(QStringLiteral("**__~~||*"), n / 2) + u'a'
                    + repeated(QStringLiteral("*||~~__**"), n / 2 - 1);
            }},
        {"NestedOpen", [](qsizetype n) { return repeated(QStringLiteral("**a__b~~c||d*e`"), n); }},
        {"Brackets", [](qsizetype n) { return QString(n / 2, u'[') + QString(n / 2, u']'); }},
        {"Links", [](qsizetype n) { return repeated(QStringLiteral("[**a** ||b||](b.c)"), n); }},
        {"BrokenLinks", [](qsizetype n) { return repeated(QStringLiteral("[x](javascripT:al*"), n); }},
        {"Escapes", [](qsizetype n) { return repeated(QStringLiteral("\\**\\|"), n); }},
        {"Mentions", [](qsizetype n) { return repeated(QStringLiteral("@anna_1 #тег t.me/+abc "), n); }},
        {"Emoji", [](qsizetype n) { return repeated(QString::fromUcs4(U"\U0001F642\U0001F44D\U0001F3FD "), n); }},
        {"OneWord", [](qsizetype n) { return QString(n, u'ж'); }},
        {"Lines", [](qsizetype n) { return repeated(QStringLiteral("a\n"), n); }},
    };
    return all;
}

// Two texts of the case set in turn, so every set parses and lays out anew.
void BM_MessageText(benchmark::State &state, const Case &c, qsizetype size)
{
    const QString a = c.make(size);
    const QString b = QStringLiteral("x") + a.left(size - 1);
    conversation::MessageTextItem item;
    item.setMaxWidth(420);
    bool flip = false;
    for (auto _ : state) {
        item.setText((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(item.implicitHeight());
    }
    state.SetItemsProcessed(state.iterations() * size);
}

} // namespace

int main(int argc, char **argv)
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    for (const Case &c : cases()) {
        for (qsizetype size : {qsizetype(4096), qsizetype(65536)}) {
            benchmark::RegisterBenchmark((std::string("BM_MessageText/") + c.name + "/" + std::to_string(size)).c_str(),
                [&c, size](benchmark::State &state) { BM_MessageText(state, c, size); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
