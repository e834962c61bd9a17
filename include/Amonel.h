/* Amonel: sentiment of Chinese texts, sentence by sentence and per object word (brands,
 * products), from a lexicon of sentiment words.
 *
 * Calling order: AM_Init; AM_ImportUserDict or AM_SentiDictIO with a lexicon; any number of the
 * result calls; AM_Exit. Every call other than AM_Init and AM_Exit answers ""/0 (or null for
 * AM_ProcesDir) with the last-error text "The library is not started" outside AM_Init..AM_Exit.
 *
 * Lexicon: a text file in the start encoding of "word tag" lines ("[word with blanks] tag" for a
 * word holding blanks): a number as tag is the word's sentiment value ("好评 2", "差评 -1.5"), "Neg"
 * marks a negator (it turns the sign of a value in its own clause, below), "Object" an object
 * word, "RemSent" a word that removes its sentence from the object results (below). The build's
 * data folder holds a seed lexicon, Data/SentimentLexicon.txt (UTF-8). Imported words outlive a
 * restart when the start folder's Data/Configure.xml has <FieldDict>on</FieldDict>.
 *
 * Negation stays in its clause. A negator turns the sign of the first value after it in the same
 * clause and of no other: a clause ends at ， , 、 ； ; ： : and at the end of the sentence, and a
 * negation also ends at a word without a value that carries content of its own (a noun, verb,
 * adjective, idiom) more than 3 words after the negator. Two negators before one value turn it
 * once. With 不 a negator, 大 and 对 without a value, 干净 +2, 麻烦 -2, 好 +2:
 *   房间不大，但是很干净。              +2  (不 ends at the comma; 干净 keeps its sign)
 *   公交指示不对,如果是这样的话,会非常麻烦.  -2
 *   服务不是很好。                     -2  (是 and 很 stand within reach: 好 is negated)
 *   不知道为什么这家酒店的房间好。       +2  (酒店, 房间: content words beyond reach end it)
 *
 * Sentence removal: in the object results (AM_GetOneObjectResult, AM_GetMultiObjectResult) a
 * sentence holding a "RemSent" word is dropped whole, wherever the word stands: it names no object,
 * adds no value and shows in no clue. A text scored whole (AM_GetSentencePoint,
 * AM_GetSentimentPoint, AM_ProcesDir) keeps such a word as plain text. No tag text ("/RemSent",
 * "/Neg") ever shows in a result.
 *
 * Encodings: texts, contents, titles and object words are in the start encoding (0 GBK, 1 UTF-8,
 * 2 BIG5, 3 GBK with traditional characters, 4 and 5 UTF-8 through the code tables, -1 detected
 * per text, answered in UTF-8). Result documents are XML in that encoding and declare it
 * (encoding "utf-8", "big5" or "gbk").
 *
 * Results: a returned string belongs to the library and stays valid for at least 10000 further
 * results or until AM_Exit; never free it.
 *
 * Output: the library writes nothing to the standard output or the standard error; messages go
 * to its log. The last-error text changes only on a failure.
 *
 * Threads: AM_GetSentencePoint and AM_GetSentimentPoint may be called from many threads at once.
 * The object calls, AM_ProcesDir and the imports change the shared user dictionary around their
 * work and must run alone; AM_Init and AM_Exit must not overlap any other call.
 */
#ifndef AMONEL_H
#define AMONEL_H

#if defined(_WIN32)
#define AMONEL_API __declspec(dllexport)
#else
#define AMONEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Starts the library on the start folder sDataPath (null or "": the current directory).
 * The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one). The third argument is not read. 1 started; 0 when the core does not start (the last-error text ends with
 * " TAVRO Segment init failed! In Data Path=" and the folder) or, for encodings 1 to 5, when the
 * code tables cannot be loaded. A second AM_Init while the library runs stops it (every string it returned dies) and
 * starts it again from sDataPath. */
AMONEL_API int AM_Init(const char* sDataPath, int encode, const char* sLicenceCode);
/* Stops the library; every string it returned dies. Always 1 (also when it was not started). */
AMONEL_API int AM_Exit(void);
/* The text of the last failure (UTF-8 when started with encode 1). Never null. */
AMONEL_API const char* AM_GetLastErrMsg(void);

/* Imports a lexicon file into the field dictionary, which is always saved (in the start folder's
 * Data/). Despite its name, bSaveDict does not choose whether to save: non-zero REPLACES the words
 * of earlier imports with the file's, 0 adds the file's words to them. The number of lines taken;
 * 0 when the file cannot be read or the dictionary cannot be saved (the path and the reason in
 * AM_GetLastErrMsg, e.g. "Fail write file <path>: Permission denied"); the words held before
 * then stay in force, so every text keeps the scores it had. */
AMONEL_API int AM_ImportUserDict(const char* sFilePath, int bSaveDict);
/* With bInputOutput true: imports the positive lexicon in place of earlier imports, then adds the
 * negative lexicon to it; the sum of both counts. With false: nothing happens, 0. */
AMONEL_API int AM_SentiDictIO(const char* sPositiveFile, const char* sNegativeFile, bool bInputOutput);

/* The result document of one object word over a title and a content (cut into sentences at
 * 。！？；… . ! ? ;): root QVSentiment-Result, one <result> with <object>, <polarity>,
 * <positivepoint>, <negativepoint> (2 decimals) and <sentenceclue> holding <titlesentenceclue>
 * and/or <contentsentenceclue> (CDATA: the marked-up sentences that name the object, one a line;
 * values as <pos value="2">好</pos>, <neg value="-1.5">差</neg>, negators as <neg_word>,
 * objects as <object>). "" when neither the title nor the content names the object. */
AMONEL_API const char* AM_GetOneObjectResult(const char* sTitle, const char* sContent, const char* sObject);
/* The same for the objects of a rule document, an XML file in the start encoding:
 *   <QVSentiment-Config>
 *     <eventcategory><category id="1"><brandword>手机|电脑</brandword></category>...</eventcategory>
 *     <wordset><set tag="negation">不|没有</set></wordset>
 *     <remove><remove tag="sentence"><removeSentence>广告</removeSentence></remove>
 *             <remove tag="word"><removeWord>的</removeWord></remove></remove>
 *   </QVSentiment-Config>
 * (words separated by "|"; words holding blanks are left out), whose negation, sentence-removal
 * and word-removal words hold for this call only. The negation words are those of the first <set>
 * under <wordset>, whatever its tag attribute says ("negation" and "neg" are both read so). One <result>
 * per object named, objects in byte order. "" when nothing was hit or the rule document cannot be
 * read (the reason in the last-error text). The user dictionary is left as it was and saved. */
AMONEL_API const char* AM_GetMultiObjectResult(const char* sTitleO, const char* sContentO, const char* sObjectRuleFileO);
/* The result document of one text scored as a single sentence: <polarity>, <positivepoint>,
 * <negativepoint>, <contentsentenceclue> (the whole marked-up text). */
AMONEL_API const char* AM_GetSentencePoint(const char* sSentenceO);
/* (positive + negative) / (positive - negative) of a text scored as one sentence: from -1 to 1;
 * 0 for a text without a non-zero sentiment value, and when not started. */
AMONEL_API double AM_GetSentimentPoint(const char* sSentenceO);
/* Scores every "*.txt" file below sPath as one text and writes sPath + "/SentimentRankResult.xls",
 * a text file whatever its name says (not a spreadsheet): comma-separated values in UTF-8 with a
 * byte-order mark, a summary line (files, negative files and share, positive files and share), a
 * heading line and one line per file, from the most negative score up (file name, score, positive, negative, the marked-up text), then one line per
 * file that could not be read, with empty score cells and "(not read: <reason>)" as its text.
 * Files of any size are read in pieces of at most 1 MB (whole lines, a longer line cut between
 * characters), each scored as one text, so memory stays a small multiple of the largest file's
 * marked-up text. The report's path; null when sPath is null or "" (nothing is written), or when
 * the report cannot be written. */
AMONEL_API const char* AM_ProcesDir(const char* sPath);

#ifdef __cplusplus
}
#endif

#endif /* AMONEL_H */
