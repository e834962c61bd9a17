// State of the keyword-scan library shared by its exports (VorskAPI.cpp) and its batch functions
// (VorskDir.cpp): the library mutex, the start state and the instance lookups.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class CVorsk;
class CBrowseDir;

// The library mutex: the start state and the job list and counters of a batch (the instances are
// in the edge's handle table, with locks of their own). Never held while waiting for an
// instance's own lock.
extern std::mutex g_mutexVK;

// Whether VK_Init has succeeded and VK_Exit not run since.
bool IsVorskStarted();
// The absolute init directory of the running library ("" when not started).
std::string VorskInitDir();
// The library's directory walker (null when not started); used by one batch at a time.
CBrowseDir* VorskBrowser();

// Runs op on the instance behind a handle while holding that instance's own lock. False, with the
// handle check's messages, when there is no instance.
bool WithVorskWorker(int handle, const std::function<void(CVorsk&)>& op);
// Runs op on the instance behind a handle when there is one (no message otherwise); false then.
bool WithVorskWorkerQuiet(int handle, const std::function<void(CVorsk&)>& op);
