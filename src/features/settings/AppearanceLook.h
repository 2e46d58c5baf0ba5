#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace settings {

// The appearance page's tables and colour rules, for its views.
class AppearanceLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList themeCards READ themeCards CONSTANT)
    Q_PROPERTY(QVariantList glassStyles READ glassStyles CONSTANT)
    Q_PROPERTY(QVariantList accentSwatches READ accentSwatches CONSTANT)
    Q_PROPERTY(QColor moreAccent READ moreAccent CONSTANT)
    Q_PROPERTY(QVariantList previewChats READ previewChats CONSTANT)
    Q_PROPERTY(QVariantMap previewContact READ previewContact CONSTANT)
    Q_PROPERTY(QVariantList previewMessages READ previewMessages CONSTANT)
public:
    static AppearanceLook *create(QQmlEngine *, QJSEngine *);

    // {mode, label, icon} in order.
    static QVariantList themeCards();
    // {variant, name, plateOpacity} in order.
    static QVariantList glassStyles();
    static QVariantList accentSwatches();
    static QColor moreAccent();
    // The mock-up's sample chat list {name, avatar}, its contact {name, monogram, avatar} and its messages
    // {text, outgoing}, oldest first.
    static QVariantList previewChats();
    static QVariantMap previewContact();
    static QVariantList previewMessages();
    // {spacing, innerRadius, outerRadius} of the mock-up at a glass level (clamped to 0..2).
    Q_INVOKABLE static QVariantMap preview(int variant);
    // The glass sample's gradient under its plate: the accent to a deep violet.
    Q_INVOKABLE static QString sampleGradient(const QColor &accent);
    Q_INVOKABLE static QColor plateColor(double darkness);
    Q_INVOKABLE static QColor ringColor(const QColor &swatch, double darkness);

private:
    AppearanceLook() = default;
};

} // namespace settings
