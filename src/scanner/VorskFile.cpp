// The file scans of a scanning instance (names, texts and embedded items from the extractor), the
// per-line scan into ".vk" result files, and the statistics report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <shared_mutex>

#include "Vorsk.h"
#include "VorskData.h"
#include "VorskGlobals.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"
#include "dict/RKTEncript.h"
#include "docextract/FileInfo.h"
#include "docextract/FileParser.h"
#include "lexicon/Unigram.h"

namespace {

// With bSkipEmpty false an empty answer still adds a separator once sAll holds text: "a", "" and
// "b" give "a\n\nb". With it true they give "a\nb". An empty answer that comes first leaves no
// trace in either mode, as sAll is still empty then.
void AppendAnswer(std::string& sAll, const char* sAnswer, bool bSkipEmpty) {
  const bool bEmpty = sAnswer == nullptr || *sAnswer == 0;
  if (bSkipEmpty && bEmpty) return;
  if (!sAll.empty() && (!bSkipEmpty || !bEmpty)) sAll += '\n';
  if (!bEmpty) sAll += sAnswer;
}

std::string LocalName(const std::string& sUtf8) {
  std::string sName;
  UTF8ToANSI(sUtf8.c_str(), sName);
  return sName;
}

}  // namespace

// Searches depth first and stops at the first text found. Names do not count, so a tree whose
// items have names but no text yields false.
bool CVorsk::ItemHasText(const _tFileInfo& item) const {
  if (!item.text.empty()) return true;
  for (const _tFileInfo& child : item.vecChild) {
    if (ItemHasText(child)) return true;
  }
  return false;
}

// The answer points into m_sGlobalResult and holds only until the next file scan on this instance
// clears it. The clearing sits here and not in the item overload, which calls itself for the
// children and must append to what their parent wrote.
const char* CVorsk::ScanFile(const char* sFilename) {
  _tFileInfo item;
  m_pFileParser->Parse(sFilename, item, nullptr);
  m_sGlobalResult.clear();
  ScanFile(item);
  return m_sGlobalResult.c_str();
}

void CVorsk::ScanFile(_tFileInfo& item) {
  // Embedded items count as files too: a mail with two attachments, none holding items of its own,
  // adds 3.
  ++m_nFileCount;
  _tScanResult result;
  result.org_file = LocalName(item.org_file);
  result.filename = LocalName(item.filename);
  ScanItemText(item.name, result, 0);
  // Kept even when empty, so that a name without classes still takes its line in the answer,
  // except at the very start.
  AppendAnswer(m_sGlobalResult, IllegalClasses(result), false);
  if (!item.text.empty()) {
    ScanItemText(item.text, result, 0);
    AppendAnswer(m_sGlobalResult, IllegalClasses(result), false);
  }
  for (_tFileInfo& child : item.vecChild) ScanFile(child);
}

const char* CVorsk::ScanFileDetail(const char* sFilename) {
  _tFileInfo item;
  m_pFileParser->Parse(sFilename, item, nullptr);
  m_sGlobalResult.clear();
  ScanFileDetail(item);
  return m_sGlobalResult.c_str();
}

void CVorsk::ScanFileDetail(_tFileInfo& item) {
  ++m_nFileCount;
  _tScanResult result;
  result.org_file = LocalName(item.org_file);
  result.filename = LocalName(item.filename);
  // Unlike ScanFile, empty answers are dropped here, so the result holds no blank lines for items
  // without a report.
  AppendAnswer(m_sGlobalResult, ScanItemText(item.name, result, 0), true);
  if (!item.text.empty()) AppendAnswer(m_sGlobalResult, ScanItemText(item.text, result, 0), true);
  for (_tFileInfo& child : item.vecChild) ScanFileDetail(child);
}

// Returns 0 once the result file is committed and -1 with a message otherwise. The source is
// parsed and checked for text before the writer opens anything, so a refused source leaves the
// result file untouched.
int CVorsk::ScanLine(const char* sFilename, const char* sResultFile, bool bEncript, int nScanMode) {
  const std::string sName = sFilename != nullptr ? sFilename : "";
  _tFileInfo item;
  m_pFileParser->Parse(sName.c_str(), item, nullptr);
  // Archives and mail hold their text in their members: only a tree without any text is refused.
  if (!ItemHasText(item)) {
    SetLastErrorMessage("Cannot read file " + sName);
    return -1;
  }
  CTableWriter writer;
  if (sResultFile == nullptr || !writer.Open(sResultFile, false)) {
    SetLastErrorMessage("Cannot read file " + sName);
    return -1;
  }
  // Has to precede the scan, since a byte order mark counts only at the very start of the file.
  if (ResultFileHasBOM(g_nVorskEncodeType)) writer.WriteBytes("\xEF\xBB\xBF", 3);
  ScanLine(item, writer.Stream(), bEncript, nScanMode);
  if (!writer.Commit()) {
    SetLastErrorMessage("Cannot read file " + sName);
    return -1;
  }
  return 0;
}

// Writes the hits of the item's own text first, then those of its children, all to the same
// stream. nLine is local, so line_id starts again at 1 in each embedded item; only the file names
// set beside it tell the items apart.
int CVorsk::ScanLine(_tFileInfo& item, FILE* fp, bool bEncript, int nScanMode) {
  std::string sText;
  UTF8ToANSI(item.text.c_str(), sText);
  const std::string sOrgFile = LocalName(item.org_file);
  const std::string sFile = LocalName(item.filename);
  const CRKTEncript scrambler(bEncript ? GetResultFileKey() : std::string());
  _tScanResult result;
  int nLine = 0;
  size_t pos = 0;
  while (pos < sText.size()) {
    // A line ends at the first CR or LF; leading blanks, tabs and line ends are skipped, so empty
    // lines are never counted.
    pos = sText.find_first_not_of(" \t\r\n", pos);
    if (pos == std::string::npos) break;
    size_t end = sText.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = sText.size();
    const std::string sLine = sText.substr(pos, end - pos);
    // pos stays on the line end, which the skip of the next turn steps over. For "ab\r\n\r\n cd"
    // the first cut runs from 0 to 2 and the next starts at 7, giving "cd" line_id 2 although it
    // stands on the third line of the source.
    pos = end;
    ++nLine;
    if (nLine % 100 == 0) std::printf("Processing %d\r", nLine);
    // The record is shared by the lines, so it is reset before the identifying fields are set; the
    // test below must see this line's scores alone.
    result.reset();
    result.line_id = nLine;
    result.org_file = sOrgFile;
    result.filename = sFile;
    std::string sOrg;
    std::vector<_TermPositionPair> vecPairs;
    const char* sAnswer = ScanDetailText(sLine.c_str(), false, sOrg, vecPairs, result, nScanMode);
    // Legal records carry negative weights, so a legal hit shows as a score below zero. A line is
    // written when either side scored, and dropped when both are 0.
    if (!(result.illegal.scan_val > 0 || result.legal.scan_val < 0)) continue;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_nHitCount;
    }
    // The newline is added before the scrambling and so becomes part of the scrambled unit.
    std::string sUnit = std::string(sAnswer != nullptr ? sAnswer : "") + "\n";
    if (bEncript) scrambler.Encrypt(sUnit);
    // Scrambled units may hold any byte: written by length.
    if (fp != nullptr && !sUnit.empty()) std::fwrite(sUnit.data(), 1, sUnit.size(), fp);
  }
  for (_tFileInfo& child : item.vecChild) ScanLine(child, fp, bEncript, nScanMode);
  return 1;
}

// Copies the table and the counters under m_mutex, then formats and writes from the copies, so
// slow file output does not hold up code waiting for that mutex. The dictionary lock is taken only
// after m_mutex is released.
bool CVorsk::FreqStat(const char* sFilename) {
  if (sFilename == nullptr || *sFilename == 0) {
    WriteError("FreqStat argument cannot be empty");
    return false;
  }
  m_lEnd = std::chrono::steady_clock::now();
  std::vector<unigram_elem> vecFreq;
  size_t nFiles, nLines, nHits, nBytes;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pKeyFreq != nullptr) m_pKeyFreq->OutputFreq(vecFreq);
    // Most frequent first, ties by ascending handle, for a repeatable order: handles 7, 2 and 5
    // with counts 3, 3 and 9 come out as 5, 2, 7.
    std::stable_sort(vecFreq.begin(), vecFreq.end(), [](const unigram_elem& a, const unigram_elem& b) {
      return a.freq != b.freq ? a.freq > b.freq : a.handle < b.handle;
    });
    nFiles = m_nFileCount;
    nLines = m_nLineCount;
    nHits = m_nHitCount;
    nBytes = m_nScanSize;
  }
  const double fSeconds = std::chrono::duration<double>(m_lEnd - m_lStart).count();
  // Divisions by zero lines or zero seconds are written as 0.
  const double fLinesPerSecond = fSeconds > 0 ? static_cast<double>(nLines) / fSeconds : 0.0;
  const double fBytesPerSecond = fSeconds > 0 ? static_cast<double>(nBytes) / fSeconds : 0.0;
  // In percent: 5 hits in 200 lines print as 2.50%.
  const double fRate = nLines > 0 ? 100.0 * static_cast<double>(nHits) / static_cast<double>(nLines) : 0.0;

  CTableWriter writer;
  if (!writer.Open(sFilename, false)) {
    SetLastErrorMessage(std::string("Error open  ") + sFilename);
    WriteError(std::string("Error open  ") + sFilename);
    return false;
  }
  const std::time_t now = std::time(nullptr);
  char sTime[64] = "";
  // The text from ctime_r ends in its own newline, so the line printed from it is followed by a
  // blank one.
  ctime_r(&now, sTime);
  // GBK texts: 测试时间, 扫描的记录数, 个文件, 条记录, 扫描所花时间, 秒, 处理速度, 条/秒, 命中的规则数,
  // 命中的记录数, 疑似敏感率, and the table header 规则编号 关键词 类别 权重 命中次数.
  writer.Printf("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:\t%s\n", sTime);
  // The number of rules hit is the length of vecFreq, which includes handles that get no row in
  // the table below.
  writer.Printf(
      "\xC9\xA8\xC3\xE8\xB5\xC4\xBC\xC7\xC2\xBC\xCA\xFD:\t%zu\t\xB8\xF6\xCE\xC4\xBC\xFE\n%zu\t\xCC\xF5\xBC\xC7\xC2\xBC\n"
      "%zu\tBytes\t\xC9\xA8\xC3\xE8\xCB\xF9\xBB\xA8\xCA\xB1\xBC\xE4:\t%.2lf\t\xC3\xEB\n"
      "\xB4\xA6\xC0\xED\xCB\xD9\xB6\xC8:\t%.2lf\t\xCC\xF5/\xC3\xEB\n"
      "\xB4\xA6\xC0\xED\xCB\xD9\xB6\xC8:\t%.2lf\tBytes/\xC3\xEB\n"
      "\xC3\xFC\xD6\xD0\xB5\xC4\xB9\xE6\xD4\xF2\xCA\xFD\xA3\xBA\t%zu\t\xC3\xFC\xD6\xD0\xB5\xC4\xBC\xC7\xC2\xBC\xCA\xFD\xA3\xBA"
      "\t%zu\t\xD2\xC9\xCB\xC6\xC3\xF4\xB8\xD0\xC2\xCA\xA3\xBA\t%.2f%%\n",
      nFiles, nLines, nBytes, fSeconds, fLinesPerSecond, fBytesPerSecond, vecFreq.size(), nHits, fRate);
  writer.Printf("\xB9\xE6\xD4\xF2\xB1\xE0\xBA\xC5\t\xB9\xD8\xBC\xFC\xB4\xCA\t\xC0\xE0\xB1\xF0\t\xC8\xA8\xD6\xD8\t"
                "\xC3\xFC\xD6\xD0\xB4\xCE\xCA\xFD\n");
  if (m_pVorskData != nullptr) {
    // Held over the whole loop, because the words and records fetched there are pointers into the
    // dictionary's tables.
    std::shared_lock<std::shared_mutex> dictLock(m_pVorskData->GetLock());
    const CWordList* pKeyList = m_pVorskData->KeyWordList();
    const CWordList* pClassList = m_pVorskData->ClassWordList();
    const CPOS* pKeyPOS = m_pVorskData->KeyPOS();
    // A table of an older build names other keywords: no rows then.
    const bool bCurrent = m_nKeyFreqGeneration == m_pVorskData->GetGeneration();
    for (const unigram_elem& elem : vecFreq) {
      int nRecords = 0;
      const POS_info* pRecords = bCurrent && pKeyPOS != nullptr ? pKeyPOS->GetPOS(elem.handle, &nRecords) : nullptr;
      if (pRecords == nullptr || nRecords <= 0) continue;
      const char* sKey = pKeyList != nullptr ? pKeyList->GetWord(elem.handle) : nullptr;
      // Class and weight come from the first record only; a keyword filed under several classes
      // still gets a single row.
      const char* sClass = pClassList != nullptr ? pClassList->GetWord(pRecords[0].POS_id) : nullptr;
      writer.Printf("%d\t%s\t%s\t%d\t%d\n", elem.handle, sKey != nullptr ? sKey : "", sClass != nullptr ? sClass : "",
                    pRecords[0].freq, elem.freq);
    }
  }
  if (!writer.Commit()) {
    SetLastErrorMessage(std::string("Error open  ") + sFilename);
    WriteError(std::string("Error open  ") + sFilename);
    return false;
  }
  return true;
}

// Adds the other instance's counts to this one and leaves the other unchanged, so adding it twice
// counts it twice. Null or the instance itself is a no-op that returns true; without that check,
// adding itself would lock one mutex twice.
bool CVorsk::AddFreqStatfromInstance(CVorsk* pOther) {
  if (pOther == nullptr || pOther == this) return true;
  // Locks in address order, so that two instances adding each other cannot deadlock.
  std::unique_lock<std::mutex> first(this < pOther ? m_mutex : pOther->m_mutex);
  std::unique_lock<std::mutex> second(this < pOther ? pOther->m_mutex : m_mutex);
  // Handles mean the same keywords only within one build of one dictionary. Otherwise the keyword
  // table is left out, while the plain counters below are still added.
  if (m_pKeyFreq != nullptr && pOther->m_pKeyFreq != nullptr &&
      m_nKeyFreqGeneration == pOther->m_nKeyFreqGeneration && m_pVorskData == pOther->m_pVorskData) {
    m_pKeyFreq->AddFreq(pOther->m_pKeyFreq.get());
  }
  m_nFileCount += pOther->m_nFileCount;
  m_nLineCount += pOther->m_nLineCount;
  m_nHitCount += pOther->m_nHitCount;
  m_nScanSize += pOther->m_nScanSize;
  return true;
}
