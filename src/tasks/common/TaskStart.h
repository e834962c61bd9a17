// Start-up shared by the task libraries: they add no state of their own to the core's.
#pragma once

// Stores the caller's encoding, sets the default and data directories from sInitDirPath and starts
// the core there. 1 when the core is active, 0 otherwise (the core has set the last-error text).
int StartTaskLibrary(const char* sInitDirPath, int encode);
