#pragma once

// One line per goal, in the one form scripts/bench.sh reads for its verdicts:
//   goal met: <what> <figure> <unit> (goal <= <limit> <unit>)
//   goal missed: <what> <figure> <unit> (goal <= <limit> <unit>)
// The programs keep their own lines with every figure; these add the judgement.

#include <cstdio>
#include <limits>
#include <string>

namespace benchfig {

enum class Bound {
    AtMost,
    AtLeast,
};

// A figure the programs give as -1 when the scene never came about, as "no figure".
inline double known(double figure)
{
    return figure < 0 ? std::numeric_limits<double>::quiet_NaN() : figure;
}

// Prints the goal's line and says whether it was met. A figure that is not a number (a scene that never came
// about gives none) misses its goal.
inline bool goal(
    const std::string &what, double figure, double limit, const char *unit = "ms", Bound bound = Bound::AtMost)
{
    const bool met = figure == figure && (bound == Bound::AtMost ? figure <= limit : figure >= limit);
    const char *sep = *unit ? " " : "";
    std::printf("goal %s: %s %.2f%s%s (goal %s %g%s%s)\n", met ? "met" : "missed", what.c_str(), figure, sep, unit,
        bound == Bound::AtMost ? "<=" : ">=", limit, sep, unit);
    std::fflush(stdout);
    return met;
}

} // namespace benchfig
