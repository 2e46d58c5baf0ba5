// The static QML modules this test binary loads views from.
#include "app/AppQmlPlugins.h"
