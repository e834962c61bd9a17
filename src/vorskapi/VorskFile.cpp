// The file scans of a scanning instance (names, texts and embedded items from the extractor), the
// per-line scan into ".vk" result files, and the statistics report.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Vorsk.h"
#include "VorskPieces.h"
#include "docextract/BrowseDir.h"
#include "docextract/DocText.h"
#include "encoding/Utf8.h"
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

// A directory scan's result file is written through a buffer of this size: most in one write.
// (setvbuf without a buffer of the caller's own keeps the stream's default size.)
const size_t kResultBuffer = 1 << 16;

void AppendAnswer(std::string& sAll, const char* sAnswer, bool bSkipEmpty) {
  const bool bEmpty = sAnswer == nullptr || *sAnswer == 0;
  if (bSkipEmpty && bEmpty) return;
  if (!sAll.empty() && (!bSkipEmpty || !bEmpty)) sAll += '\n';
  if (!bEmpty) sAll += sAnswer;
}

// A name (UTF-8 from the extractor) in GBK. Bytes that are no UTF-8 (a file name of another code
// set) and characters GBK cannot hold are kept as "%XX" escapes of their bytes, never dropped.
std::string LocalName(const std::string& sUtf8) {
  std::string sName;
  if (UTF8ToANSI(sUtf8.c_str(), sName) == 1) return sName;
  sName.clear();
  for (size_t i = 0; i < sUtf8.size();) {
    const unsigned char c = static_cast<unsigned char>(sUtf8[i]);
    size_t n = c < 0x80 ? 1 : Utf8SequenceLength(c);
    bool bValid = n > 1 || c < 0x80;
    for (size_t k = 1; bValid && k < n; ++k) {
      bValid = i + k < sUtf8.size() && IsUtf8Continuation(static_cast<unsigned char>(sUtf8[i + k]));
    }
    std::string sGbk;
    if (bValid && c >= 0x80 && UTF8ToANSI(sUtf8.substr(i, n).c_str(), sGbk) == 1) {
      sName += sGbk;
    } else if (bValid && c < 0x80 && c != 0) {
      sName += static_cast<char>(c);
    } else {
      if (!bValid) n = 1;
      for (size_t k = 0; k < n; ++k) {
        char sHex[4];
        std::snprintf(sHex, sizeof sHex, "%%%02X", static_cast<unsigned char>(sUtf8[i + k]));
        sName += sHex;
      }
    }
    i += n;
  }
  return sName;
}

// The base name of a path without its last extension, as the extractor names an item (UTF-8).
std::string BaseName(const std::string& sPath) {
  const size_t nSlash = sPath.rfind('/');
  std::string sBase = nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
  const size_t nDot = sBase.rfind('.');
  if (nDot != std::string::npos && nDot > 0) sBase.erase(nDot);
  return doctext::ToUtf8Name(sBase);
}


// The name a member is reported under: its container's name, "!/" and the member's path in the
// container as the extractor names it (the extractor gives every member that name).
std::string MemberName(const std::string& sContainer, const _tFileInfo& parent, const _tFileInfo& child) {
  const std::string sPrefix = parent.display_name + "!/";
  if (child.display_name.compare(0, sPrefix.size(), sPrefix) == 0) {
    return sContainer + "!/" + child.display_name.substr(sPrefix.size());
  }
  return sContainer + "!/" + child.display_name;
}

// Names an item read through another name (CFolderHandleName) by the path the caller gave: the
// item's own names, and the top-level file of all its members. Member names follow the item's
// display name and need nothing.
void NameByCaller(_tFileInfo& item, const std::string& sUtf8) {
  item.org_file = sUtf8;
  for (_tFileInfo& child : item.vecChild) NameByCaller(child, sUtf8);
}

// The items of a tree the extractor could not read.
size_t UnreadItems(const _tFileInfo& item) {
  size_t n = item.not_read.empty() ? 0 : 1;
  for (const _tFileInfo& child : item.vecChild) n += UnreadItems(child);
  return n;
}

}  // namespace

void CVorsk::ParseFile(const std::string& sName, _tFileInfo& item) {
  // A path beyond the system's limit is read through its folder's handle, under its own name.
  const CFolderHandleName reach(sName);
  m_pFileParser->Parse(reach.Name().empty() ? sName.c_str() : reach.Name().c_str(), item, nullptr);
  if (reach.IsLong()) {
    item.filename = doctext::ToUtf8Name(sName);
    NameByCaller(item, item.filename);
  }
  const size_t nUnread = UnreadItems(item);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nUnreadCount += nUnread;
}

bool CVorsk::ItemHasText(const _tFileInfo& item) const {
  if (!item.text.empty()) return true;
  for (const _tFileInfo& child : item.vecChild) {
    if (ItemHasText(child)) return true;
  }
  return false;
}

const char* CVorsk::ScanFile(const char* sFilename) { return ScanWholeFile(sFilename, false); }

void CVorsk::ScanFile(_tFileInfo& item) { ScanFileItem(item, item.filename, false, nullptr); }

const char* CVorsk::ScanFileDetail(const char* sFilename) { return ScanWholeFile(sFilename, true); }

void CVorsk::ScanFileDetail(_tFileInfo& item) { ScanFileItem(item, item.filename, true, nullptr); }

const char* CVorsk::ScanWholeFile(const char* sFilename, bool bDetail) {
  const std::string sName = sFilename != nullptr ? sFilename : "";
  m_sGlobalResult.clear();
  _tFileInfo item;
  const CFolderHandleName reach(sName);
  const std::string& sOpen = reach.Name().empty() ? sName : reach.Name();
  if (IsStreamedTextFile(sOpen)) {
    // A large plain text is read piece by piece as it is scanned.
    item.filename = item.org_file = doctext::ToUtf8Name(sName);
    item.name = BaseName(sName);
    if (ScanFileItem(item, item.filename, bDetail, &sOpen)) return m_sGlobalResult.c_str();
    m_sGlobalResult.clear();
    item = _tFileInfo();
  }
  ParseFile(sName, item);
  ScanFileItem(item, item.filename, bDetail, nullptr);
  return m_sGlobalResult.c_str();
}

bool CVorsk::ScanFileItem(_tFileInfo& item, const std::string& sName, bool bDetail, const std::string* pStreamed) {
  CGbkPieces streamed;
  if (pStreamed != nullptr && !streamed.OpenFile(*pStreamed)) return false;
  ++m_nFileCount;
  _tScanResult result;
  result.org_file = LocalName(item.org_file);
  result.filename = LocalName(sName);
  // The name, then the text: the text's record holds the name's hits too.
  auto scanned = [&](CGbkPieces& source) {
    const bool bHit = ScanPieces(source, result, 0);
    if (!bDetail) {
      AppendAnswer(m_sGlobalResult, IllegalClasses(result), false);
    } else if (bHit) {
      AppendAnswer(m_sGlobalResult, WriteJson(result), true);
    }
  };
  CGbkPieces name;
  name.OpenUtf8(item.name);
  scanned(name);
  if (pStreamed != nullptr) {
    scanned(streamed);
  } else if (!item.text.empty()) {
    CGbkPieces text;
    text.OpenUtf8(item.text);
    scanned(text);
  }
  for (_tFileInfo& child : item.vecChild) ScanFileItem(child, MemberName(sName, item, child), bDetail, nullptr);
  return true;
}

int CVorsk::ScanLine(const char* sFilename, const char* sResultFile, bool bEncript, int nScanMode, int* pHitLines,
                     std::vector<_tScanResult>* pRecords) {
  const std::string sName = sFilename != nullptr ? sFilename : "";
  if (pHitLines != nullptr) *pHitLines = 0;
  _tFileInfo item;
  CGbkPieces streamed;
  const CFolderHandleName reach(sName);
  const std::string& sOpen = reach.Name().empty() ? sName : reach.Name();
  const bool bStreamed = IsStreamedTextFile(sOpen) && streamed.OpenFile(sOpen);
  if (bStreamed) {
    item.filename = item.org_file = doctext::ToUtf8Name(sName);
  } else {
    ParseFile(sName, item);
    // Archives and mail hold their text in their members: only a tree without any text is refused.
    if (!ItemHasText(item)) {
      if (item.not_read.empty()) {
        // Counted as not read once (the extractor had no reason of its own).
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nUnreadCount;
      }
      SetLastErrorMessage("Cannot read file " + sName);
      return -1;
    }
  }
  CTableWriter writer;
  if (sResultFile == nullptr || !writer.Open(sResultFile, false)) {
    SetLastErrorMessage("Cannot write file " + std::string(sResultFile != nullptr ? sResultFile : ""));
    return -3;
  }
  // A directory scan syncs its results in batches, and writes a result of up to 64 KB at once.
  if (pHitLines != nullptr) {
    writer.SetSync(false);
    // The thread's buffer: the writer closes its stream before this call returns, and a call on
    // this thread never runs inside another.
    thread_local std::unique_ptr<char[]> buffer(new char[kResultBuffer]);
    std::setvbuf(writer.Stream(), buffer.get(), _IOFBF, kResultBuffer);
  }
  if (ResultFileHasBOM(VorskEncodeType())) writer.WriteBytes("\xEF\xBB\xBF", 3);
  const CRKTEncript scrambler(bEncript ? GetResultFileKey() : std::string());
  int nLines = 0;
  if (bStreamed) {
    ++m_nFileCount;
    nLines = ScanLines(streamed, LocalName(item.org_file), LocalName(item.filename), writer.Stream(),
                       bEncript ? &scrambler : nullptr, nScanMode, pRecords);
    if (streamed.Failed()) {
      SetLastErrorMessage("Cannot read file " + sName);
      return -1;
    }
  } else {
    nLines = ScanLineItem(item, item.filename, writer.Stream(), bEncript ? &scrambler : nullptr, nScanMode, pRecords);
  }
  if (pHitLines != nullptr) {
    *pHitLines = nLines;
    // The caller keeps no empty result: none is written.
    if (nLines == 0) return 0;
  }
  if (!writer.Commit()) {
    SetLastErrorMessage("Cannot write file " + std::string(sResultFile));
    return -3;
  }
  return 0;
}

int CVorsk::ScanLine(_tFileInfo& item, FILE* fp, bool bEncript, int nScanMode) {
  const CRKTEncript scrambler(bEncript ? GetResultFileKey() : std::string());
  ScanLineItem(item, item.filename, fp, bEncript ? &scrambler : nullptr, nScanMode);
  return 1;
}

int CVorsk::ScanLineItem(_tFileInfo& item, const std::string& sName, FILE* fp, const CRKTEncript* pScrambler,
                         int nScanMode, std::vector<_tScanResult>* pRecords) {
  ++m_nFileCount;
  CGbkPieces text;
  text.OpenUtf8(item.text);
  int nLines = ScanLines(text, LocalName(item.org_file), LocalName(sName), fp, pScrambler, nScanMode, pRecords);
  for (_tFileInfo& child : item.vecChild) {
    nLines += ScanLineItem(child, MemberName(sName, item, child), fp, pScrambler, nScanMode, pRecords);
  }
  return nLines;
}

bool CVorsk::FreqStat(const char* sFilename) {
  if (sFilename == nullptr || *sFilename == 0) {
    WriteError("FreqStat argument cannot be empty");
    return false;
  }
  m_lEnd = std::chrono::steady_clock::now();
  std::vector<unigram_elem> vecFreq;
  size_t nFiles, nLines, nHits, nBytes, nUnread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pKeyFreq != nullptr) m_pKeyFreq->OutputFreq(vecFreq);
    std::stable_sort(vecFreq.begin(), vecFreq.end(), [](const unigram_elem& a, const unigram_elem& b) {
      return a.freq != b.freq ? a.freq > b.freq : a.handle < b.handle;
    });
    nFiles = m_nFileCount;
    nLines = m_nLineCount;
    nHits = m_nHitCount;
    nBytes = m_nScanSize;
    nUnread = m_nUnreadCount;
  }
  const double fSeconds = std::chrono::duration<double>(m_lEnd - m_lStart).count();
  // Divisions by zero lines or zero seconds are written as 0.
  const double fLinesPerSecond = fSeconds > 0 ? static_cast<double>(nLines) / fSeconds : 0.0;
  const double fBytesPerSecond = fSeconds > 0 ? static_cast<double>(nBytes) / fSeconds : 0.0;
  const double fRate = nLines > 0 ? 100.0 * static_cast<double>(nHits) / static_cast<double>(nLines) : 0.0;

  CTableWriter writer;
  if (!writer.Open(sFilename, false)) {
    SetLastErrorMessage(std::string("Error open  ") + sFilename);
    WriteError(std::string("Error open  ") + sFilename);
    return false;
  }
  const std::time_t now = std::time(nullptr);
  char sTime[64] = "";
  ctime_r(&now, sTime);
  // GBK texts: 测试时间, 扫描的记录数, 个文件, 条记录, 扫描所花时间, 秒, 处理速度, 条/秒, 命中的规则数,
  // 命中的记录数, 疑似敏感率, and the table header 规则编号 关键词 类别 权重 命中次数.
  writer.Printf("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:\t%s\n", sTime);
  writer.Printf(
      "\xC9\xA8\xC3\xE8\xB5\xC4\xBC\xC7\xC2\xBC\xCA\xFD:\t%zu\t\xB8\xF6\xCE\xC4\xBC\xFE\n%zu\t\xCC\xF5\xBC\xC7\xC2\xBC\n"
      "%zu\tBytes\t\xC9\xA8\xC3\xE8\xCB\xF9\xBB\xA8\xCA\xB1\xBC\xE4:\t%.2lf\t\xC3\xEB\n"
      "\xB4\xA6\xC0\xED\xCB\xD9\xB6\xC8:\t%.2lf\t\xCC\xF5/\xC3\xEB\n"
      "\xB4\xA6\xC0\xED\xCB\xD9\xB6\xC8:\t%.2lf\tBytes/\xC3\xEB\n"
      "\xC3\xFC\xD6\xD0\xB5\xC4\xB9\xE6\xD4\xF2\xCA\xFD\xA3\xBA\t%zu\t\xC3\xFC\xD6\xD0\xB5\xC4\xBC\xC7\xC2\xBC\xCA\xFD\xA3\xBA"
      "\t%zu\t\xD2\xC9\xCB\xC6\xC3\xF4\xB8\xD0\xC2\xCA\xA3\xBA\t%.2f%%\n",
      nFiles, nLines, nBytes, fSeconds, fLinesPerSecond, fBytesPerSecond, vecFreq.size(), nHits, fRate);
  // 未能读取的文件数: files and embedded items the extractor could not read.
  writer.Printf("\xCE\xB4\xC4\xDC\xB6\xC1\xC8\xA1\xB5\xC4\xCE\xC4\xBC\xFE\xCA\xFD:\t%zu\n", nUnread);
  writer.Printf("\xB9\xE6\xD4\xF2\xB1\xE0\xBA\xC5\t\xB9\xD8\xBC\xFC\xB4\xCA\t\xC0\xE0\xB1\xF0\t\xC8\xA8\xD6\xD8\t"
                "\xC3\xFC\xD6\xD0\xB4\xCE\xCA\xFD\n");
  if (m_pVorskData != nullptr) {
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
      const char* sKey = pKeyList != nullptr ? m_pVorskData->KeyText(elem.handle) : nullptr;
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

bool CVorsk::AddFreqStatfromInstance(CVorsk* pOther) {
  if (pOther == nullptr || pOther == this) return true;
  // Locks in address order, so that two instances adding each other cannot deadlock.
  std::unique_lock<std::mutex> first(this < pOther ? m_mutex : pOther->m_mutex);
  std::unique_lock<std::mutex> second(this < pOther ? pOther->m_mutex : m_mutex);
  if (m_pKeyFreq != nullptr && pOther->m_pKeyFreq != nullptr &&
      m_nKeyFreqGeneration == pOther->m_nKeyFreqGeneration && m_pVorskData == pOther->m_pVorskData) {
    m_pKeyFreq->AddFreq(pOther->m_pKeyFreq.get());
  }
  m_nFileCount += pOther->m_nFileCount;
  m_nLineCount += pOther->m_nLineCount;
  m_nHitCount += pOther->m_nHitCount;
  m_nScanSize += pOther->m_nScanSize;
  m_nUnreadCount += pOther->m_nUnreadCount;
  return true;
}
