import QtQuick

// The four restriction periods; the caller turns the index into an end time.
SegmentBar {
    labels: ["1 день", "Неделя", "Месяц", "Навсегда"]
}
