/* Lumbro: new-word discovery from texts, files and batches of documents, and the transfer of a
 * batch's new words into the user dictionary.
 *
 * Calling order: LMB_Init, any number of task calls, LMB_Exit. Texts are in the encoding given to
 * LMB_Init, and answers come back in it:
 *   0 GBK;  1, 4 and 5 UTF-8 (alike for this library);  2 BIG5;
 *   3 GBKA, the two-byte part of GB18030 (GBK but for a few characters), converted to and from
 *     GBK through the GBKA code tables;
 *   -1 detected per text (GBK, UTF-8 or BIG5), answers in UTF-8.
 * Encodings 1 to 4 need their code tables in the data folder, -1 its CodeTrans.model; the data
 * folder the build makes (build/Data, installed as <prefix>/share/lexical-suite/Data) has them.
 *
 * New-word lists (nFormat):
 *   0 text: "word/tag/weight/frequency#" for each new word, the weight with two decimals;
 *   1 JSON: an array of objects {"word", "pos", "weight", "freq"};
 *   2 (and any other value) CSV: the line "Word,POS,Weight,Frequency", then one line
 *     "word,tag,weight,frequency" per new word, every line ending in CR LF.
 * Words are written as they stand: "/", "#" and "," inside a word are not escaped in formats 0
 * and 2.
 *
 * Results: every returned string belongs to the library. It stays valid until 10000 further
 * strings have been returned by the library (any call of any thread) and at least 200 ms have
 * passed, and never beyond LMB_Exit; copy a result you mean to keep longer. Never free it.
 *
 * Threads: the text and file calls may be made from many threads at once. The batch calls share one
 * processor and must come from one thread at a time; LMB_Init and LMB_Exit must not overlap any
 * other call.
 */
/* Files: every call that takes a file name reads regular files only, of at most 64 MB (a
 * directory, pipe or device is refused at once, with the reason in LMB_GetLastErrorMsg());
 * LMB_Batch_AddFile returns the bytes it read and added. */
#ifndef LUMBRO_H
#define LUMBRO_H

#if defined(_WIN32)
#define LUMBRO_API __declspec(dllexport)
#else
#define LUMBRO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Starts the library on the start folder sInitDirPath (null or "": the current directory), e.g.
 * "build" or the folder lexical-suite-init printed. The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one).
 * The third argument is not read. A second start while the library runs answers 1 and changes
 * nothing. 1 on success, 0 with the reason in LMB_GetLastErrorMsg().
 *
 * Log: <Log>off</Log> in Data/Configure.xml, as shipped, writes nothing: no log or error file is
 * made (the start logs only once it has read the switch). Set <Log>on</Log> (a missing Log key
 * means on as well) to log: every processing call appends a line to YYYYMMDD.log in the start folder (sInitDirPath, the
 * folder holding Data/); start, dictionary and file messages go to YYYYMMDD.log and failures to
 * YYYYMMDD.err in the current directory of the process at its first log line. */
LUMBRO_API int LMB_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Stops the library; false when it was not started. */
LUMBRO_API bool LMB_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
LUMBRO_API const char* LMB_GetLastErrorMsg(void);

/* At most nMaxKeyLimit new words (negative: no limit) of a text or a text file, in the layout
 * nFormat names (0 text, 1 JSON, 2 CSV; see above). */
LUMBRO_API const char* LMB_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
LUMBRO_API const char* LMB_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/* New words of a batch of documents: start, add files and texts, complete, then the result (all
 * new words, no count limit, in the layout nFormat names). */
LUMBRO_API int LMB_Batch_Start(void);
LUMBRO_API unsigned long LMB_Batch_AddFile(const char* sFilename);
LUMBRO_API unsigned long LMB_Batch_AddMem(const char* sText);
LUMBRO_API int LMB_Batch_Complete(void);
LUMBRO_API const char* LMB_Batch_GetResult(int nFormat);
/* Adds the completed batch's new words to the user dictionary and saves it in the start folder's
 * Data/UserDict.pdat; their number. 0 when none was added or the dictionary cannot be saved (the
 * path and the reason in LMB_GetLastErrorMsg; the words then stay in memory only). */
LUMBRO_API unsigned int LMB_Result2UserDict(void);

#ifdef __cplusplus
}
#endif

#endif /* LUMBRO_H */
