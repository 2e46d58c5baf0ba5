#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace composer {

// A field's text with its selection.
struct FieldText
{
    QString text;
    int selStart = 0;
    int selEnd = 0;
    bool operator==(const FieldText &) const = default;
};

// Word characters for the caret's word: ASCII letters and digits, "-", "_" and Cyrillic, per UTF-16 code unit.
bool isWordChar(const QString &text, int pos);
std::optional<std::pair<int, int>> wordAround(const QString &text, int pos);
// Toggles a pair of mark-up markers around the selection, or around the word at a collapsed caret.
FieldText wrapSelection(const FieldText &field, const QString &open, const QString &close);
// The marker of Ctrl+B, Ctrl+I and Ctrl+U (Meta too; Shift and Alt are not looked at); none for other keys.
std::optional<QString> formatMarker(int key, Qt::KeyboardModifiers modifiers);

// Where the 224-px input menu goes for a pointer at (x, y) in an overlay of w × h: its left edge, and its top
// edge (upper half) or its bottom edge's distance from the overlay's bottom (lower half, growing upward).
struct MenuPlace
{
    double left = 0;
    double top = 0;
    double bottomGap = 0;
    bool upward = false;
};
std::optional<MenuPlace> placeInputMenu(double x, double y, double w, double h);

} // namespace composer
