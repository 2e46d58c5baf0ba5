/*
 * Keeps the look, language counter, toast and motion choice that QML bindings read, and notifies
 * them of changes. The look arrives by two routes: setDark() and setAccent() build it here through
 * setDarkness(), which the switch animation also drives, while followTokens() takes a finished
 * look and stops that animation. Both routes keep tokens, darkness and accent in step.
 */
#include "widgets/ViewEnv.h"

#include "l10n/L10n.h"
#include "widgets/HighlightSpans.h"
#include "widgets/SvgIcon.h"

#include <QQmlEngine>

namespace widgets {

namespace {
const char *const kProperty = "_zelmorViewEnv";
}

ViewEnv::ViewEnv(QObject *parent)
    : QObject(parent)
{
    m_tokens = theme::ThemeTokens(theme::AppTheme::Dark, 0, m_accent, QString(), 1.0);
    m_switch.setDuration(kThemeSwitchMs);
    m_switch.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_switch, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setDarkness(value.toDouble()); });
}

ViewEnv *ViewEnv::of(QQmlEngine *engine)
{
    if (auto *env = engine->property(kProperty).value<ViewEnv *>())
        return env;
    auto *env = new ViewEnv(engine);
    engine->setProperty(kProperty, QVariant::fromValue(env));
    return env;
}

ViewEnv *ViewEnv::create(QQmlEngine *engine, QJSEngine *)
{
    ViewEnv *env = of(engine);
    // C++ ownership keeps the QML side from deleting the object; its parent, the engine, does
    // that.
    QJSEngine::setObjectOwnership(env, QJSEngine::CppOwnership);
    return env;
}

void ViewEnv::bumpLocaleRev()
{
    ++m_localeRev;
    emit localeRevChanged();
}

void ViewEnv::setToast(const QString &text)
{
    if (m_toast == text)
        return;
    m_toast = text;
    emit toastChanged();
}

void ViewEnv::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
    m_switch.stop();
    if (m_reduceMotion) {
        setDarkness(dark ? 1.0 : 0.0);
        return;
    }
    // Starting from the current darkness avoids a jump when the theme is toggled mid-switch: at
    // 0.4 on the way to light, going back to dark runs from 0.4 to 1.
    m_switch.setStartValue(m_darkness);
    m_switch.setEndValue(dark ? 1.0 : 0.0);
    m_switch.start();
}

void ViewEnv::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    setDarkness(m_darkness);
    emit tokensChanged();
}

void ViewEnv::followTokens(const theme::ThemeTokens &tokens, double darkness, bool dark)
{
    m_switch.stop();
    // Every binding on the tokens runs again on a notification: none for a look that did not change (the
    // settings notify the look and the choices apart, and a switch starts from the look on screen).
    const bool lookChanged = !(tokens == m_tokens && darkness == m_darkness);
    // The whole look is replaced before the first signal, so a darkChanged handler already reads
    // the matching tokens.
    m_tokens = tokens;
    m_darkness = darkness;
    m_accent = tokens.accent();
    if (m_dark != dark) {
        m_dark = dark;
        emit darkChanged();
    }
    if (lookChanged)
        emit tokensChanged();
}

void ViewEnv::setDarkness(double darkness)
{
    m_darkness = darkness;
    const theme::ThemeTokens dark(theme::AppTheme::Dark, 0, m_accent, QString(), 1.0);
    // At or beyond either end one pure theme is used; in between, darkness is the weight from
    // light towards dark.
    if (darkness >= 1.0) {
        m_tokens = dark;
    } else {
        const theme::ThemeTokens light(theme::AppTheme::Light, 0, m_accent, QString(), 1.0);
        m_tokens = darkness <= 0.0 ? light : theme::ThemeTokens::lerp(light, dark, darkness);
    }
    emit tokensChanged();
}

// The revision is not read: passing localeRev makes a QML binding depend on it, so bumpLocaleRev()
// runs the binding again.
QString ViewEnv::tr(const QString &text, quint64) const
{
    return l10n::tr(text);
}

void ViewEnv::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

QString ViewEnv::highlight(const QString &text, const QString &query, const QColor &color) const
{
    return highlightRichText(text, query, SvgIcon::hex(color), 600);
}

} // namespace widgets
