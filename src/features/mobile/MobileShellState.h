#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace mobile {

// The narrow layout's navigation: which tab, page, sheet or chat is in front, and what back closes.
class MobileShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MobileShellState(QObject *parent = nullptr);
};

} // namespace mobile
