/*
 * Supplies the built-in articles in the chosen language and does the stateless date, geometry and
 * web-link work for the views that show them. Dates are parsed from ISO text and joined with a
 * translated month name. The geometry functions depend on their arguments and fixed sizes alone: a
 * view gets t from morphCurve() and passes it to morphRect(), with articleRect() as the open end
 * of the growth.
 */
#include "features/news/NewsService.h"

#include "l10n/L10n.h"
#include "services/SafeUri.h"

#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSEngine>

#include <algorithm>
#include <optional>

namespace news {

namespace {

// Both tables run from January and are indexed by month() - 1, so they need twelve entries each.
// The names are in the form that follows a day number.
const char *const kShortMonths[] = {"янв", "фев", "мар", "апр", "мая", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
const char *const kLongMonths[] = {"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
    "октября", "ноября", "декабря"};

// Reads "2026-09-26" as a plain date and "2026-09-26T10:30:00" through the date-time parser.
// "2026-9-26" has nine characters and gives none.
std::optional<QDate> readIsoDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 10)
        return std::nullopt;
    // Four-digit year, two-digit month and day; a time part, when present, must read too.
    if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid() && t.size() == 10)
        return d;
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The date is taken as written in the text, without conversion to local time.
    if (dt.isValid())
        return dt.date();
    return std::nullopt;
}

} // namespace

NewsService *NewsService::create(QQmlEngine *, QJSEngine *)
{
    // One instance serves every QML engine in the process. C++ ownership stops an engine from
    // deleting it while another may still use it.
    static NewsService *instance = new NewsService;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

const NewsList &NewsService::builtInNews()
{
    static const NewsList list = {
        {QStringLiteral("Zelmor Chat"), QStringLiteral("2026-09-26"), QStringLiteral("whats-new"),
            QStringLiteral("Звонки, стикеры, эффекты профиля и чаты на всех устройствах — в одном приложении."),
            QStringLiteral("Zelmor Chat — мессенджер с чатами, звонками и серверами.\n\n"
                           "Стикеры и эмодзи-статус сохраняются в аккаунте и видны на других устройствах. Фото с "
                           "телефона открываются в переписке, а файлы скачиваются из чата, не уводя из приложения.")},
        {QStringLiteral("Профиль"), QStringLiteral("2026-09-20"), QStringLiteral("profile"),
            QStringLiteral("Баннер, эффекты и эмодзи-статус рядом с именем."),
            QStringLiteral("В профиле можно поставить баннер и эффект. Эмодзи-статус виден собеседникам в списке "
                           "чатов и в шапке переписки.")},
    };
    return list;
}

QCoro::Task<NewsList> NewsService::fetchNews()
{
    // Written in the source language like every other text of the interface; shown in the chosen one.
    NewsList list = builtInNews();
    // Translation works on a copy, so the shared built-in list keeps its source texts and a later
    // call starts from them again.
    for (NewsItem &item : list) {
        item.title = l10n::tr(item.title);
        item.summary = l10n::tr(item.summary);
        item.body = l10n::tr(item.body);
    }
    co_return list;
}

QString NewsService::shortDate(const QString &date)
{
    const std::optional<QDate> d = readIsoDate(date);
    if (!d)
        return date;
    return QStringLiteral("%1 %2").arg(d->day()).arg(l10n::tr(QString::fromUtf8(kShortMonths[d->month() - 1])));
}

QString NewsService::longDate(const QString &date)
{
    const std::optional<QDate> d = readIsoDate(date);
    if (!d)
        return date;
    return QStringLiteral("%1 %2 %3")
        .arg(d->day())
        .arg(l10n::tr(QString::fromUtf8(kLongMonths[d->month() - 1])))
        .arg(d->year());
}

QPointF NewsService::menuPosition(QPointF pointer, QSizeF screen, int entries)
{
    // With 3 entries h is 3 * 44 + 16 = 148. A pointer at (900, 500) on a 1000 x 600 screen
    // overflows both ways, so the menu flips to (680, 352), within the limits of 776 and 448
    // applied below.
    const double h = entries * kMenuRow + 16;
    double x = pointer.x();
    double y = pointer.y();
    if (x + kMenuWidth > screen.width())
        x -= kMenuWidth;
    if (y + h > screen.height())
        y -= h;
    // A screen too small for the menu keeps it at the top-left inset instead of an inverted range.
    x = std::max(4.0, std::min(x, screen.width() - kMenuWidth - 4));
    y = std::max(4.0, std::min(y, screen.height() - h - 4));
    return {x, y};
}

QRectF NewsService::articleRect(QSizeF screen)
{
    // A 1000 x 800 screen gives a panel of 750 x 680 at (125, 60); a width of 1600 would give 1200
    // and is cut to 900.
    const double w = std::clamp(0.75 * screen.width(), 500.0, 900.0);
    const double h = 0.85 * screen.height();
    return {(screen.width() - w) / 2, (screen.height() - h) / 2, w, h};
}

QRectF NewsService::morphRect(QRectF origin, QRectF target, double t)
{
    // t is not clamped here, so a value outside 0 to 1 would run past the rectangles; morphCurve()
    // stays within that range.
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    const double left = lerp(origin.left(), target.left());
    const double top = lerp(origin.top(), target.top());
    const double right = lerp(origin.right(), target.right());
    const double bottom = lerp(origin.bottom(), target.bottom());
    return {left, top, right - left, bottom - top};
}

double NewsService::morphCurve(double progress, bool opening)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    // Both curves map 0 to 0 and 1 to 1. At progress 0.5 opening gives 1 - 0.125 = 0.875 and
    // closing gives 0.125.
    return opening ? 1 - (1 - p) * (1 - p) * (1 - p) : p * p * p;
}

QString NewsService::webSite()
{
    // The build setting must expand to a string literal, as QStringLiteral accepts nothing else.
    return QStringLiteral(TALVIK_WEB_SITE);
}

void NewsService::openInBrowser()
{
    // An address that safeExternalUri() turns down yields no value, and then nothing is opened.
    if (const std::optional<QUrl> url = services::safeExternalUri(webSite()))
        QDesktopServices::openUrl(*url);
}

void NewsService::copyLink()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(webSite());
}

} // namespace news
