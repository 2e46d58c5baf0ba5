#include "MobileShellState.h"

namespace mobile {

MobileShellState::MobileShellState(QObject *parent)
    : QObject(parent)
{ }

} // namespace mobile
