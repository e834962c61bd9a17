#include "VSM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Log.h"
#include "dict/PDAT.h"
#include "core/TAVRO.h"
#include "base/TableIO.h"
#include "dict/WordList.h"

namespace {

// Pieces of the feature report (GBK).
const char kReportHead[] =
    "<?xml version=\"1.0\" encoding=\"GBK\" standalone = \"yes\" ?>\r\n<br>"
    "\xCC\xD8\xD5\xF7\xD1\xA1\xD4\xF1\xBD\xE1\xB9\xFB\xA3\xBA"  // 特征选择结果：
    "<Features><br>\n"
    "\xD7\xDC\xB4\xCA\xC6\xB5\xA3\xBA"  // 总词频：
    "<TotalFreq>%d</TotalFreq>\n<br>"
    "\xCC\xD8\xD5\xF7\xD7\xDC\xCA\xFD\xA3\xBA"  // 特征总数：
    "<FeatureCount>%d</FeatureCount>\n<br>";
const char kReportColumns[] =
    "\xCC\xD8\xD5\xF7\xB1\xE0\xBA\xC5"  // 特征编号
    "&nbsp;"
    "\xCC\xD8\xD5\xF7"  // 特征
    "ID&nbsp;"
    "\xCC\xD8\xD5\xF7\xD3\xC3\xB4\xCA"  // 特征用词
    "&nbsp;"
    "\xCC\xD8\xD5\xF7\xCE\xC4\xB5\xB5\xC6\xB5\xC2\xCA"  // 特征文档频率
    "&nbsp;"
    "\xCC\xD8\xD5\xF7\xB4\xCA\xC6\xB5"  // 特征词频
    "&nbsp;"
    "\xCC\xD8\xD5\xF7\xC8\xA8\xD6\xD8"  // 特征权重
    "<br>";
const char kReportFeature[] =
    "\t<feature>\n\t\t<No.>%d</No.>&nbsp;<TermId>%d</TermId>&nbsp;<Term>%s</Term>&nbsp;<DF>%d</DF>&nbsp;"
    "<TF>%d</TF>&nbsp;<weight>%lf</weight>&nbsp;\n</feature>\n<br>";
const char kReportTail[] = "</Features>\n<br>";

// Terms are words of these parts of speech: nouns, verbs, adjectives, numerals, strings.
bool IsTermTag(char c) { return c == 'n' || c == 'v' || c == 'a' || c == 'm' || c == 'x'; }

void FileFailure(const std::string& sName) {
  WriteError("Fail open file ");
  WriteError(sName);
}

// The core's records of a text, copied into a buffer of this thread that its next call reuses.
// TAVRO_ParagraphProcessA registers each answer in the process-wide pool, which keeps the last
// 10,000 answers alive: for the pieces of a long text that would keep every record of the text
// (64 bytes a word, some 20 times the text's size).
const result_t* SegmentIntoThreadBuffer(const char* sText, int* pCount, bool bUserDict) {
  thread_local std::vector<result_t> records;
  records.clear();
  *pCount = 0;
  if (!CoreIsActive()) return nullptr;
  const bool done = RunOnWorker<bool>(false, [&](CTAVRO& worker) {
    int count = 0;
    const result_t* found = worker.ParagraphProcessA(sText, &count, bUserDict);
    if (found != nullptr && count > 0) records.assign(found, found + count);
    return true;
  });
  if (!done) return nullptr;
  *pCount = static_cast<int>(records.size());
  return records.data();
}

}  // namespace

CVSM::CVSM()
    : m_pFeatures(new CPDAT(0)), m_fnSegment(&SegmentIntoThreadBuffer), m_fnBaseForm(&TAVRO_GetEngWordOrign) {}

CVSM::~CVSM() = default;

void CVSM::SetTextSource(SegmentFn fnSegment, BaseFormFn fnBaseForm) {
  m_fnSegment = fnSegment;
  m_fnBaseForm = fnBaseForm;
}

int CVSM::FindTerm(const char* sWord) const { return m_bCompleted ? m_pFeatures->Find(sWord) : -1; }

const char* CVSM::TermText(int nTermId) const {
  if (m_pWordList) return m_pWordList->GetWord(nTermId);
  return nTermId >= 0 && static_cast<size_t>(nTermId) < m_vecTermText.size() ? m_vecTermText[nTermId].c_str() : "";
}

bool CVSM::IsSelected(int nTermId) const {
  return nTermId >= 0 && static_cast<size_t>(nTermId) < m_VecbSelectedFeature.size() &&
         m_VecbSelectedFeature[nTermId] != 0;
}

int CVSM::txt2Vec(const char* sLine, std::map<int, int>& mapId2Freq, bool bReadOnly) {
  if (sLine == nullptr || m_fnSegment == nullptr) return static_cast<int>(mapId2Freq.size());
  // Training texts are not taken once the dictionaries are complete; classification texts need them.
  if (bReadOnly != m_bCompleted) return static_cast<int>(mapId2Freq.size());
  const size_t length = std::strlen(sLine);
  if (length <= kPieceBytes) {
    CountTerms(sLine, length, mapId2Freq, bReadOnly);
    return static_cast<int>(mapId2Freq.size());
  }
  // A long text is segmented piece by piece: the segmenter's records and buffers then cost a
  // piece, not the whole text. A piece ends after a line break in its second half where there is
  // one, else at the last whole GBK character within the limit.
  std::string piece;
  for (size_t from = 0; from < length;) {
    size_t end = length;
    if (length - from > kPieceBytes) {
      const size_t limit = from + kPieceBytes;
      end = 0;
      for (size_t i = limit; end == 0 && i > from + kPieceBytes / 2; --i) {
        if (sLine[i - 1] == '\n') end = i;
      }
      if (end == 0) {
        end = from;
        for (;;) {
          const size_t step = static_cast<unsigned char>(sLine[end]) >= 0x80 ? 2 : 1;
          if (end + step > limit) break;
          end += step;
        }
      }
    }
    piece.assign(sLine + from, end - from);
    CountTerms(piece.c_str(), piece.size(), mapId2Freq, bReadOnly);
    from = end;
  }
  return static_cast<int>(mapId2Freq.size());
}

void CVSM::CountTerms(const char* sLine, size_t textLen, std::map<int, int>& mapId2Freq, bool bReadOnly) {
  int count = 0;
  const result_t* words = m_fnSegment(sLine, &count, true);
  if (words == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const result_t& w = words[i];
    if (!IsTermTag(w.sPOS[0]) || w.length <= 0 || w.length > 99 || w.start < 0 ||
        static_cast<size_t>(w.start) + static_cast<size_t>(w.length) > textLen) {
      continue;
    }
    char word[100];
    std::memcpy(word, sLine + w.start, static_cast<size_t>(w.length));
    word[w.length] = '\0';
    // Numbers of up to five characters stay terms; longer ones (dates, amounts, codes) do not.
    if (word[0] >= '0' && word[0] <= '9' && w.length > 5) continue;
    std::string term = word;
    if ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')) {
      const char* base = m_fnBaseForm != nullptr ? m_fnBaseForm(word) : nullptr;
      if (base != nullptr && *base != '\0' && std::strlen(base) <= 99) term = base;
    }
    int id;
    if (bReadOnly) {
      id = m_pFeatures->Find(term.c_str());
      if (!IsSelected(id)) continue;
    } else {
      id = m_pFeatures->AddWord(term.c_str());
      if (id < 0) continue;
      if (static_cast<size_t>(id) >= m_vecTermText.size()) m_vecTermText.resize(static_cast<size_t>(id) + 1);
      m_vecTermText[id] = term;  // the text of the term's last occurrence
    }
    ++mapId2Freq[id];
  }
}

int CVSM::AddVector(const std::map<int, int>& mapId2Freq, int class_id) {
  _tf_vector doc;
  doc.mapId2Freq = mapId2Freq;
  doc.class_id = class_id;
  m_vecSpace.push_back(std::move(doc));
  ++m_mapClassId2Freq[class_id];
  if (m_nClassCount < class_id + 1) m_nClassCount = class_id + 1;
  return static_cast<int>(m_vecSpace.size());
}

void CVSM::GenerateVSM(std::vector<std::unique_ptr<TrainingData>>& training_set, int nFeatureCount,
                       int feature_select_id) {
  FeatureSelect(nFeatureCount, feature_select_id);
  for (const _tf_vector& doc : m_vecSpace) {
    auto vec = std::make_unique<TrainingData>();
    vec->type = static_cast<int16_t>(doc.class_id);
    Vec2Float(doc.mapId2Freq, vec->input);
    training_set.push_back(std::move(vec));
  }
}

void CVSM::CompleteDictionaries() {
  if (m_bCompleted) return;
  m_pFeatures->AddWordComplete();
  m_pWordList.reset(new CWordList(false, m_pFeatures.get()));
  m_pWordList->AddWordInit();
  for (size_t id = 0; id < m_vecTermText.size(); ++id) m_pWordList->AddWord(m_vecTermText[id].c_str(), static_cast<int>(id));
  m_pWordList->AddWordComplete();
  std::vector<std::string>().swap(m_vecTermText);
  m_bCompleted = true;
}

void CVSM::FeatureSelect(int nFeatureCount, int /*func_id*/) {
  m_VecbSelectedFeature.clear();
  CompleteDictionaries();
  Feature_Stat();
  m_VecbSelectedFeature.assign(static_cast<size_t>(std::max(m_nFeatureCount, 0)), 0);
  m_vecFeatures.clear();
  FS_KL(nFeatureCount);
}

void CVSM::Feature_Stat() {
  m_vecDF.clear();
  m_vecTF.clear();
  m_vecClassTF.clear();
  m_vecClassTotalTF.clear();
  m_bHasStats = false;
  m_nDocCount = static_cast<int>(m_vecSpace.size());
  m_nFeatureCount = static_cast<int>(m_pFeatures->GetItemCount());
  if (m_nFeatureCount <= 0 || m_nDocCount <= 0 || m_nClassCount < 2) return;
  const size_t N = static_cast<size_t>(m_nFeatureCount);
  const size_t K = static_cast<size_t>(m_nClassCount);
  m_vecDF.assign(N, 0);
  m_vecTF.assign(N, 0);
  m_vecClassTF.assign(N, {});
  m_vecClassTotalTF.assign(K, 0);
  m_nTotalFreq = 0;
  // Documents class by class (a counting sort), so that each term's list of classes is built in
  // ascending class order by appending: the work is the documents' terms, not terms x classes.
  std::vector<size_t> start(K + 1, 0);
  for (const _tf_vector& doc : m_vecSpace) ++start[static_cast<size_t>(doc.class_id) + 1];
  for (size_t j = 0; j < K; ++j) start[j + 1] += start[j];
  std::vector<size_t> order(m_vecSpace.size());
  for (size_t d = 0; d < m_vecSpace.size(); ++d) order[start[static_cast<size_t>(m_vecSpace[d].class_id)]++] = d;
  for (const size_t d : order) {
    const _tf_vector& doc = m_vecSpace[d];
    for (const auto& [t, c] : doc.mapId2Freq) {
      m_vecDF[t] += 1;
      m_vecTF[t] += c;
      std::vector<std::pair<int, int>>& classes = m_vecClassTF[static_cast<size_t>(t)];
      if (classes.empty() || classes.back().first != doc.class_id) {
        classes.push_back({doc.class_id, c});
      } else {
        classes.back().second += c;
      }
      m_nTotalFreq += c;
      m_vecClassTotalTF[doc.class_id] += c;
    }
  }
  m_bHasStats = true;
}

void CVSM::FS_KL(int nFeatureCount) {
  m_vecFeatures.clear();
  m_SelectedFeatures.clear();
  if (!m_bHasStats) return;
  const int N = m_nFeatureCount;
  const int K = m_nClassCount;
  const double D = m_nDocCount;
  const double T = m_nTotalFreq;
  std::vector<double> prior(static_cast<size_t>(K));
  for (int j = 0; j < K; ++j) {
    auto it = m_mapClassId2Freq.find(j);
    const double docs = it == m_mapClassId2Freq.end() ? 0 : it->second;
    prior[j] = (docs + 0.01) / (K * 0.01 + D);
  }
  // A term's KL weight measures how unevenly it spreads over the classes; weighted by the term's
  // own probability it becomes the term's share of what the words tell about the classes. Ranked
  // by the KL weight alone, terms seen in a handful of documents of one class would fill the
  // selection; ranked by the share, frequent terms that separate classes come first.
  // The KL weight sums prior(c) P(w|c) / P(w) log(P(w|c) / P(w)) over every class c. A class the
  // term never occurs in has the smoothed P(w|c) = 0.01 / (0.01 N + T(c)) whatever the term, so
  // the sum over all classes as if the term were absent from each is A / P(w) - B log P(w) / P(w)
  // with A and B summed once; the classes the term occurs in then replace their share. The work is
  // terms plus their classes, not terms x classes.
  std::vector<double> absent(static_cast<size_t>(K));
  double A = 0, B = 0;
  for (int j = 0; j < K; ++j) {
    absent[j] = 0.01 / (N * 0.01 + m_vecClassTotalTF[j]);
    A += prior[j] * absent[j] * std::log(absent[j]);
    B += prior[j] * absent[j];
  }
  std::vector<_feature_weight> ranked;
  for (int i = 0; i < N; ++i) {
    if (m_vecDF[i] <= 4) continue;
    const double pw = (m_vecTF[i] + 0.01) / (N * 0.01 + T);
    double weight = (A - B * std::log(pw)) / pw;
    for (const auto& [j, tf] : m_vecClassTF[static_cast<size_t>(i)]) {
      const double pwc = (tf + 0.01) / (N * 0.01 + m_vecClassTotalTF[j]);
      weight += prior[j] * (pwc * std::log(pwc / pw) - absent[j] * std::log(absent[j] / pw)) / pw;
    }
    if (weight > 0) ranked.push_back({i, weight * pw});
  }
  // Stable: among equal ranks the smaller term id ranks first, on every platform.
  std::stable_sort(ranked.begin(), ranked.end());
  const size_t limit = nFeatureCount >= 1 && nFeatureCount <= kMaxFeatures ? static_cast<size_t>(nFeatureCount)
                                                                           : static_cast<size_t>(kMaxFeatures);
  if (ranked.size() > limit) ranked.resize(limit);
  // A selected feature's value per occurrence is its inverse document frequency: the vector of a
  // text is TF-IDF over the selected features (scaled to unit length by the classifier).
  for (const _feature_weight& f : ranked) m_vecFeatures.push_back({f.term_id, std::log(D / m_vecDF[f.term_id])});
  for (size_t k = 0; k < m_vecFeatures.size(); ++k) {
    m_VecbSelectedFeature[m_vecFeatures[k].term_id] = 1;
    m_SelectedFeatures[m_vecFeatures[k].term_id] = static_cast<int>(k);
  }
}

int CVSM::Vec2Float(const std::map<int, int>& mapId2Freq, float* input) const {
  const size_t F = m_vecFeatures.size();
  std::fill(input, input + F, 0.0f);
  int set = 0;
  for (const auto& [t, c] : mapId2Freq) {
    if (!IsSelected(t)) continue;
    auto it = m_SelectedFeatures.find(t);
    if (it == m_SelectedFeatures.end()) continue;
    const size_t k = static_cast<size_t>(it->second);
    input[k] = static_cast<float>(m_vecFeatures[k].weight * (m_bDampedCounts ? std::log1p(c) : c));
    ++set;
  }
  return set;
}

int CVSM::txt2VecFloat(const char* sLine, float* output, bool bReadOnly) {
  std::map<int, int> terms;
  txt2Vec(sLine, terms, bReadOnly);
  return Vec2Float(terms, output);
}

bool CVSM::Save(const char* sFilename) {
  CompleteDictionaries();
  const std::string prefix = sFilename != nullptr ? sFilename : "";
  const size_t N = static_cast<size_t>(std::max(m_nFeatureCount, 0));
  CTableWriter sel;
  bool ok = sel.Open((prefix + ".sel").c_str(), false);
  ok = ok && sel.WriteInt32(m_nClassCount) && sel.WriteInt32(m_nTotalFreq) && sel.WriteInt32(m_nDocCount) &&
       sel.WriteInt32(static_cast<int32_t>(N));
  for (size_t t = 0; ok && t < N; ++t) ok = sel.WriteInt32(t < m_vecDF.size() ? m_vecDF[t] : 0);
  for (size_t t = 0; ok && t < N; ++t) ok = sel.WriteUInt8(t < m_VecbSelectedFeature.size() ? m_VecbSelectedFeature[t] : 0);
  ok = ok && sel.WriteInt32(static_cast<int32_t>(m_SelectedFeatures.size()));
  for (auto it = m_SelectedFeatures.begin(); ok && it != m_SelectedFeatures.end(); ++it) {
    ok = sel.WriteInt32(it->first) && sel.WriteInt32(it->second);
  }
  ok = ok && sel.WriteInt32(static_cast<int32_t>(m_vecFeatures.size()));
  for (size_t k = 0; ok && k < m_vecFeatures.size(); ++k) {
    ok = sel.WriteInt32(m_vecFeatures[k].term_id) && sel.WriteBytes(&m_vecFeatures[k].weight, 8);
  }
  if (!ok || !sel.Commit()) {
    FileFailure(prefix + ".sel");
    return false;
  }
  if (!m_pFeatures->Save((prefix + ".pdat").c_str())) {
    FileFailure(prefix + ".pdat");
    return false;
  }
  if (!m_pWordList->Save((prefix + ".wordlist").c_str())) {
    FileFailure(prefix + ".wordlist");
    return false;
  }
  return true;
}

bool CVSM::ReadFiles(const char* sFilename) {
  const std::string prefix = sFilename != nullptr ? sFilename : "";
  const std::string selName = prefix + ".sel";
  CTableReader sel;
  if (!IsRegularFile(selName.c_str()) || !sel.Open(selName.c_str())) {
    FileFailure(selName);
    return false;
  }
  int32_t K = 0, T = 0, D = 0, N = 0, n = 0, m = 0;
  auto corrupt = [&]() {
    FileFailure(selName);
    return sel.Corrupt("corrupt feature file");
  };
  if (!sel.ReadInt32(K) || !sel.ReadInt32(T) || !sel.ReadInt32(D) || !sel.ReadInt32(N)) return corrupt();
  if (K < 0 || T < 0 || D < 0 || N < 0 || static_cast<uint64_t>(N) * 5 > sel.Remaining()) return corrupt();
  m_vecDF.assign(static_cast<size_t>(N), 0);
  if (!sel.ReadInt32s(m_vecDF.data(), static_cast<size_t>(N))) return corrupt();
  m_VecbSelectedFeature.assign(static_cast<size_t>(N), 0);
  if (!sel.ReadBytes(m_VecbSelectedFeature.data(), static_cast<size_t>(N))) return corrupt();
  if (!sel.ReadInt32(n) || n < 0 || n > N || static_cast<uint64_t>(n) * 8 > sel.Remaining()) return corrupt();
  std::vector<std::pair<int32_t, int32_t>> index(static_cast<size_t>(n));
  for (auto& entry : index) {
    if (!sel.ReadInt32(entry.first) || !sel.ReadInt32(entry.second)) return corrupt();
  }
  if (!sel.ReadInt32(m) || m < 0 || m > kMaxFeatures || static_cast<uint64_t>(m) * 12 != sel.Remaining()) {
    return corrupt();
  }
  m_vecFeatures.assign(static_cast<size_t>(m), _feature_weight{});
  for (auto& f : m_vecFeatures) {
    if (!sel.ReadInt32(f.term_id) || !sel.ReadBytes(&f.weight, 8) || f.term_id < 0 || f.term_id >= N) return corrupt();
  }
  m_SelectedFeatures.clear();
  int32_t previous = -1;
  for (const auto& [t, k] : index) {
    // Ascending term ids within the dictionary, each naming a stored feature of its own term.
    if (t <= previous || t >= N || k < 0 || k >= m || m_vecFeatures[k].term_id != t) return corrupt();
    previous = t;
    m_SelectedFeatures[t] = k;
  }
  const std::string pdatName = prefix + ".pdat";
  if (!m_pFeatures->Load(pdatName.c_str())) {
    FileFailure(pdatName);
    return false;
  }
  // The selection's term ids must be the dictionary's.
  if (m_pFeatures->GetItemCount() != static_cast<size_t>(N)) {
    FileFailure(pdatName);
    return TableFail("feature dictionary does not match " + selName);
  }
  const std::string listName = prefix + ".wordlist";
  m_pWordList.reset(new CWordList(false, m_pFeatures.get()));
  if (!m_pWordList->Load(listName.c_str())) {
    FileFailure(listName);
    return false;
  }
  m_nClassCount = K;
  m_nTotalFreq = T;
  m_nDocCount = D;
  m_nFeatureCount = N;
  m_bCompleted = true;
  return true;
}

void CVSM::AdoptSelection(CVSM& loaded) {
  m_pFeatures.swap(loaded.m_pFeatures);
  m_pWordList.swap(loaded.m_pWordList);
  m_vecTermText.clear();
  m_nClassCount = loaded.m_nClassCount;
  m_nTotalFreq = loaded.m_nTotalFreq;
  m_nDocCount = loaded.m_nDocCount;
  m_nFeatureCount = loaded.m_nFeatureCount;
  m_vecDF.swap(loaded.m_vecDF);
  m_VecbSelectedFeature.swap(loaded.m_VecbSelectedFeature);
  m_vecFeatures.swap(loaded.m_vecFeatures);
  m_SelectedFeatures.swap(loaded.m_SelectedFeatures);
  // The term and class frequency tables are not in the files and stay as they were.
  m_bCompleted = true;
}

bool CVSM::Load(const char* sFilename) {
  CVSM loaded;
  if (!loaded.ReadFiles(sFilename)) return false;
  AdoptSelection(loaded);
  return true;
}

bool CVSM::FeaturesOutput(const char* sFilename) const {
  CTableWriter out;
  bool ok = sFilename != nullptr && out.Open(sFilename, false);
  ok = ok && out.Printf(kReportHead, m_nTotalFreq, static_cast<int>(m_vecFeatures.size()));
  ok = ok && out.Printf("%s", kReportColumns);
  // Term frequencies exist only when this model was trained (not merely loaded) with this dictionary.
  const bool haveTF = m_vecTF.size() == static_cast<size_t>(std::max(m_nFeatureCount, 0));
  for (size_t k = 0; ok && k < m_vecFeatures.size(); ++k) {
    const int t = m_vecFeatures[k].term_id;
    const int df = t >= 0 && static_cast<size_t>(t) < m_vecDF.size() ? m_vecDF[t] : 0;
    const int tf = haveTF && t >= 0 ? m_vecTF[t] : 0;
    ok = out.Printf(kReportFeature, static_cast<int>(k + 1), t, TermText(t), df, tf, m_vecFeatures[k].weight);
  }
  ok = ok && out.Printf("%s", kReportTail);
  if (!ok || !out.Commit()) {
    ReportError(std::string("Fail Write to file ") + (sFilename != nullptr ? sFilename : ""));
    return false;
  }
  return true;
}
