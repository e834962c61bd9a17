/* Kelmar: keyword extraction from texts, files and batches of documents, with the user
 * dictionary and the keyword blacklist.
 *
 * Calling order: Kelmar_Init, any number of task calls, Kelmar_Exit. Texts are in the encoding
 * given to Kelmar_Init, and answers come back in it:
 *   0 GBK;  1, 4 and 5 UTF-8 (alike for this library);  2 BIG5;
 *   3 GBKA, the two-byte part of GB18030 (GBK but for a few characters), converted to and from
 *     GBK through the GBKA code tables;
 *   -1 detected per text (GBK, UTF-8 or BIG5), answers in UTF-8.
 * Encodings 1 to 4 need their code tables in the data folder, -1 its CodeTrans.model; the data
 * folder the build makes (build/Data, installed as <prefix>/share/lexical-suite/Data) has them.
 *
 * Keyword lists (nFormat):
 *   0 text: "word/tag/weight/frequency#" for each keyword, the weight with two decimals;
 *   1 JSON: an array of objects {"word", "pos", "weight", "freq"};
 *   2 (and any other value) CSV: the line "Word,POS,Weight,Frequency", then one line
 *     "word,tag,weight,frequency" per keyword, every line ending in CR LF.
 * Words are written as they stand: "/", "#" and "," inside a word are not escaped in formats 0
 * and 2. A text with no ranked keyword may give one entry, in format 0 without its frequency.
 *
 * Results: every returned string belongs to the library. It stays valid until 10000 further
 * strings have been returned by the library (any call of any thread) and at least 200 ms have
 * passed, and never beyond Kelmar_Exit; copy a result you mean to keep longer. Never free it.
 *
 * Files: every call that takes a file name reads regular files only, of at most 64 MB (a
 * directory, pipe or device is refused at once, with the reason in Kelmar_GetLastErrorMsg());
 * Kelmar_Batch_AddFile returns the bytes it read and added.
 *
 * Threads: the text and file calls may be made from many threads at once. The batch calls share one
 * processor and must come from one thread at a time; Kelmar_Init and Kelmar_Exit must not overlap
 * any other call.
 */
#ifndef KELMAR_H
#define KELMAR_H

#if defined(_WIN32)
#define KELMAR_API __declspec(dllexport)
#else
#define KELMAR_API __attribute__((visibility("default")))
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
 * nothing. 1 on success, 0 with the reason in Kelmar_GetLastErrorMsg().
 *
 * Log: <Log>off</Log> in Data/Configure.xml, as shipped, writes nothing: no log or error file is
 * made (the start logs only once it has read the switch). Set <Log>on</Log> (a missing Log key
 * means on as well) to log: every processing call appends a line to YYYYMMDD.log in the start folder (sInitDirPath, the
 * folder holding Data/); start, dictionary and file messages go to YYYYMMDD.log and failures to
 * YYYYMMDD.err in the current directory of the process at its first log line. */
KELMAR_API int Kelmar_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Stops the library; false when it was not started. */
KELMAR_API bool Kelmar_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
KELMAR_API const char* Kelmar_GetLastErrorMsg(void);

/* At most nMaxKeyLimit keywords (negative: no limit) of a text or a text file, in the layout
 * nFormat names (0 text, 1 JSON, 2 CSV; see above). */
KELMAR_API const char* Kelmar_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
KELMAR_API const char* Kelmar_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/* Words (first token of each line of the file, saved as the start folder's Data/KeyBlackList.pdat)
 * and tags never given as keywords; the number of words imported (0 when sFilename is null, or
 * when the list cannot be saved: the path and the reason in Kelmar_GetLastErrorMsg). sPOSBlacklist lists
 * tags, each followed by "#": "m#t#" drops numerals and time words ("#m#t#" is the same list);
 * "" clears the list, null keeps it. The tag list lives until the next start. */
KELMAR_API unsigned int Kelmar_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist);
/* User dictionary: "word tag" lines of a file, single words, clearing, saving and removal. The
 * import saves the field dictionary, Kelmar_SaveTheUsrDic the user dictionary, in the start
 * folder's Data/; a save that fails answers 0 with the path and the reason in
 * Kelmar_GetLastErrorMsg. */
KELMAR_API unsigned int Kelmar_ImportUserDict(const char* sFilename, bool bOverwrite);
KELMAR_API int Kelmar_AddUserWord(const char* sWord);
KELMAR_API int Kelmar_CleanUserWord(void);
KELMAR_API int Kelmar_SaveTheUsrDic(void);
KELMAR_API int Kelmar_DelUsrWord(const char* sWord);

/* Keywords of a batch of documents: start, add files and texts, complete, then the result (all
 * keywords, no count limit; bWeightOut false: format 0, true: format 1). */
KELMAR_API int Kelmar_Batch_Start(void);
KELMAR_API unsigned long Kelmar_Batch_AddFile(const char* sFilename);
KELMAR_API unsigned long Kelmar_Batch_AddMem(const char* sText);
KELMAR_API int Kelmar_Batch_Complete(void);
KELMAR_API const char* Kelmar_Batch_GetResult(bool bWeightOut);

#ifdef __cplusplus
}
#endif

#endif /* KELMAR_H */
