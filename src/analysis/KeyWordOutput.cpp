// Ranked lists as text ("word/tag/weight/freq#"), JSON (jsoncpp's stream writer at its default
// layout) or CSV, and the document fingerprint. Words are written as they stand: the separators
// "/", "#" and "," are not escaped inside words, which callers that split these lists rely on.
#include <cstdio>
#include <cstdint>
#include <string>

#include "analysis/JsonText.h"
#include "analysis/KeyWordFinder.h"
#include "analysis/KeyWordHash.h"

namespace {

enum Format { kText = 0, kJson = 1, kCsv = 2 };

void AppendText(std::string& s, const _tWordAV& w, bool bFreq) {
  char buf[96];
  s += w.word;
  s += '/';
  s += w.pos;
  if (bFreq) {
    std::snprintf(buf, sizeof buf, "/%.2lf/%d#", w.weight, w.freq);
  } else {
    std::snprintf(buf, sizeof buf, "/%.2lf#", w.weight);
  }
  s += buf;
}

void AppendCsv(std::string& s, const _tWordAV& w) {
  char buf[96];
  s += w.word;
  s += ',';
  s += w.pos;
  std::snprintf(buf, sizeof buf, ",%.2lf,%d\r\n", w.weight, w.freq);
  s += buf;
}

Json::Value JsonEntry(const _tWordAV& w) {
  Json::Value v(Json::objectValue);
  v["word"] = w.word;
  v["pos"] = w.pos;
  v["weight"] = w.weight;
  v["freq"] = w.freq;
  return v;
}

// One entry in the format's layout (the text format's fallback entry has no frequency).
void AppendEntry(std::string& s, Json::Value& json, const _tWordAV& w, int nOutFormat, bool bFreq) {
  if (nOutFormat == kText) {
    AppendText(s, w, bFreq);
  } else if (nOutFormat == kJson) {
    json.append(JsonEntry(w));
  } else {
    AppendCsv(s, w);
  }
}

}  // namespace

const char* CKeyWordFinder::GenerateResultString(int nMaxLim, std::vector<_tWordAV>& vecWordAV,
                                                 std::vector<_tWordAVWeight>& vecWordAVWeight,
                                                 std::vector<_tWordAV>& vecWordAVResult, bool bGetVector,
                                                 int nOutFormat) {
  if (bGetVector) vecWordAVResult.clear();
  m_sLine.clear();
  if (nOutFormat == kCsv) m_sLine = "Word,POS,Weight,Frequency\r\n";
  Json::Value json;  // null until an entry is made
  size_t nWritten = 0;
  for (size_t n = 0; n < vecWordAVWeight.size(); ++n) {
    // Unsigned comparison: any negative limit means no limit, 0 lists nothing.
    if (static_cast<uint32_t>(nMaxLim) != 0xFFFFFFFFu && static_cast<uint32_t>(n) >= static_cast<uint32_t>(nMaxLim))
      break;
    if (n >= 2 && vecWordAVWeight[n].weight < 1.0) break;
    // Entries the weighting rejected (weight -1) are never listed, not even among the first two.
    if (vecWordAVWeight[n].weight < 0) continue;
    const size_t k = static_cast<size_t>(vecWordAVWeight[n].index);
    if (k >= vecWordAV.size()) continue;  // a ranking left over from before a reset
    const _tWordAV& w = vecWordAV[k];
    AppendEntry(m_sLine, json, w, nOutFormat, true);
    if (bGetVector) vecWordAVResult.push_back(w);
    ++nWritten;
  }
  // Documents whose ranking is empty still name one word: the first after the sentence-end
  // mark, and only when it is no stop word (a blacklisted word must never be listed). A limit of
  // 0 asks for nothing and gets nothing; CSV with its header counts as written.
  if (nWritten == 0 && nMaxLim != 0 && nOutFormat != kCsv && vecWordAV.size() > 1 && !vecWordAV[1].is_stopword) {
    AppendEntry(m_sLine, json, vecWordAV[1], nOutFormat, false);
  }
  m_sText.clear();
  // The words are GBK: the JSON must read as JSON once decoded from GBK (or from the caller's
  // encoding it is converted to).
  if (nOutFormat == kJson) m_sLine = WriteJsonGbk(json);
  return m_sLine.c_str();
}

unsigned long CKeyWordFinder::FingerPrint() {
  if (m_vecWordAV.empty()) return 0;
  std::string s;
  for (size_t n = 0; n < m_vecWordAVWeight.size() && n < 6; ++n) {
    const size_t k = static_cast<size_t>(m_vecWordAVWeight[n].index);
    if (k < m_vecWordAV.size()) s += m_vecWordAV[k].word;
  }
  return CHash::Strhash(s.c_str());
}
