/* Ordane: SVM text classification. A client trains classifiers from labelled texts and classifies
 * texts and files with them.
 *
 * Calling order: OD_Init (creates instance 0); optionally OD_NewInstance; OD_AddTrain or
 * OD_AddTrainFile once per labelled text; OD_Train; OD_LoadTrainResult; then the classification
 * calls as often as wanted; OD_DeleteInstance; OD_Exit. OD_Train writes the model, class and
 * feature files of the instance and keeps no model in memory: an instance classifies after
 * OD_LoadTrainResult, also in a later process (same handle, hence the same files).
 *
 * Files: every instance keeps its files in <start folder>/Data/Ordane/ (created by OD_Init when
 * missing; the start folder's own Data/, also when its Configure.xml names a shared data
 * directory) under the prefix "Channel<handle>_". A file that cannot be written fails the call,
 * and the last-error text names its path and the reason.
 *
 * Encodings: with encode 1 the texts (and file contents) are UTF-8 and converted to GBK; with any
 * other code they are taken as GBK. Class names are stored and answered byte for byte as given,
 * and the numbers of the extended answer are ASCII.
 *
 * Results: a returned class string lives in a buffer of the instance and stays valid until the
 * next call on that instance (or its deletion, or OD_Exit): the next OD_Classify or
 * OD_ClassifyFile on it writes its answer into the buffer of OD_Classify's answer, the next
 * OD_ClassifyEx or OD_ClassifyExFile into OD_ClassifyEx's, so an earlier pointer then shows the
 * new answer. Calls on other instances leave it alone. Copy a result to keep it; never free it.
 *
 * Threads: calls on different instances may run at once, and OD_NewInstance and OD_DeleteInstance
 * may run beside them; calls on one instance are served one at a time. OD_Init and OD_Exit must not
 * overlap any other call.
 */
#ifndef ORDANE_H
#define ORDANE_H

#if defined(_WIN32)
#define ORDANE_API __declspec(dllexport)
#else
#define ORDANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library on the start folder sInitDirPath (null or "": the current directory): the
 * code tables come from the data directory its Data/Configure.xml names (DataPath key, else its
 * Data/), the instances' files go into its Data/Ordane/. nFeatureCount and the last argument are
 * not read: instance 0 keeps up to 1000 features. 1 started; 0 when a step failed (reason in
 * OD_GetLastErrorMsg, e.g. "Cannot write <path>: <reason>" when Data/Ordane/ cannot be made) and
 * also when the library is already started: a second OD_Init answers 0 and leaves the running
 * library, its encoding and its instances as they are (OD_Exit first to start anew). */
ORDANE_API int OD_Init(const char* sInitDirPath, int encode, int nFeatureCount, const char* sLicenceCode);
/* Deletes every instance (their files stay) and stops the library. */
ORDANE_API void OD_Exit(void);

/* A new instance keeping up to nFeatureCount features (outside 1..1000: 1000); its handle, or -1
 * when the library is not started. Handles are not reused before OD_Exit. */
ORDANE_API int OD_NewInstance(int nFeatureCount);
/* 1 deleted (also for a slot already empty), 0 for a handle outside the table. */
ORDANE_API int OD_DeleteInstance(int handle);

/* Adds a labelled text / the text of a file: 1 added; 0 for a bad handle, an empty class name, an
 * unreadable or empty file, or an instance already trained or loaded. Files are regular files of
 * at most 64 MB (a named pipe, a folder or a larger file is refused at once, a file growing while
 * it is read is refused at the limit); the last-error text names the file. */
ORDANE_API int OD_AddTrain(const char* sClassName, const char* sTextO, int handle);
ORDANE_API int OD_AddTrainFile(const char* sClassName, const char* sFilename, int handle);
/* Selects features, trains and writes the instance's files: 1 done; 0 for a bad handle or when a
 * step failed (nothing to train, a file not written; the last-error text names the file in full).
 * Features are the terms that tell most about the classes; a text's vector is TF-IDF over them
 * (counts damped as log(1 + count)) scaled to unit length, so its length does not decide its
 * class; the machine is a linear C-SVC (C 1), one decision function per pair of classes. Nothing
 * is written to the standard output or error. */
ORDANE_API int OD_Train(int handle);
/* Loads the instance's files: 1 loaded; 0 for a bad handle or a missing or corrupt file (the
 * instance then classifies nothing until a load succeeds). Files trained by earlier versions (an
 * RBF kernel on unscaled weight x count vectors) load too, and their texts are made into vectors
 * as those versions made them. */
ORDANE_API int OD_LoadTrainResult(int handle);
/* Writes the report of the selected features (GBK): 1 written, 0 otherwise. */
ORDANE_API int OD_ExportFeatures(const char* sFilename, int handle);

/* The best class name; "" without a loaded model; null for a bad handle. */
ORDANE_API const char* OD_Classify(const char* sTextO, int handle);
/* Every class that won a pairwise vote, best first: "name/votes.00##..."; "" when none; null for a
 * bad handle. */
ORDANE_API const char* OD_ClassifyEx(const char* sTextO, int handle);
/* The same for a file's text (read as OD_AddTrainFile reads it); "" for an unreadable, empty or
 * refused file. Memory stays near the file's size: long texts are segmented in pieces. */
ORDANE_API const char* OD_ClassifyFile(const char* sFilename, int handle);
ORDANE_API const char* OD_ClassifyExFile(const char* sFilename, int handle);

/* The text of the last failure (UTF-8 when started with encode 1); never null. */
ORDANE_API const char* OD_GetLastErrorMsg(void);

#ifdef __cplusplus
}

class CSVMTextClassifier;
/* The instance behind a handle, or null (C++ linkage). */
ORDANE_API CSVMTextClassifier* GetWorker(int handle);
#endif

#endif /* ORDANE_H */
