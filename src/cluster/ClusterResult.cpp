// Building the cluster result document.
#include "ClusterResult.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "ParserCore.h"
#include "dict/WordList.h"
#include "encoding/TableTranslator.h"

// Turns a finished clustering into an XML string. BuildClusterResult walks the main engine's
// leading clusters; for each, ClusterText refills the second engine with that cluster's documents
// and clusters them again, and the sub-clusters supply feature words and document ranking. The
// second engine is scratch space, so it must be a different object from the main one, whose
// cluster list is held by reference throughout.
const char* ClusterResultEncoding(const CCodeTran* pCodeTran) {
  if (pCodeTran == nullptr) return "GBK";
  switch (pCodeTran->GetEncodeType()) {
    case 2: return "Big5";
    case 3: return "GB18030";
    default: return "utf-8";
  }
}

// Testing single bytes works on GBK because its trail bytes start at 0x40, above all three escaped
// characters. Control bytes other than tab, LF and CR are dropped, as XML 1.0 forbids them.
std::string EscapeXmlText(const std::string& sText) {
  std::string out;
  out.reserve(sText.size());
  for (const char c : sText) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
      out += c;
    }
  }
  return out;
}

bool GbkContains(const std::string& sHay, const std::string& sNeedle) {
  if (sNeedle.empty()) return true;
  // Steps by whole characters so a match cannot start on a trail byte: in B0 A1 B0 A2 the needle
  // A1 B0 sits at offset 1, but only 0 and 2 are tried.
  for (size_t i = 0; i + sNeedle.size() <= sHay.size();) {
    if (sHay.compare(i, sNeedle.size(), sNeedle) == 0) return true;
    i += static_cast<unsigned char>(sHay[i]) >= 0x81 ? 2 : 1;
  }
  return false;
}

namespace {

// The text of a document's stored word ids (ids without a word give nothing).
std::string StoredText(const CParserCore& core, const _st_Doc& doc) {
  std::string text;
  const CWordList* words = core.GetWordList();
  for (const int id : doc.viWordID) {
    const char* w = (id >= 0 && words != nullptr) ? words->GetWord(id) : nullptr;
    if (w != nullptr) text += w;
  }
  return text;
}

// Describes one cluster; sets nDocs to the number of documents written.
std::string ClusterText(const _st_remain_item& cluster, CParserCore& second, int nDocParameter,
                        const CCodeTran* pCodeTran, int& nDocs) {
  second.fn_vResetResult();
  for (const auto& [signature, doc] : cluster.mDocDf) {
    // The ids come from the main engine but are looked up in the second one's word list, so both
    // need the same dictionary.
    second.fn_bAddContent(StoredText(second, doc).c_str(), signature.c_str(), true);
  }
  second.fn_bDoParser();

  std::string feature = cluster.sWord + " ";
  std::vector<std::string> accepted;
  std::map<std::string, int> featureDocs;
  for (const _st_remain_item& sub : second.GetClusters()) {
    if (accepted.size() >= 9) break;
    const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const std::string& a) {
      return GbkContains(a, sub.sWord) || GbkContains(sub.sWord, a);
    });
    if (overlaps) continue;
    accepted.push_back(sub.sWord);
    // The cluster's own word already opens the line; as a sub-cluster it still takes one of the
    // nine places and counts its documents.
    if (sub.sWord != cluster.sWord) feature += sub.sWord + " ";
    // A document in two accepted sub-clusters with iDf 3 and 2 scores 5.
    for (const auto& [signature, doc] : sub.mDocDf) featureDocs[signature] += doc.iDf;
  }
  std::vector<_st_DocDf> docs;
  if (featureDocs.empty()) {
    for (const auto& [signature, doc] : cluster.mDocDf) docs.push_back({signature, doc.iDf});
  } else {
    for (const auto& [signature, df] : featureDocs) docs.push_back({signature, df});
  }
  std::sort(docs.begin(), docs.end(), CDocLess());
  // A negative limit becomes 0 before the cast; -1 would otherwise turn into a huge size_t and
  // lift the limit.
  nDocs = static_cast<int>(std::min<size_t>(docs.size(), static_cast<size_t>(std::max(nDocParameter, 0))));

  std::string converted;
  if (pCodeTran != nullptr) feature = pCodeTran->GBKToCode(feature.c_str(), converted);
  std::string text = "\n\t<feature>" + EscapeXmlText(feature) + "</feature>";
  text += "\n\t<docs num=\"" + std::to_string(nDocs) + "\">";
  for (int d = 0; d < nDocs; ++d) text += "\n\t\t<doc>" + EscapeXmlText(docs[static_cast<size_t>(d)].sSignature) + "</doc>";
  text += "\n\t</docs>";
  return text;
}

}  // namespace

std::string BuildClusterResult(CParserCore& mainCore, CParserCore& secondCore, int nClusParameter, int nDocParameter,
                               const CCodeTran* pCodeTran) {
  const std::vector<_st_remain_item>& clusters = mainCore.GetClusters();
  const int n = static_cast<int>(std::min<size_t>(clusters.size(), static_cast<size_t>(std::max(nClusParameter, 0))));
  std::string out = "<?xml version=\"1.0\" encoding=\"";
  out += ClusterResultEncoding(pCodeTran);
  out += "\" standalone=\"yes\" ?>\n<QVCluster-Result>\n\n<clusnum>" + std::to_string(n) + "</clusnum>\n";

  std::vector<std::string> texts;
  std::vector<_st_ClusOutput> order;
  for (int i = 0; i < n; ++i) {
    const _st_remain_item& cluster = clusters[static_cast<size_t>(i)];
    if (cluster.mDocDf.empty()) continue;
    std::printf("%d\r", i);
    int nDocs = 0;
    texts.push_back(ClusterText(cluster, secondCore, nDocParameter, pCodeTran, nDocs));
    // The position indexes texts, not clusters, since clusters without documents are skipped. The
    // count is the capped one: with a limit of 10, clusters of 40 and 12 documents tie.
    order.push_back({static_cast<int32_t>(texts.size() - 1), nDocs});
  }
  std::fflush(stdout);
  // Equal counts keep the weight order.
  std::stable_sort(order.begin(), order.end(),
                   [](const _st_ClusOutput& a, const _st_ClusOutput& b) { return a.iDocNum > b.iDocNum; });
  for (size_t k = 0; k < order.size(); ++k) {
    out += "\n<clus id=\"" + std::to_string(k) + "\">" + texts[static_cast<size_t>(order[k].iPosition)] + "\n</clus>\n";
  }
  out += "\n</QVCluster-Result>\n";
  return out;
}
