/* QVCluster: clusters of documents that share frequent phrases.
 *
 * Calling order: AGGL_Init, any number of AGGL_AddContent / AGGL_AddFile, AGGL_GetLatestResult or
 * AGGL_GetLatestResultE (more documents and results may follow: clusters accumulate until
 * AGGL_CleanData), AGGL_Exit. A result parses the documents added since the previous result and
 * then describes every cluster held, as an XML document:
 *
 *   <?xml version="1.0" encoding="ENC" standalone="yes" ?>
 *   <QVCluster-Result>
 *   <clusnum>N</clusnum>
 *   <clus id="0">
 *     <feature>PHRASE SUB-PHRASE ... </feature>
 *     <docs num="M"><doc>SIGNATURE</doc>...</docs>
 *   </clus>
 *   ...
 *   </QVCluster-Result>
 *
 * N counts the clusters considered, which can exceed the clus elements written (a cluster without
 * a document is not written, and clusters of exactly the same documents are written as one whose
 * feature joins theirs). Clusters come out with the most documents first.
 *
 * What founds a cluster: a phrase found in two documents at least. When 50 documents or more are
 * parsed together, boilerplate that texts of every topic carry does not found one: a phrase found
 * in more than 40% of them, or a source's marker or byline: a phrase found in 2% of them or more
 * (5 at least), in three quarters of those once, at the head or the tail of the text (its first
 * or last 40 words, at most a quarter of the text).
 *
 * Encodings (the encode argument of AGGL_Init): 0 (or anything outside 1..5) GBK; 1, 4 and 5 UTF-8;
 * 2 BIG5; 3 GBKA (the two-byte part of GB18030). Texts, file names and signatures are in that
 * encoding; features come back in it; signatures are written back as given (escaped). The document
 * declares the encoding its bytes are in: "GBK", "utf-8", "Big5" or "GB18030". Encodings 1 to 5
 * need their code tables in the data folder (the build's data folder has them).
 *
 * The library writes nothing to the standard output or error; messages go to the error log.
 *
 * Threads: none of these calls is thread-safe; the library keeps its state in globals, and calls
 * must not overlap.
 */
#ifndef QVCLUSTER_H
#define QVCLUSTER_H

#if defined(_WIN32)
#define QVCLUSTER_API __declspec(dllexport)
#else
#define QVCLUSTER_API __attribute__((visibility("default")))
#endif

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library on the start folder sInitDirPath (null or "": the current directory), e.g.
 * "build" or the folder lexical-suite-init printed: it reads its tables from the data directory
 * that the folder's Data/Configure.xml names in its DataPath key (else from its Data/) and writes
 * nothing there. sUnused is not read. encode as above.
 * True on success; false leaves the library unstarted (the reason goes to the error log; the last
 * message stays ""). A start stops an earlier one first, so nothing of it is carried over. */
QVCLUSTER_API bool AGGL_Init(const char* sInitDirPath, const char* sUnused, int encode);

/* The most clusters written (nMaxClus) and the most documents per cluster (nMaxDoc), 2000 each at
 * the start. Values above 2000 also raise what the engine keeps. False, with a message, when
 * either is 0 or negative; nothing changes then. */
QVCLUSTER_API bool AGGL_SetParameter(int nMaxClus, int nMaxDoc);

/* Adds a document: its text (only the first 10000 bytes are used, cut back to a whole character)
 * and its signature, the caller's name for it (a text with signature "" is not listed; its words
 * count towards the next document added with a signature). False for a null text (message "sText
 * is null!"), a null signature or a library not started (the reason goes to the error log only). */
QVCLUSTER_API bool AGGL_AddContent(const char* sText, const char* sSignature);

/* AGGL_AddContent with the first 10000 bytes of a regular file. The name is tried as given, then
 * converted to GBK. False with "file <name> open failed!" when it cannot be read or is not a
 * regular file (a directory, a named pipe or a device: refused at once, a pipe is not waited on). */
QVCLUSTER_API bool AGGL_AddFile(const char* sFileName, const char* sSignature);

/* Parses what was added and writes the result document to sXmlFileName (replaced whole, through a
 * temporary file). False with "result filename if empty!" for a null or empty name (the documents
 * are parsed all the same), "result file <name> open failed!" when it cannot be written. */
QVCLUSTER_API bool AGGL_GetLatestResult(const char* sXmlFileName);

/* Parses what was added and returns the result document. The text belongs to the library and stays
 * valid until the next AGGL_GetLatestResultE or AGGL_GetLatestResult. Never null. */
QVCLUSTER_API const char* AGGL_GetLatestResultE(void);

/* Drops the documents and clusters (the tables stay loaded). */
QVCLUSTER_API void AGGL_CleanData(void);

/* Stops the library; AGGL_Init may start it again. */
QVCLUSTER_API void AGGL_Exit(void);

/* The library's last message (as set by the calls above, not converted); valid until the next
 * call that sets one. Never null. */
QVCLUSTER_API const char* AGGL_GetLastErrMsg(void);

#ifdef __cplusplus
}
#endif

#endif /* QVCLUSTER_H */
