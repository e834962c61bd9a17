/* QVSentimentAnalysis: counts the emotion words of a paragraph or a text file in seven categories.
 *
 * Calling order: QVAM_Inits, QVAM_ImportUserDict with a list of emotion words, any number of count
 * calls, QVAM_Exits. Texts and files are in the encoding given to QVAM_Inits (0 GBK, 1 UTF-8,
 * 2 BIG5, 3 GBK with traditional characters, 4 the traditional-to-simplified table, -1 detected
 * per text).
 *
 * Emotion words: a text file of lines "word TAG", TAG one of the 21 emotion tags
 *   PA PE (happy), PD PH PG PB PK (good), NA (anger), NB NJ NH PF (sorrow), NI NC NG (fear),
 *   NE ND NN NK NL (evil), PC (surprise).
 * A word whose tag begins with one of them (upper case, as shown) counts for its category.
 *
 * Result: always seven lines, in this order, each with the count of its category:
 *   "EMOTION_HAPPY/<n>\n" "EMOTION_GOOD/<n>\n" "EMOTION_ANGER/<n>\n" "EMOTION_SORROW/<n>\n"
 *   "EMOTION_FEAR/<n>\n" "EMOTION_EVIL/<n>\n" "EMOTION_SURPRISE/<n>\n"  (ASCII, under 1024 bytes).
 *
 * Threads: QVAM_GetParagraphSent and QVAM_GetFileSent may be called from many threads at once
 * with distinct buffers. QVAM_GetParagraphSentE and QVAM_GetFileSentE share one library-wide
 * string and must not run at the same time as each other. QVAM_Inits, QVAM_Exits and
 * QVAM_ImportUserDict must not overlap any other call.
 */
#ifndef QVSENTIMENTANALYSIS_H
#define QVSENTIMENTANALYSIS_H

#if defined(_WIN32)
#define QVSENTIMENTANALYSIS_API __declspec(dllexport)
#else
#define QVSENTIMENTANALYSIS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Bytes the result buffer of QVAM_GetParagraphSent and QVAM_GetFileSent must hold. */
#define QVAM_RESULT_CAPACITY 1024

/* Starts the library on the start folder sInitDirPath (null or "": the current directory).
 * The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one). The third argument is not read. 1 on success, 0 with the reason in
 * QVAM_GetLastErrorMsg(); a second start while the library runs answers 1 and changes nothing. */
QVSENTIMENTANALYSIS_API int QVAM_Inits(const char* sInitDirPath, int encode, const char* sLicenceCode);
QVSENTIMENTANALYSIS_API void QVAM_Exits(void);
/* Imports a list of "word TAG" lines (the emotion words, in the start encoding) into the field
 * dictionary, which is saved in the start folder's Data/ (later starts load it when Configure.xml
 * has <FieldDict>on</FieldDict>); with bOverwrite the words of earlier imports are dropped. The
 * number of lines taken; 0 when the file cannot be read or the dictionary cannot be saved (the
 * path and the reason in QVAM_GetLastErrorMsg), and the words held before stay in force. */
QVSENTIMENTANALYSIS_API int QVAM_ImportUserDict(const char* lpszFilename, bool bOverwrite);
/* Counts the emotion words of a paragraph into szRes (QVAM_RESULT_CAPACITY bytes). False with szRes
 * "" for a null or empty paragraph (a log line, no last-error text) and before QVAM_Inits or after
 * QVAM_Exits (last-error text "The library is not started"). */
QVSENTIMENTANALYSIS_API bool QVAM_GetParagraphSent(const char* lpszParagraph, char* szRes);
/* Counts the emotion words of a text file (a regular file of at most 64 MB), line by line; lines
 * longer than 10239 bytes are counted in pieces cut at character boundaries. False with szRes ""
 * for a null or empty name (a log line), an unreadable file (last-error text "Failed to read file
 * <name>", also in the error file) and a library that is not started. */
QVSENTIMENTANALYSIS_API bool QVAM_GetFileSent(const char* lpszFilename, char* szRes);
/* The two calls above into the library-wide result string, which is returned ("" after a failure)
 * and stays valid until the next of these two calls or QVAM_Exits. */
QVSENTIMENTANALYSIS_API const char* QVAM_GetParagraphSentE(const char* lpszParagraph);
QVSENTIMENTANALYSIS_API const char* QVAM_GetFileSentE(const char* lpszFilename);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
QVSENTIMENTANALYSIS_API const char* QVAM_GetLastErrorMsg(void);

/* Two small utilities the library also exports (C linkage):
 * IsFileExist(encode): true when encode is 0 and a file "userdict.txt" exists in the current
 * directory, or encode is 1 and "userdictutf8.txt" exists there; false otherwise (any other
 * encoding gives false whatever files exist).
 * change(szCharge): turns every byte a to z of the string into A to Z in place; nothing for null.
 * UTF-8 characters are left as they are, but so is not the second byte of a GBK character that
 * falls in a to z: give it ASCII or UTF-8 text. */
QVSENTIMENTANALYSIS_API bool IsFileExist(int encode);
QVSENTIMENTANALYSIS_API void change(char* szCharge);

#ifdef __cplusplus
}

/* C++ only, with C++ linkage: the tables behind the count calls, for clients that count tagged
 * text of their own.
 *
 * stKey: one emotion tag (Key, two upper-case letters) with its count in the current count
 * (nCount). Two stKey are ordered by Key alone, in byte order, so nCount may change while the
 * entry stands in a map. */
#include <map>
#include <string>

struct QVSENTIMENTANALYSIS_API stKey {
  std::string Key;
  mutable int nCount;
  stKey();                             /* empty tag, count 0 */
  explicit stKey(const std::string& sKey);  /* the tag sKey, count 0 */
  bool operator<(const stKey& other) const;
};
/* The tag table (tag -> category 0..6) and the category table (category -> count). */
typedef std::map<stKey, int> SentimentMap;
typedef std::map<int, int> CompuMap;

/* Fills the tag table with the 21 emotion tags (count 0, each mapped to its category: 0 HAPPY,
 * 1 GOOD, 2 ANGER, 3 SORROW, 4 FEAR, 5 EVIL, 6 SURPRISE) and the category table with 0 to 6
 * (count 0). Entries already present are left as they are. */
QVSENTIMENTANALYSIS_API void QVAM_InitMap(SentimentMap& sMap, CompuMap& cmp);
/* Adds to the tag table's counts the words of a tagged text ("word/tag" items separated by blanks,
 * as the core's tagging gives them with tag map 2): a word counts for the tag table's row of the
 * first two letters of its tag (the text after the item's last "/"); tags of fewer than two
 * letters, lower-case tags and items without a word count for nothing. Null counts nothing. */
QVSENTIMENTANALYSIS_API void StatSMap(SentimentMap& sMap, const char* sResultO);
#endif

#endif /* QVSENTIMENTANALYSIS_H */
