#pragma once

#include "features/sidebar/SidebarRules.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace mobile {

// The home rows' rules: the swipe thresholds of a row dragged to the left to uncover its two 76 px actions,
// the row's size by glass variant, and the desktop rows' rules the narrow rows share.
class MobileChatRowRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double buttonWidth READ buttonWidth CONSTANT)
    Q_PROPERTY(double openOffset READ openOffset CONSTANT)
    Q_PROPERTY(int settleMs READ settleMs CONSTANT)
public:
    static constexpr double kButton = 76;
    static constexpr double kOpen = -152; // both buttons shown
    static constexpr double kLimit = -182; // as far as a drag pulls
    static constexpr double kFling = 400; // px/s
    static constexpr int kSettleMs = 190;

    using QObject::QObject;

    double buttonWidth() const { return kButton; }
    double openOffset() const { return kOpen; }
    int settleMs() const { return kSettleMs; }

    // The offset after a drag step (never right of 0, never past the limit).
    Q_INVOKABLE static double dragTo(double offset, double dx);
    // Whether a drag released at `offset` with `velocity` (px/s, leftwards negative) leaves the row open.
    Q_INVOKABLE static bool endsOpen(double offset, double velocity);
    // The width of the action panel the offset uncovers.
    Q_INVOKABLE static double panelWidth(double offset);
    // The row's size for a glass variant: {avatar, top, initials}.
    Q_INVOKABLE static QVariantMap rowSize(int glassVariant);
    // Ticks of the last own message (saved messages always read) and the glyph of an emoji status.
    Q_INVOKABLE static int ticks(bool saved, int marks) { return sidebar::rules::deliveryMarks(saved, marks); }
    Q_INVOKABLE static QString statusGlyph(const QString &status) { return sidebar::rules::emojiStatusGlyph(status); }
    // A draft on one line: line breaks become spaces.
    Q_INVOKABLE static QString oneLine(const QString &text) { return sidebar::rules::oneLine(text); }
    // The message preview as the wide list shows it: formatting marks taken out, on one line.
    Q_INVOKABLE static QString previewText(const QString &preview)
    {
        return sidebar::rules::previewLine(false, {}, {}, preview).text;
    }
};

} // namespace mobile
