#include "l10n/L10n.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace l10n;

namespace {

const QString kSourceDir = QStringLiteral(TALVIK_SOURCE_DIR);

bool hasCyrillic(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

QString unescaped(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar next = body[++i];
        out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return out;
}

struct Literal
{
    qsizetype begin = 0; // the opening quote
    qsizetype end = 0; // one past the closing quote
    QString text;
};

// One source file with its comments blanked and its string literals found. In C++ a quote after a letter or a digit
// closes nothing new: 'x' is a character, u"..." a literal whose prefix is skipped.
struct Source
{
    QString code;
    QList<Literal> literals;
    bool cpp = false;

    Source(const QString &text, bool isCpp)
        : code(text)
        , cpp(isCpp)
    {
        for (qsizetype i = 0; i < code.size();) {
            const QChar c = code[i];
            if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'/') {
                while (i < code.size() && code[i] != u'\n')
                    code[i++] = u' ';
                continue;
            }
            if (c == u'/' && i + 1 < code.size() && code[i + 1] == u'*') {
                const qsizetype close = code.indexOf(QStringLiteral("*/"), i + 2);
                const qsizetype stop = close < 0 ? code.size() : close + 2;
                for (; i < stop; ++i)
                    if (code[i] != u'\n')
                        code[i] = u' ';
                continue;
            }
            if (c == u'"' || c == u'\'' || (!cpp && c == u'`')) {
                qsizetype j = i + 1;
                while (j < code.size() && code[j] != c && (c == u'`' || code[j] != u'\n'))
                    j += code[j] == u'\\' ? 2 : 1;
                const qsizetype end = std::min(j + 1, code.size());
                if (c != u'\'' || !cpp)
                    literals.append(
                        {i, end, unescaped(QStringView(code).mid(i + 1, std::max<qsizetype>(0, j - i - 1)))});
                i = end;
                continue;
            }
            ++i;
        }
    }

    int lineOf(qsizetype at) const { return int(QStringView(code).left(at).count(u'\n')) + 1; }

    // The texts given to one call whose argument list opens at `open`: every literal inside the parentheses, with
    // C++ neighbours that only whitespace parts joined into the one text the compiler makes of them.
    QStringList textsOfCall(qsizetype open) const
    {
        QStringList out;
        int depth = 0;
        qsizetype at = open;
        auto lit = std::lower_bound(
            literals.begin(), literals.end(), open, [](const Literal &l, qsizetype pos) { return l.begin < pos; });
        qsizetype lastEnd = -1;
        while (at < code.size()) {
            if (lit != literals.end() && lit->begin == at) {
                const bool joins = cpp && lastEnd >= 0 && !out.isEmpty()
                    && QStringView(code).mid(lastEnd, at - lastEnd).trimmed().isEmpty();
                if (joins)
                    out.last() += lit->text;
                else
                    out << lit->text;
                lastEnd = lit->end;
                at = lit->end;
                ++lit;
                continue;
            }
            const QChar c = code[at];
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                break;
            if (!c.isSpace() && c != u'u' && c != u'8')
                lastEnd = -1; // QStringLiteral("a" "b") joins; "a" + "b" does not
            ++at;
        }
        return out;
    }

    // One past the parenthesis that closes the call opening at `open`.
    qsizetype callEnd(qsizetype open) const
    {
        int depth = 0;
        auto lit = std::lower_bound(
            literals.begin(), literals.end(), open, [](const Literal &l, qsizetype pos) { return l.begin < pos; });
        for (qsizetype at = open; at < code.size(); ++at) {
            if (lit != literals.end() && lit->begin == at) {
                at = lit->end - 1;
                ++lit;
                continue;
            }
            if (code[at] == u'(')
                ++depth;
            else if (code[at] == u')' && --depth == 0)
                return at + 1;
        }
        return code.size();
    }

    bool insideLiteral(qsizetype at) const
    {
        return std::any_of(
            literals.begin(), literals.end(), [at](const Literal &l) { return at > l.begin && at < l.end; });
    }
};

struct Use
{
    QString text;
    QString where;
};

// The lookup: tr(…) of the views and the C++, lookUp(…) of the sign-in controller.
const QRegularExpression &lookupCall()
{
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_])(tr|lookUp)\\s*\\("));
    return call;
}

// Every Russian text that a view or the C++ hands to the lookup as a literal: ViewEnv.tr("…"), root.tr(a ? "…" : "…"),
// l10n::tr(QStringLiteral("…")), L10n::I().tr(…) and the like.
QList<Use> textsGivenToTheLookup()
{
    const QRegularExpression &call = lookupCall();
    QList<Use> uses;
    QDirIterator files(kSourceDir + QStringLiteral("/src"),
        {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Source source(QString::fromUtf8(file.readAll()),
            !path.endsWith(QLatin1String(".qml")) && !path.endsWith(QLatin1String(".js")));
        for (auto m = call.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            if (source.insideLiteral(match.capturedStart()))
                continue;
            for (const QString &text : source.textsOfCall(match.capturedEnd() - 1))
                if (hasCyrillic(text))
                    uses.append({text,
                        path.mid(kSourceDir.size() + 1) + u':'
                            + QString::number(source.lineOf(match.capturedStart()))});
        }
    }
    return uses;
}

// Russian literals that C++ hands to a toast without the lookup: the toast shows its text as given.
QStringList untranslatedToasts()
{
    static const QRegularExpression toast(QStringLiteral("(?<![A-Za-z0-9_])(showToast|toast)\\s*\\("));
    QStringList out;
    QDirIterator files(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Source source(QString::fromUtf8(file.readAll()), true);
        QList<std::pair<qsizetype, qsizetype>> lookedUp;
        for (auto m = lookupCall().globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            lookedUp.append({match.capturedEnd() - 1, source.callEnd(match.capturedEnd() - 1)});
        }
        for (auto m = toast.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            if (source.insideLiteral(match.capturedStart()))
                continue;
            const qsizetype open = match.capturedEnd() - 1;
            const qsizetype close = source.callEnd(open);
            for (const Literal &l : source.literals) {
                const bool inCall = l.begin > open && l.end <= close;
                const bool translated = std::any_of(lookedUp.begin(), lookedUp.end(),
                    [&](const auto &span) { return l.begin > span.first && l.end <= span.second; });
                if (inCall && !translated && hasCyrillic(l.text))
                    out << path.mid(kSourceDir.size() + 1) + u':' + QString::number(source.lineOf(l.begin))
                            + QStringLiteral(": ") + l.text;
            }
        }
    }
    return out;
}

// Views whose property takes a Russian key and looks it up itself: a literal given there is translated where it shows.
// A component's own root properties are named by its file name.
struct SelfLookup
{
    const char *type;
    const char *property;
};
constexpr SelfLookup kSelfLookups[] = {
    {"SettingsCaption", "text"}, {"PollSettingRow", "title"}, {"PollSettingRow", "subtitle"},
    {"ViewerRoundButton", "label"}, {"ViewerCtlButton", "label"}, {"PipButton", "label"},
    {"GlyphWarmup", "glyphs"}, // drawn once to warm the glyph cache, never shown
};
// Tables of a view whose rows another view shows and looks up (by the table's file and the row's field).
constexpr SelfLookup kFieldsLookedUpElsewhere[] = {
    {"PrivacySection", "label"}, // PrivacyRow's label and SettingsDropdown's options
};

// The last `name:` in `text` (a property or a field name), or none.
QString lastName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("(?:^|[\\s;{,(])([A-Za-z_][A-Za-z0-9_.]*)\\s*:(?!:)"));
    QString out;
    for (auto m = name.globalMatch(text); m.hasNext();)
        out = m.next().captured(1);
    return out;
}

// The Russian literals of one view that reach the screen as they are. A literal passes inside a lookup call; as an
// element of a [...] list of keys (not the file dialog's name filters); as a field of an object in such a list or a
// value of a ({...}) map, when the view looks that field or map up somewhere (`tr(x.label`, `tr(labels[`); or given
// to a property of kSelfLookups. `component` is the file's own name.
QStringList bareTextsOfView(const QString &text, const QString &component, bool js = false)
{
    const Source source(text, false);
    QString lookedUpText; // every lookup call's argument text, to find which fields and maps are looked up
    QList<std::pair<qsizetype, qsizetype>> lookedUp;
    for (auto m = lookupCall().globalMatch(source.code); m.hasNext();) {
        const auto match = m.next();
        if (source.insideLiteral(match.capturedStart()))
            continue;
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = source.callEnd(open);
        lookedUp.append({open, close});
        lookedUpText += QStringView(source.code).mid(open, close - open).toString() + u'\n';
    }
    const auto looksUp
        = [&](const QString &pattern) { return QRegularExpression(pattern).match(lookedUpText).hasMatch(); };
    static const QRegularExpression typeBefore(QStringLiteral("([A-Za-z_][A-Za-z0-9_.]*)\\s*$"));
    QStringList out;
    // One pass over the code with a stack of open brackets; each literal is judged where it stands.
    struct Open
    {
        QChar kind;
        qsizetype at;
        bool map; // a ({...}) map
        QString owner; // the property or field the bracket is given to
    };
    QList<Open> stack;
    auto lit = source.literals.cbegin();
    for (qsizetype at = 0; at <= source.code.size(); ++at) {
        if (lit != source.literals.cend() && lit->begin == at) {
            const bool translated = std::any_of(lookedUp.begin(), lookedUp.end(),
                [&](const auto &span) { return lit->begin > span.first && lit->end <= span.second; });
            const auto inner = std::find_if(
                stack.crbegin(), stack.crend(), [](const Open &o) { return o.kind == u'[' || o.kind == u'{'; });
            const bool inList = std::any_of(stack.begin(), stack.end(), [](const Open &o) { return o.kind == u'['; });
            const bool inMap = std::any_of(stack.begin(), stack.end(), [](const Open &o) { return o.map; });
            bool keyed = false;
            if (inner != stack.crend() && inner->kind == u'[') {
                keyed = inner->owner != QLatin1String("nameFilters");
            } else if (inner != stack.crend() && (inList || inMap)) {
                const QString field
                    = lastName(QStringView(source.code).mid(inner->at, lit->begin - inner->at).toString());
                const QString owner = inner->map ? inner->owner.section(u'.', -1) : QString();
                const bool elsewhere = std::any_of(
                    std::begin(kFieldsLookedUpElsewhere), std::end(kFieldsLookedUpElsewhere), [&](const SelfLookup &s) {
                        return component == QLatin1String(s.type) && field == QLatin1String(s.property);
                    });
                keyed = inner->map ? looksUp(QRegularExpression::escape(owner) + QStringLiteral("\\s*[\\[.]"))
                                   : elsewhere
                        || looksUp(QStringLiteral("\\.") + QRegularExpression::escape(field) + QStringLiteral("\\b"));
            }
            if (hasCyrillic(lit->text) && !keyed && !translated) {
                // The enclosing object and the property the literal is given to.
                qsizetype objectAt = -1;
                for (auto o = stack.crbegin(); o != stack.crend(); ++o)
                    if (o->kind == u'{') {
                        objectAt = o->at;
                        break;
                    }
                const bool root
                    = std::count_if(stack.begin(), stack.end(), [](const Open &o) { return o.kind == u'{'; }) <= 1;
                const QString type = objectAt < 0 || root
                    ? component
                    : typeBefore.match(QStringView(source.code).left(objectAt)).captured(1);
                const QString property
                    = lastName(QStringView(source.code).mid(objectAt + 1, lit->begin - objectAt - 1).toString());
                const bool selfLookup
                    = !js && std::any_of(std::begin(kSelfLookups), std::end(kSelfLookups), [&](const SelfLookup &s) {
                          return type == QLatin1String(s.type) && property == QLatin1String(s.property);
                      });
                if (!selfLookup)
                    out << QString::number(source.lineOf(lit->begin)) + QStringLiteral(": ") + lit->text;
            }
            at = lit->end - 1;
            ++lit;
            continue;
        }
        if (at == source.code.size())
            break;
        const QChar c = source.code[at];
        if (c == u'(' || c == u'[' || c == u'{') {
            qsizetype before = at - 1;
            while (before >= 0 && source.code[before].isSpace())
                --before;
            const bool map = c == u'{' && before >= 0 && source.code[before] == u'(';
            // The name the bracket (or the parenthesis around a map) is given to.
            qsizetype from = map ? before : at;
            const qsizetype lineStart = source.code.lastIndexOf(u'\n', from) + 1;
            const QString lead = QStringView(source.code).mid(lineStart, from - lineStart).toString();
            stack.append({c, at, map, lastName(lead)});
        } else if ((c == u')' || c == u']' || c == u'}') && !stack.isEmpty()) {
            stack.removeLast();
        }
    }
    return out;
}

Catalog shippedCatalogue()
{
    QFile file(kSourceDir + QStringLiteral("/assets/l10n/en.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return L10n::decode(file.readAll());
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList out;
    for (auto m = marker.globalMatch(text); m.hasNext();)
        out << m.next().captured();
    out.sort();
    return out;
}

TEST(CatalogueCoverage, EveryTextGivenToTheLookupHasAnEnglishEntry)
{
    const Catalog english = shippedCatalogue();
    const QList<Use> uses = textsGivenToTheLookup();

    // The scan must see every form of the call, or it would pass by finding nothing.
    QSet<QString> seen;
    for (const Use &use : uses)
        seen.insert(use.text);
    for (const char *form : {"Сегодня", "Люди", "Введите название канала", "Пользовательский язык", "Поиск в чате",
             "Не удалось отправить письмо на эту почту. Проверьте адрес и папку «Спам», либо используйте другую почту"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(form))) << form;

    QStringList missing;
    for (const Use &use : uses)
        if (!english.contains(use.text))
            missing << use.where + QStringLiteral(": ") + use.text;
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << "texts without an English entry:\n" << missing.join(u'\n').toStdString();
}

TEST(CatalogueCoverage, ToastsGoThroughTheLookup)
{
    const QStringList raw = untranslatedToasts();
    EXPECT_TRUE(raw.isEmpty()) << "toasts shown without the lookup:\n" << raw.join(u'\n').toStdString();
}

TEST(CatalogueCoverage, ScanFindsRussianTextsAViewShowsAsTheyAre)
{
    struct Case
    {
        const char *qml;
        int bare;
    };
    const Case cases[] = {
        {"Text { text: \"Отмена\" }", 1}, {"Text { text: ViewEnv.tr(\"Отмена\", ViewEnv.localeRev) }", 0},
        {"Text { text: busy ? \"Подождите…\" : ViewEnv.tr(\"Готово\", ViewEnv.localeRev) }", 1},
        {"Text { text: \"Переслать от \" + name }", 1},
        {"Text {\n    text: ok\n        ? \"Да\"\n        : \"Нет\"\n}", 2},
        {"SegmentBar { labels: [\"Выкл\", \"1 день\"] }", 0}, {"FileDialog { nameFilters: [\"Стикеры (*.svg)\"] }", 1},
        {"Item { readonly property var names: ({all: \"Все\", chats: \"Чаты\"})\n"
         " Text { text: ViewEnv.tr(root.names[key], ViewEnv.localeRev) } }",
            0},
        {"Item { readonly property var names: ({all: \"Все\"})\n Text { text: root.names[key] } }", 1},
        {"Repeater { model: [{key: \"a\", label: \"Как фото\"}]\n"
         " Text { text: ViewEnv.tr(modelData.label, ViewEnv.localeRev) } }",
            0},
        {"Repeater { model: [{key: \"a\", label: \"Как фото\"}]\n Text { text: modelData.label } }", 1},
        {"Column { SettingsCaption { text: \"Тема\" } }", 0},
        {"Column { SettingsCaption { width: 4; title: \"Тема\" } }", 1},
        {"Row { ViewerCtlButton { label: muted ? \"Включить звук\" : \"Без звука\" } }", 0},
        {"Item { ToolTip.text: \"Переместить в набор\" }", 1},
        {"Item { // \"Отмена\" in a comment\n text: \"Cancel\" }", 0},
        {"Item { readonly property string glyphs: \"абв\" }", 0}, // as GlyphWarmup.qml's own root
    };
    for (const Case &c : cases)
        EXPECT_EQ(bareTextsOfView(QString::fromUtf8(c.qml), QStringLiteral("GlyphWarmup")).size(), c.bare) << c.qml;
    EXPECT_EQ(
        bareTextsOfView(QStringLiteral("Item { readonly property string glyphs: \"абв\" }"), QStringLiteral("Other"))
            .size(),
        1);
}

TEST(CatalogueCoverage, ViewsShowNoRussianTextPastTheLookup)
{
    QStringList bare;
    QDirIterator files(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QFileInfo info(path);
        for (const QString &line : bareTextsOfView(
                 QString::fromUtf8(file.readAll()), info.completeBaseName(), info.suffix() == QLatin1String("js")))
            bare << path.mid(kSourceDir.size() + 1) + u':' + line;
    }
    EXPECT_TRUE(bare.isEmpty()) << "Russian texts shown without the lookup:\n" << bare.join(u'\n').toStdString();
}

TEST(CatalogueCoverage, EntriesKeepTheirPlaceholdersAndAreEnglish)
{
    const Catalog english = shippedCatalogue();
    ASSERT_FALSE(english.isEmpty());
    QStringList wrong;
    for (auto it = english.begin(); it != english.end(); ++it) {
        if (placeholders(it.key()) != placeholders(it.value()))
            wrong << QStringLiteral("placeholders differ: ") + it.key() + QStringLiteral(" → ") + it.value();
        if (hasCyrillic(it.value()))
            wrong << QStringLiteral("still Russian: ") + it.key() + QStringLiteral(" → ") + it.value();
        // a piece joined to others keeps the spaces at its ends
        if (!it.value().isEmpty()
            && (it.key().front().isSpace() != it.value().front().isSpace()
                || it.key().back().isSpace() != it.value().back().isSpace()))
            wrong << QStringLiteral("edge spaces differ: «") + it.key() + QStringLiteral("» → «") + it.value() + u'»';
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

TEST(CatalogueCoverage, CompiledInCatalogueIsTheShippedOne)
{
    L10n::I().reset();
    L10n::I().loadBundled();
    L10n::I().setLocale(QStringLiteral("en"));
    const Catalog english = shippedCatalogue();
    for (auto it = english.begin(); it != english.end(); ++it)
        ASSERT_EQ(tr(it.key()), it.value()) << it.key().toStdString();
    L10n::I().reset();
}

} // namespace
