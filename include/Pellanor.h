/* Pellanor: document extraction. One call extracts from a document its entity lists (persons,
 * places, organisations, keywords, authors, countries, provinces, a summary, sentiment words, the
 * text without markup, time words, words of the caller's parts of speech) and a sentiment score,
 * and keeps them behind a handle until the caller releases it.
 *
 * Calling order: PL_Init, any number of calls, PL_Exit (after every handle is released). Texts are
 * in the encoding given to PL_Init (0 GBK, 1 UTF-8, 2 BIG5, 3 GBK with traditional characters, 4
 * the traditional-to-simplified table, -1 detected per text); lists come back in that encoding
 * (UTF-8 for -1), each cut to at most 599 bytes on a character boundary.
 *
 * Lists (nPellanType) and the bits of nFuncRequired that ask for them:
 *   0 persons (0x1), 1 places (0x2), 2 organisations (0x4), 3 the first five keywords (always),
 *   4 authors (0x10), 5 "g-tagged words" (0x100): words whose tag is g followed by n, w, t, a or r
 *   (gn, gw, gt, ga, gr) among the first 30 and the last 30 words of the document. No shipped
 *   table gives these tags, so the list stays empty until the caller's user dictionary does
 *   (PL_AddUserWord("词语 gn"), or a PL_ImportUserDict line "词语 gn"); 6 countries and 7 provinces
 *   of the places of list 1 (any bit), 8 a summary (0x800 with bSummaryNeeded), 9 positive and
 *   10 negative sentiment words as word/score# (0x1000 with 0x2000), 11 the text without markup
 *   (any bit), 12 time words (0x4000), 13 + k the words of the k-th part of speech of sUserDefPos.
 *   Bit 0x2000 asks for the sentiment score. Lists not asked for are "".
 *
 * Threads: PL_ParseDocE, PL_GetResult, PL_GetSentimentScore, PL_ReleaseHandle and
 * PL_ComputeSentimentDoc may be called from many threads at once (a handle belongs to the thread
 * that uses it). PL_Init, PL_Exit and PL_ImportSentimentDict must not overlap any other call.
 */
#ifndef PELLANOR_H
#define PELLANOR_H

#if defined(_WIN32)
#define PELLANOR_API __declspec(dllexport)
#else
#define PELLANOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* A document's handle: pointer-sized; 0 means no document. */
typedef unsigned long DOC_PARSER_HANDLE;

/* Starts the library on the start folder sInitDirPath (null or "": the current directory), whose
 * data directory must hold the location tables ("location.pdat", ".wordlist", ".map", ".ung").
 * The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one).
 * The third argument is not read. 1 on success, 0 with the reason in PL_GetLastErrorMsg(); without
 * the location tables the core is not started. */
PELLANOR_API int PL_Init(const char* sInitDirPath, int nEncoding, const char* sLicenceCode);
PELLANOR_API void PL_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
PELLANOR_API const char* PL_GetLastErrorMsg(void);

/* Extracts the lists asked for by nFuncRequired from sText; sUserDefPos names further parts of
 * speech separated by "#" (null or "": none). The document's handle, 0 for a null text or a library
 * that is not started. */
PELLANOR_API DOC_PARSER_HANDLE PL_ParseDocE(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                                            unsigned int nFuncRequired);
/* List nPellanType of a document; it lives until PL_ReleaseHandle. Null for handle 0, for a handle
 * that is not live (never given, or released) and for a type outside 0 .. 12 + the number of user
 * parts of speech. */
PELLANOR_API const char* PL_GetResult(DOC_PARSER_HANDLE handle, int nPellanType);
/* The document's sentiment score, -100 .. 100; 0 for a handle that is not live. */
PELLANOR_API int PL_GetSentimentScore(DOC_PARSER_HANDLE handle);
/* Frees a document; handles that are not live are ignored. */
PELLANOR_API void PL_ReleaseHandle(DOC_PARSER_HANDLE handle);
/* The sentiment score of a text (-100 .. 100), from the sentiment words the library holds. */
PELLANOR_API int PL_ComputeSentimentDoc(const char* sText);

/* Replaces the sentiment words by those of a text file of "word score" lines (the score an integer,
 * e.g. -5 .. 5; a line without a number scores 0; a word listed twice keeps its smaller non-zero
 * score) and saves them as "sentiment.pdat" and "sentiment.ung" in the data folder, which starts
 * load when Configure.xml has <Sentiment>on</Sentiment>. The number of words read, or 0 when the
 * library is not started, the file cannot be read or the tables cannot be saved; the words held
 * before then stay in force. */
PELLANOR_API unsigned int PL_ImportSentimentDict(const char* sFilename);
/* The user-dictionary and blacklist calls of the keyword library, for this library's core. */
PELLANOR_API unsigned int PL_ImportUserDict(const char* sFilename, bool bOverwite);
PELLANOR_API unsigned int PL_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist);
PELLANOR_API int PL_AddUserWord(const char* sWord);
PELLANOR_API int PL_CleanUserWord(void);
PELLANOR_API int PL_SaveTheUsrDic(void);
PELLANOR_API int PL_DelUsrWord(const char* sWord);

#ifdef __cplusplus
}
#endif

#endif /* PELLANOR_H */
