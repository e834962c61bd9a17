/* QVClassifier: classification of documents by hand-written keyword rules.
 *
 * A rule file (passed to classifier_init) defines classes by rules; each rule combines sub-rules,
 * each sub-rule a list of keywords sought in the title, the content or both, or compared with the
 * author, board or data type of a document. A classification gives each class a certainty and
 * returns the classes in order of certainty, and classes of equal certainty in order of the
 * strength of their evidence (see classifier_exec).
 *
 * Texts: titles, contents, tags and rule keywords are compared byte for byte and never converted,
 * so documents must be in the encoding of the rule file (GBK or UTF-8). The library takes that
 * encoding from the rule file's bytes (a file that is valid UTF-8 and cannot be read as GBK is
 * UTF-8, one that is not valid UTF-8 is GBK) and finds a keyword only where a character of that
 * encoding starts and ends, whatever a text's bytes would suggest. A rule file in ASCII alone, or
 * one whose bytes could be either, fixes no encoding: each text is then read as UTF-8 when it is
 * valid UTF-8, else as GBK.
 *
 * Results: the class list and the detail belong to the library. The class list stays valid until
 * the next classification or classifier_exit; the detail until the next classifier_detail or
 * classification (a classification empties both). Never free them.
 *
 * Threads: the library holds one engine and no lock; it is not thread-safe. Make every call from
 * one thread at a time.
 *
 * Logging: load messages go to the files YYYYMMDD.log and YYYYMMDD.err in the current directory.
 * Nothing is written to the standard output or the standard error.
 */
#ifndef QVCLASSIFIER_H
#define QVCLASSIFIER_H

#if defined(_WIN32)
#define QVCLASSIFIER_API __declspec(dllexport)
#else
#define QVCLASSIFIER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#include <string>

/* A document: title and content, and the optional author, board and data type. */
struct _stDoc {
  std::string sTitle;
  std::string sContent;
  std::string sAuthor;
  std::string sBoard;
  std::string sDatatype;
};

extern "C" {
#else
#include <stdbool.h>
#endif

/* Adds the rules of the rule file conf (a path as given, relative to the current directory) to
 * those held and compiles their keywords. sInitDirPath becomes the default directory (null or "":
 * the current one); nothing is read from it. The third argument is not read.
 * true when the file was loaded. false when it cannot be read or holds a fault: the rules held
 * before stay in force, and classifier_GetLastErrorMsg() says which: "Cannot open  file <conf>"
 * for a file that cannot be read; "Rule file refused: <conf>: line <n>: <reason>" for a file read
 * and refused (the line left out when the reason concerns no line), among the reasons a file in
 * another encoding (UTF-8 or GBK) than the rules already held. Rule files load in time linear in
 * their size. */
QVCLASSIFIER_API bool classifier_init(const char* conf, const char* sInitDirPath, const char* sLicenceCode);

/* Classifies a document of a title and a content (null counts as "").
 * iType 0: "class\t" per class; 1: "class certainty\t" with the certainty as "%.4f"; any other
 * value: "". Classes come in order of certainty, greatest first (a certainty is capped at 1, so
 * every class a rule of effect value 1 or more gives stands at 1.0000); equal ones in order of the
 * strength of their evidence, greatest first: the sum over the class's holding rules of the rule's
 * effect value times its hits (every count of a keyword found for its sub-rules that hold, NOT
 * sub-rules left out; a matching author, board or data type counts one); equal strengths in byte
 * order of their names. "" also when no class reached the threshold or no rule file is loaded.
 * A NEAR rule costs time linear in the text. */
QVCLASSIFIER_API const char* classifier_exec(const char* sTitle, const char* sContent, int iType);

/* Why the last classification gave the class: "RULE<i>:\n" (i the rule's number in load order,
 * from 0) and, per sub-rule j from 1, "SUBRULE<j>: <hits>\n", where hits lists "keyword count\t"
 * per keyword found, or "作者:", "频道:", "通道:" (GBK) with the matching tag. "" for a class
 * that was not given. */
QVCLASSIFIER_API const char* classifier_detail(const char* classname);

/* Sets the perfect similarity of every loaded rule when fSim > 0. No certainty depends on it: the
 * library computes no similarity. */
QVCLASSIFIER_API void classifier_setsimthresh(float fSim);

/* Forgets every rule and result; a later classifier_init starts clean. */
QVCLASSIFIER_API void classifier_exit(void);

/* The text of the last failure: GBK before the first classifier_init, UTF-8 afterwards. Valid until
 * this thread's next call of this function. Never null. */
QVCLASSIFIER_API const char* classifier_GetLastErrorMsg(void);

#ifdef __cplusplus
}

/* classifier_exec for a whole document (C++ linkage: it takes the struct by reference). */
QVCLASSIFIER_API const char* classifier_exec1(_stDoc& d, int iType);
#endif

#endif /* QVCLASSIFIER_H */
