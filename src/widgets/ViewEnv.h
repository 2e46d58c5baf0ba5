#pragma once

#include "theme/ThemeTokens.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// What every view of one window reads: the resolved theme tokens, the translation lookup with its language
// counter, the toast and the reduce-motion choice. One per QML engine, so every window has its own. It knows
// no application state: the layer above that owns one feeds the language counter and the toast in
// (common::AppEnv), so the view kit stays below the state.
class ViewEnv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(theme::ThemeTokens tokens READ tokens NOTIFY tokensChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(double themeDarkness READ themeDarkness NOTIFY tokensChanged)
    Q_PROPERTY(quint64 localeRev READ localeRev NOTIFY localeRevChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY toastChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(double keyboardInset READ keyboardInset CONSTANT)
public:
    static constexpr int kThemeSwitchMs = 200;

    // The environment of an engine, made on first use and owned by it.
    static ViewEnv *of(QQmlEngine *engine);
    static ViewEnv *create(QQmlEngine *engine, QJSEngine *);

    theme::ThemeTokens tokens() const { return m_tokens; }
    bool dark() const { return m_dark; }
    double themeDarkness() const { return m_darkness; }
    // Dark or light; animated unless reduce motion is on.
    Q_INVOKABLE void setDark(bool dark);
    Q_INVOKABLE void toggleTheme() { setDark(!m_dark); }
    void setAccent(const QColor &accent);
    // The look resolved by the window's settings (the blend of a running switch included): it replaces the
    // environment's own dark/light pair.
    void followTokens(const theme::ThemeTokens &tokens, double darkness, bool dark);

    quint64 localeRev() const { return m_localeRev; }
    // The language may have changed: bindings that pass localeRev translate again.
    void bumpLocaleRev();
    // The translation of a fixed text; pass localeRev so a binding follows language changes.
    Q_INVOKABLE QString tr(const QString &text, quint64 rev = 0) const;

    QString toast() const { return m_toast; }
    // An empty text is no toast.
    bool toastShown() const { return !m_toast.isEmpty(); }
    void setToast(const QString &text);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    double keyboardInset() const { return 0; }

    // Search highlight as styled text.
    Q_INVOKABLE QString highlight(const QString &text, const QString &query, const QColor &color) const;

signals:
    void tokensChanged();
    void darkChanged();
    void localeRevChanged();
    void toastChanged();
    void reduceMotionChanged();

private:
    explicit ViewEnv(QObject *parent);
    void setDarkness(double darkness);

    quint64 m_localeRev = 0;
    QString m_toast;
    theme::ThemeTokens m_tokens;
    QColor m_accent = theme::ThemeTokens::kDefaultAccent;
    bool m_dark = true;
    double m_darkness = 1.0;
    bool m_reduceMotion = false;
    QVariantAnimation m_switch;
};

} // namespace widgets
