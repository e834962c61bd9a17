// Building the cluster result document.
#include "ClusterResult.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ParserCore.h"
#include "dict/WordList.h"
#include "base/XmlEscape.h"
#include "encoding/TableTranslator.h"

const char* ClusterResultEncoding(const CCodeTran* pCodeTran) {
  if (pCodeTran == nullptr) return "GBK";
  switch (pCodeTran->GetEncodeType()) {
    case 2: return "Big5";
    case 3: return "GB18030";
    default: return "utf-8";
  }
}

bool GbkContains(const std::string& sHay, const std::string& sNeedle) {
  if (sNeedle.empty()) return true;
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

// One cluster as it is written: its feature (GBK) and its documents in document order.
struct ClusterView {
  std::string sFeature;
  std::vector<_st_DocDf> docs;
};

// Describes one cluster by its phrase and the sub-phrases of its own documents.
ClusterView DescribeCluster(const _st_remain_item& cluster, CParserCore& second) {
  second.fn_vResetResult();
  for (const auto& [signature, doc] : cluster.mDocDf) {
    second.fn_bAddContent(StoredText(second, doc).c_str(), signature.c_str(), true);
  }
  second.fn_bDoParser();

  ClusterView view;
  view.sFeature = cluster.sWord + " ";
  std::vector<std::string> accepted;
  std::map<std::string, int> featureDocs;
  for (const _st_remain_item& sub : second.GetClusters()) {
    if (accepted.size() >= 9) break;
    const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const std::string& a) {
      return GbkContains(a, sub.sWord) || GbkContains(sub.sWord, a);
    });
    if (overlaps) continue;
    accepted.push_back(sub.sWord);
    if (sub.sWord != cluster.sWord) view.sFeature += sub.sWord + " ";
    for (const auto& [signature, doc] : sub.mDocDf) featureDocs[signature] += doc.iDf;
  }
  // Every document of the cluster is written; those holding its sub-phrases more often come first.
  for (const auto& [signature, doc] : cluster.mDocDf) {
    const auto sub = featureDocs.find(signature);
    view.docs.push_back({signature, doc.iDf + (sub != featureDocs.end() ? sub->second : 0)});
  }
  std::sort(view.docs.begin(), view.docs.end(), CDocLess());
  return view;
}

// The text of a cluster element's body; sets nDocs to the number of documents written.
std::string ClusterText(const ClusterView& view, int nDocParameter, const CCodeTran* pCodeTran, int& nDocs) {
  nDocs = static_cast<int>(std::min<size_t>(view.docs.size(), static_cast<size_t>(std::max(nDocParameter, 0))));
  std::string converted;
  const std::string feature = pCodeTran != nullptr ? pCodeTran->GBKToCode(view.sFeature.c_str(), converted)
                                                   : view.sFeature;
  std::string text = "\n\t<feature>" + XmlEscape(feature) + "</feature>";
  text += "\n\t<docs num=\"" + std::to_string(nDocs) + "\">";
  for (int d = 0; d < nDocs; ++d) {
    text += "\n\t\t<doc>" + XmlEscape(view.docs[static_cast<size_t>(d)].sSignature) + "</doc>";
  }
  text += "\n\t</docs>";
  return text;
}

// The documents of a cluster as a set: the signatures in byte order, each followed by a NUL.
std::string DocSetKey(const ClusterView& view) {
  std::vector<std::string> signatures;
  signatures.reserve(view.docs.size());
  for (const _st_DocDf& d : view.docs) signatures.push_back(d.sSignature);
  std::sort(signatures.begin(), signatures.end());
  std::string key;
  for (const std::string& s : signatures) key += s + '\0';
  return key;
}

// Adds to a feature the words of another that it does not hold yet.
void JoinFeature(std::string& sFeature, const std::string& sOther) {
  size_t from = 0;
  while (from < sOther.size()) {
    size_t end = sOther.find(' ', from);
    if (end == std::string::npos) end = sOther.size();
    const std::string word = sOther.substr(from, end - from);
    if (!word.empty() && (" " + sFeature).find(" " + word + " ") == std::string::npos) sFeature += word + " ";
    from = end + 1;
  }
}

}  // namespace

std::string BuildClusterResult(CParserCore& mainCore, CParserCore& secondCore, int nClusParameter, int nDocParameter,
                               const CCodeTran* pCodeTran) {
  const std::vector<_st_remain_item>& clusters = mainCore.GetClusters();
  const int n = static_cast<int>(std::min<size_t>(clusters.size(), static_cast<size_t>(std::max(nClusParameter, 0))));
  std::string out = "<?xml version=\"1.0\" encoding=\"";
  out += ClusterResultEncoding(pCodeTran);
  out += "\" standalone=\"yes\" ?>\n<QVCluster-Result>\n\n<clusnum>" + std::to_string(n) + "</clusnum>\n";

  // Clusters holding exactly the same documents are one cluster: the first (heaviest) keeps its
  // place and its feature gains the words of the others.
  std::vector<ClusterView> views;
  std::map<std::string, size_t> bySet;
  for (int i = 0; i < n; ++i) {
    const _st_remain_item& cluster = clusters[static_cast<size_t>(i)];
    if (cluster.mDocDf.empty()) continue;
    ClusterView view = DescribeCluster(cluster, secondCore);
    const auto known = bySet.emplace(DocSetKey(view), views.size());
    if (known.second) {
      views.push_back(std::move(view));
    } else {
      JoinFeature(views[known.first->second].sFeature, view.sFeature);
    }
  }
  std::vector<std::string> texts;
  std::vector<_st_ClusOutput> order;
  for (const ClusterView& view : views) {
    int nDocs = 0;
    texts.push_back(ClusterText(view, nDocParameter, pCodeTran, nDocs));
    order.push_back({static_cast<int32_t>(texts.size() - 1), nDocs});
  }
  // Equal counts keep the weight order.
  std::stable_sort(order.begin(), order.end(),
                   [](const _st_ClusOutput& a, const _st_ClusOutput& b) { return a.iDocNum > b.iDocNum; });
  for (size_t k = 0; k < order.size(); ++k) {
    out += "\n<clus id=\"" + std::to_string(k) + "\">" + texts[static_cast<size_t>(order[k].iPosition)] + "\n</clus>\n";
  }
  out += "\n</QVCluster-Result>\n";
  return out;
}
