#pragma once
// Named points of the long-running work (a store-day load, its aggregation, the filing of a
// daily file) at which a test can interrupt the program as a user would: the headless load
// command sets the hook from an environment variable and kills itself there. The programs never
// set it, so the calls cost nothing but the test of an empty function.
//
// The names: "claimed" (a daily file renamed with the workstation name), "section" (the first
// value line of a section sent), "aggregating" (inside the store-day aggregation, its summary
// rows written), "aggregated" (the aggregation returned, its audit row not yet written),
// "committed" (after every commit of a loader's transaction), "filing" (a claimed file about to
// be moved to its folder or given back).
#include <functional>

namespace zel {

inline std::function<void(const char* point)> gFailPointHook;

inline void failPoint(const char* point)
{
    if (gFailPointHook)
        gFailPointHook(point);
}

} // namespace zel
