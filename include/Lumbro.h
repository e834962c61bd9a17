/* Lumbro: new-word discovery from texts, files and batches of documents, and the transfer of a
 * batch's new words into the user dictionary.
 *
 * Calling order: LMB_Init, any number of task calls, LMB_Exit. Texts are in the encoding given to
 * LMB_Init (0 GBK, 1 UTF-8, 2 BIG5, 3 GBK with traditional characters, 4 the
 * traditional-to-simplified table, -1 detected per text).
 *
 * Results: every returned string belongs to the library. It stays valid for at least 10000 further
 * strings returned by the library (any call of any thread) and never beyond LMB_Exit; copy a result
 * you mean to keep longer. Never free it.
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

/* Starts the library on the data folder sInitDirPath + "/Data" (null or "": the current
 * directory). The third argument is not read. 1 on success, 0 with the reason in
 * LMB_GetLastErrorMsg(). */
LUMBRO_API int LMB_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Stops the library; false when it was not started. */
LUMBRO_API bool LMB_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
LUMBRO_API const char* LMB_GetLastErrorMsg(void);

/* At most nMaxKeyLimit new words of a text or a text file; nFormat 0 text, 1 JSON, 2 XML. */
LUMBRO_API const char* LMB_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
LUMBRO_API const char* LMB_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/* New words of a batch of documents: start, add files and texts, complete, result. */
LUMBRO_API int LMB_Batch_Start(void);
LUMBRO_API unsigned long LMB_Batch_AddFile(const char* sFilename);
LUMBRO_API unsigned long LMB_Batch_AddMem(const char* sText);
LUMBRO_API int LMB_Batch_Complete(void);
LUMBRO_API const char* LMB_Batch_GetResult(int nFormat);
/* Adds the completed batch's new words to the user dictionary; their number. */
LUMBRO_API unsigned int LMB_Result2UserDict(void);

#ifdef __cplusplus
}
#endif

#endif /* LUMBRO_H */
