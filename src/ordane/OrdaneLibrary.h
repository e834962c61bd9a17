// The classifier library's running state and calls: start and stop, the instances behind handles
// of the edge's handle table (a call holds the instance's own lock, so an instance is never
// deleted under a running call, and calls on one instance are served one at a time). The exports
// (api/Ordane.cpp) forward to these through the library edge, which guards them.
#pragma once

#include "SVMTextClassifier.h"

namespace ordane {

// The answer of a file classification that could not read its file.
extern const char kEmpty[];

// Starts the core and the caller's encoding, and makes instance 0; 0 when refused or failed.
int Init(const char* sInitDirPath, int encode);
void Exit();
// A new instance's handle, or -1 when not started.
int NewInstance(int nFeatureCount);
// Deletes an instance, waiting for a call running on it; 0 for an invalid handle.
int DeleteInstance(int handle);

int AddTrain(const char* sClassName, const char* sTextO, int handle);
int AddTrainFile(const char* sClassName, const char* sFilename, int handle);
// Trains the model only from the matrix this run wrote.
int Train(int handle);
int LoadTrainResult(int handle);
int ExportFeatures(const char* sFilename, int handle);

// The class of a text (bEx: with the weights), or nullptr for an invalid handle.
const char* Classify(const char* sTextO, int handle, bool bEx);
// The class of a file's text, or kEmpty when it cannot be read.
const char* ClassifyFile(const char* sFilename, int handle, bool bEx);

// The last-error text in the caller's encoding.
const char* LastError();
// The instance of a handle without its lock, or nullptr (an invalid handle reported).
CSVMTextClassifier* Worker(int handle);

}  // namespace ordane
