#pragma once

namespace services {

// Prepares the process for libmpv once: it refuses to start under a numeric locale other than "C", which
// QCoreApplication sets from the environment. A failed attempt is tried again on the next call.
bool ensureMediaEngine();

} // namespace services
