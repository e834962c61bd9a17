// Splitting, trimming and replacing inside byte strings (GBK or ASCII).
#pragma once

#include <cstddef>
#include <string>

// Replaces every occurrence of sSubOld by sSubNew, left to right. The search resumes after the
// inserted text, so replacements never chain. Returns the number of replacements; 0 for an empty
// string or an empty or null sSubOld.
size_t gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew);
