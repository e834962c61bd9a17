// The similarity engine of the similarity library: texts and files compared as term-count vectors.
#pragma once

#include <functional>
#include <string>

namespace parisol {

// Turns a caller's text into GBK (the library's encoding edge).
using ToGbkFn = std::function<std::string(const char*)>;

// Cosine of the term counts of two GBK texts: model 1 their atoms, 2 their words, 3 their keywords
// with their weights; 0 for another model or a text without terms. Throws std::bad_alloc.
double TextSimilarity(const std::string& sText1, const std::string& sText2, int nModel);
// Cosine of the 50 weighted keywords of two GBK texts (0 when the core is not started).
double KeywordSimilarity(const char* sText1, const char* sText2);
// Cosine of two caller's files read in pieces, each piece turned into GBK by ToGbk; -1 with "Fail
// read file <name>" when one cannot be read or holds nothing.
double FileSimilarity(const char* sTextFilename1, const char* sTextFilename2, int nModel, const ToGbkFn& ToGbk);

}  // namespace parisol
