/* QVClassifier: classification of documents by hand-written keyword rules.
 *
 * A rule file (passed to classifier_init) defines classes by rules; each rule combines sub-rules,
 * each sub-rule a list of keywords sought in the title, the content or both, or compared with the
 * author, board or data type of a document. A classification gives each class a certainty and
 * returns the classes in order of certainty.
 *
 * Texts: titles, contents, tags and rule keywords are compared byte for byte and never converted,
 * so documents must be in the encoding of the rule file (GBK or UTF-8).
 *
 * Results: the class list and the detail belong to the library. The class list stays valid until
 * the next classification or classifier_exit; the detail until the next classifier_detail or
 * classification (a classification empties both). Never free them.
 *
 * Threads: the library holds one engine and no lock; it is not thread-safe. Make every call from
 * one thread at a time.
 *
 * Logging: load messages go to the files YYYYMMDD.log and YYYYMMDD.err in the current directory;
 * each rule number read is printed on the standard output.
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
 * before stay in force, and classifier_GetLastErrorMsg() names the file and, for a fault, its line
 * and the reason. */
QVCLASSIFIER_API bool classifier_init(const char* conf, const char* sInitDirPath, const char* sLicenceCode);

/* Classifies a document of a title and a content (null counts as "").
 * iType 0: "class\t" per class; 1: "class certainty\t" with the certainty as "%.4f"; any other
 * value: "". Classes come in order of certainty, greatest first, equal ones in byte order of their
 * names. "" also when no class reached the threshold or no rule file is loaded. */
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
