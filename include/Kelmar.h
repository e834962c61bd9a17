/* Kelmar: keyword extraction from texts, files and batches of documents, with the user
 * dictionary and the keyword blacklist.
 *
 * Calling order: Kelmar_Init, any number of task calls, Kelmar_Exit. Texts are in the encoding
 * given to Kelmar_Init (0 GBK, 1 UTF-8, 2 BIG5, 3 GBK with traditional characters, 4 the
 * traditional-to-simplified table, -1 detected per text).
 *
 * Results: every returned string belongs to the library. It stays valid for at least 10000 further
 * strings returned by the library (any call of any thread) and never beyond Kelmar_Exit; copy a
 * result you mean to keep longer. Never free it.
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

/* Starts the library on the data folder sInitDirPath + "/Data" (null or "": the current
 * directory). The third argument is not read. 1 on success, 0 with the reason in
 * Kelmar_GetLastErrorMsg(). */
KELMAR_API int Kelmar_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Stops the library; false when it was not started. */
KELMAR_API bool Kelmar_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
KELMAR_API const char* Kelmar_GetLastErrorMsg(void);

/* At most nMaxKeyLimit keywords of a text or a text file; nFormat 0 text ("word/tag/weight#..."),
 * 1 JSON, 2 XML. */
KELMAR_API const char* Kelmar_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
KELMAR_API const char* Kelmar_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/* Words (first token of each line of the file) and part-of-speech tags (sPOSBlacklist, e.g.
 * "m#t#") never given as keywords; the number of words imported. */
KELMAR_API unsigned int Kelmar_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist);
/* User dictionary: "word tag" lines of a file, single words, clearing, saving and removal. */
KELMAR_API unsigned int Kelmar_ImportUserDict(const char* sFilename, bool bOverwrite);
KELMAR_API int Kelmar_AddUserWord(const char* sWord);
KELMAR_API int Kelmar_CleanUserWord(void);
KELMAR_API int Kelmar_SaveTheUsrDic(void);
KELMAR_API int Kelmar_DelUsrWord(const char* sWord);

/* Keywords of a batch of documents: start, add files and texts, complete, then the result (all
 * keywords, no count limit; bWeightOut false: text format, true: JSON). */
KELMAR_API int Kelmar_Batch_Start(void);
KELMAR_API unsigned long Kelmar_Batch_AddFile(const char* sFilename);
KELMAR_API unsigned long Kelmar_Batch_AddMem(const char* sText);
KELMAR_API int Kelmar_Batch_Complete(void);
KELMAR_API const char* Kelmar_Batch_GetResult(bool bWeightOut);

#ifdef __cplusplus
}
#endif

#endif /* KELMAR_H */
