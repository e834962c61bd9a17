/* Parisol: how similar two texts, or two text files, are, as the cosine of their term counts.
 *
 * Calling order: PS_Init, any number of comparisons, PS_Exit. Texts are in the encoding given to
 * PS_Init (0 GBK, 1 UTF-8, 2 BIG5, 3 GBK with traditional characters, 4 the
 * traditional-to-simplified table, -1 detected per text, any other code: GBK). The library brings
 * every text into GBK itself, so the same text gives the same similarity in every encoding.
 *
 * Models (nModel): 1 characters (the text's atoms; punctuation, digits and other stop atoms left
 * out), 2 words with their parts of speech (dictionary words only when tagged a, n, m or v),
 * 3 keywords with their weights (at most 50 per text). Any other model gives 0.
 *
 * Results lie in 0 to 1. Texts without a term in the model (empty texts included) give 0, never
 * NaN.
 *
 * Threads: comparisons may be made from many threads at once; each builds and frees its own
 * processor. PS_Init and PS_Exit must not overlap any other call.
 */
#ifndef PARISOL_H
#define PARISOL_H

#if defined(_WIN32)
#define PARISOL_API __declspec(dllexport)
#else
#define PARISOL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Starts the library on the start folder sInitDirPath (null or "": the current directory).
 * The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one). The third argument is not read. 1 on success, 0 with the reason in
 * PS_GetLastErrorMsg(): "Fail read encoding recognition file <path>" when encoding -1 finds no
 * detection model, a code-table error for encodings 1 to 4, or the core's reason. A second start
 * replaces the first one's conversion set-up. */
PARISOL_API int PS_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Stops the library and frees its conversion set-up; false when the core was not started. */
PARISOL_API bool PS_Exit(void);
/* The text of the last failure: UTF-8 when the library was started with encoding 1, GBK
 * otherwise. Never null; valid until the calling thread's next PS_GetLastErrorMsg. */
PARISOL_API const char* PS_GetLastErrorMsg(void);

/* Similarity of two texts (in the start encoding) in the model nModel: 0 to 1. 0 before PS_Init,
 * for a null text and for an unknown model. */
PARISOL_API double PS_ComputeSim(const char* sText1, const char* sText2, int nModel);
/* Similarity of two text files, read whole (regular files of at most 64 MB, in the start
 * encoding). -1 when a file is missing, unreadable, refused or empty: the last-error text is then
 * "Fail read file " and the name as passed. */
PARISOL_API double PS_ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel);
/* Keyword similarity (model 3) of two GBK texts, whatever the start encoding. */
PARISOL_API double PS_ComputeKeySim(const char* sText1, const char* sText2);

#ifdef __cplusplus
}

/* C++ only, and with C++ linkage: the order in which PS_ComputeKeySim merges two keyword lists.
 * A keyword record (_tWordAV) of the library's core, with its word, weight and, in pos_id, the
 * keyword's id in the comparison's vocabulary; cmp_handle(a, b) is a.pos_id < b.pos_id. The
 * record's layout is the core's own and is not published: a client holds records only through
 * pointers or references the library gave it. */
struct _tWordAV;
PARISOL_API bool cmp_handle(const _tWordAV& a, const _tWordAV& b);
#endif

#endif /* PARISOL_H */
