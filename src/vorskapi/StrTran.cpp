/*
 * Builds, stores and applies a table that replaces source strings by target strings. Build or Load
 * fills five linked tables, which are installed together or not at all, so IsLoaded guards every
 * lookup, save and rewrite. A rewrite passes from Src2Dsn to CodeTrans, which cuts the text into
 * dictionary units, looks up each unit's id in the map and fetches the target text by its id,
 * noting one offset pair per unit written. GetMappedSpan and GetMappedStr later use those pairs to
 * carry a hit in the rewritten text back to the source.
 */
#include "StrTran.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Globals.h"
#include "text/LineCut.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/StagedFiles.h"
#include "base/TableIO.h"

// Null arguments become empty strings, because constructing a std::string from a null pointer is
// undefined.
CStrTran::CStrTran(const char* sDataPath, const char* sSrcName, const char* sDsnName, const char* sDelimiter)
    : m_sSrcName(sSrcName ? sSrcName : ""),
      m_sDsnName(sDsnName ? sDsnName : ""),
      m_sDataPath(sDataPath ? sDataPath : ""),
      m_sDelimiter(sDelimiter ? sDelimiter : "") {}

CStrTran::~CStrTran() { Destroy(); }

void CStrTran::Destroy() {
  m_pSrcDict.reset();
  m_pSrcWordList.reset();
  m_pDsnDict.reset();
  m_pDsnWordList.reset();
  m_pSrc2DsnMap.reset();
}

// Load and Save index this list by position, so its order must match theirs. No separator is added
// after the path: "d/", "a" and "b" give "d/a.pdat" first and "d/a2b.map" last.
std::vector<std::string> CStrTran::FileNames() const {
  return {m_sDataPath + m_sSrcName + ".pdat", m_sDataPath + m_sSrcName + ".wordlist",
          m_sDataPath + m_sDsnName + ".pdat", m_sDataPath + m_sDsnName + ".wordlist",
          m_sDataPath + m_sSrcName + "2" + m_sDsnName + ".map"};
}

bool CStrTran::Load() {
  Destroy();
  const std::vector<std::string> names = FileNames();
  auto srcDict = std::make_unique<CPDAT>(0);
  auto srcList = std::make_unique<CWordList>(true);
  auto dsnDict = std::make_unique<CPDAT>(0);
  auto dsnList = std::make_unique<CWordList>(true);
  auto map = std::make_unique<CIDMaps>();
  // All five loads are tried, in order, before any result is looked at; only the first failure is
  // logged. The tables are still locals here, so a failure frees them and leaves the object empty.
  const bool ok[5] = {srcDict->Load(names[0].c_str()), srcList->Load(names[1].c_str()),
                      dsnDict->Load(names[2].c_str()), dsnList->Load(names[3].c_str()),
                      map->Load(names[4].c_str())};
  for (int i = 0; i < 5; ++i) {
    if (!ok[i]) {
      WriteError(names[static_cast<size_t>(i)] + " cannot load!\n");
      return false;
    }
  }
  m_pSrcDict = std::move(srcDict);
  m_pSrcWordList = std::move(srcList);
  m_pDsnDict = std::move(dsnDict);
  m_pDsnWordList = std::move(dsnList);
  m_pSrc2DsnMap = std::move(map);
  return true;
}

bool CStrTran::Save(CStagedFiles& files) const {
  const std::vector<std::string> names = FileNames();
  if (!IsLoaded()) {
    ReportError(names[0] + " cannot Save!\n");
    return false;
  }
  // Each table is written to the path that Stage hands out, not to its final name. The final files
  // are replaced only when the owner of the set commits it.
  const bool ok[5] = {m_pSrcDict->Save(files.Stage(names[0]).c_str()),
                      m_pSrcWordList->Save(files.Stage(names[1]).c_str()),
                      m_pDsnDict->Save(files.Stage(names[2]).c_str()),
                      m_pDsnWordList->Save(files.Stage(names[3]).c_str()),
                      m_pSrc2DsnMap->Save(files.Stage(names[4]).c_str())};
  for (int i = 0; i < 5; ++i) {
    if (!ok[i]) {
      WriteError(names[static_cast<size_t>(i)] + (i == 1 || i == 2 ? " cannot save!\n" : " cannot Save!\n"));
      return false;
    }
  }
  return true;
}

// Commits a set of its own; when staging fails it returns before Commit.
bool CStrTran::Save() const {
  CStagedFiles files;
  if (!Save(files)) return false;
  if (!files.Commit()) {
    WriteError(FileNames()[0] + " cannot Save!\n");
    return false;
  }
  return true;
}

// Works in two passes, because ids can be asked of a dictionary only after AddWordComplete: the
// first pass collects the words, the second finds their ids and fills the word lists and the map.
// The old tables are dropped at the start, so a failure leaves none.
bool CStrTran::Build(const std::vector<map_str>& vecPairs) {
  Destroy();
  try {
    auto srcDict = std::make_unique<CPDAT>(0);
    auto dsnDict = std::make_unique<CPDAT>(0);
    srcDict->AddWordInit();
    dsnDict->AddWordInit();
    for (const map_str& pair : vecPairs) {
      if (!pair.src.empty()) srcDict->AddWord(pair.src.c_str());
      if (!pair.dsn.empty()) dsnDict->AddWord(pair.dsn.c_str());
    }
    srcDict->AddWordComplete();
    dsnDict->AddWordComplete();
    auto srcList = std::make_unique<CWordList>(true, srcDict.get());
    auto dsnList = std::make_unique<CWordList>(true, dsnDict.get());
    auto map = std::make_unique<CIDMaps>();
    srcList->AddWordInit();
    dsnList->AddWordInit();
    map->MapInit();
    for (const map_str& pair : vecPairs) {
      // A pair without a source has nothing to match and is skipped. An empty target keeps the id
      // -1, which is stored in the map and which CodeTrans reads as an order to delete the unit.
      const int src = pair.src.empty() ? -1 : srcDict->Find(pair.src.c_str());
      if (src < 0) continue;
      const int dsn = pair.dsn.empty() ? -1 : dsnDict->Find(pair.dsn.c_str());
      srcList->AddWord(pair.src.c_str(), src);
      if (dsn >= 0) dsnList->AddWord(pair.dsn.c_str(), dsn);
      map->MapAdd(src, dsn);
    }
    if (!srcList->AddWordComplete() || !dsnList->AddWordComplete() || !map->MapComplete()) {
      ReportError("Out of memory building the map " + m_sDataPath + m_sSrcName);
      return false;
    }
    // Moving the unique_ptr does not move the dictionary itself, so the pointers given to the word
    // lists above keep their target.
    m_pSrcDict = std::move(srcDict);
    m_pDsnDict = std::move(dsnDict);
    m_pSrcWordList = std::move(srcList);
    m_pDsnWordList = std::move(dsnList);
    m_pSrc2DsnMap = std::move(map);
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building the map " + m_sDataPath + m_sSrcName);
    return false;
  }
  return true;
}

// The answer counts the pairs passed in, including those Build skipped for an empty source; an
// empty list therefore also answers 0.
int CStrTran::Import(const std::vector<map_str>& vecPairs) {
  if (!Build(vecPairs)) return 0;
  if (!Save()) return 0;
  return static_cast<int>(vecPairs.size());
}

int CStrTran::Import(const char* sFilename) {
  CTextLineReader reader;
  if (sFilename == nullptr || !reader.Open(sFilename)) {
    ReportError(std::string("Failed Open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::vector<map_str> pairs;
  std::string line;
  static const char kBlank[] = " \t\r\n";
  while (reader.Next(line)) {
    // Blank lines are skipped. For "ab  c d " begin is 0, end 2, rest 4 and last 6, so the source
    // is "ab" and the target "c d", its inner blank kept.
    const size_t begin = line.find_first_not_of(kBlank);
    if (begin == std::string::npos) continue;
    size_t end = line.find_first_of(kBlank, begin);
    if (end == std::string::npos) end = line.size();
    map_str pair;
    pair.src = line.substr(begin, end - begin);
    const size_t rest = line.find_first_not_of(kBlank, end);
    if (rest != std::string::npos) {
      const size_t last = line.find_last_not_of(kBlank);
      pair.dsn = line.substr(rest, last + 1 - rest);
    }
    pairs.push_back(std::move(pair));
  }
  return Import(pairs);
}

size_t CStrTran::Export(std::vector<map_str>& vecPairs) const {
  if (!IsLoaded()) return vecPairs.size();
  return m_pSrc2DsnMap->Export(vecPairs, m_pSrcWordList.get(), m_pDsnWordList.get());
}

int CStrTran::Src2DsnID(const char* sWord) const {
  if (!IsLoaded() || sWord == nullptr) return -1;
  // A word that is not found gives a negative id, which SrcID2DsnID turns into -1.
  return SrcID2DsnID(m_pSrcDict->Find(sWord));
}

int CStrTran::SrcID2DsnID(int nID) const {
  if (!IsLoaded() || nID < 0) return -1;
  return m_pSrc2DsnMap->GetMapID(nID);
}

const char* CStrTran::SrcID2Dsn(int nID) const {
  const int dsn = SrcID2DsnID(nID);
  if (dsn < 0) return "";
  return m_pDsnWordList->GetWord(dsn);
}

const char* CStrTran::Src2Dsn(const char* sLine, std::string& sResult) const {
  std::vector<_TermPositionPair> pairs;
  return Src2Dsn(sLine, sResult, pairs);
}

// Both outputs are cleared before the checks, so nothing from an earlier call survives a null
// answer.
const char* CStrTran::Src2Dsn(const char* sLine, std::string& sResult, std::vector<_TermPositionPair>& vecPairs) const {
  sResult.clear();
  vecPairs.clear();
  if (sLine == nullptr || sLine[0] == 0 || !IsLoaded()) return nullptr;
  return CodeTrans(sLine, sResult, m_pSrcDict.get(), m_pSrc2DsnMap.get(), m_pDsnWordList.get(), vecPairs);
}

bool CStrTran::Src2DsnFile(const char* sSrcFile, const char* sDsnFile) const {
  std::string text;
  if (sSrcFile == nullptr || sDsnFile == nullptr) return false;
  // An empty or unreadable source returns before the target is opened.
  if (ReadFile(sSrcFile, text) == 0 || text.empty()) return false;
  std::string result;
  const char* out = Src2Dsn(text.c_str(), result);
  CTableWriter writer;
  if (!writer.Open(sDsnFile)) return false;
  writer.Printf("%s\n", out != nullptr ? out : "");
  return writer.Commit();
}

namespace {

// The rewritten place comes first and the source place second, in the arguments as in the pair.
// Offsets are narrowed to int, so texts must stay within its range.
_TermPositionPair MakePair(size_t nDsnOffset, size_t nDsnLen, size_t nSrcOffset, size_t nSrcLen) {
  _TermPositionPair pair;
  pair.first.iStartPos = static_cast<int>(nDsnOffset);
  pair.first.nWordLen = static_cast<int>(nDsnLen);
  pair.second.iStartPos = static_cast<int>(nSrcOffset);
  pair.second.nWordLen = static_cast<int>(nSrcLen);
  return pair;
}

}  // namespace

const char* CStrTran::CodeTrans(const char* sLine, std::string& sResult, const CPDAT* pDict, const CIDMaps* pMap,
                                const CWordList* pTargets, std::vector<_TermPositionPair>& vecPairs) const {
  sResult.clear();
  vecPairs.clear();
  if (sLine == nullptr || pDict == nullptr || pMap == nullptr || pTargets == nullptr) return nullptr;
  // StrLine takes a writable text, so the work is done on a copy; offsets in the copy equal those
  // in sLine.
  std::string buffer(sLine);
  char* base = &buffer[0];
  bool changed = false;
  int* ids = nullptr;
  int idCapacity = 0;
  char* units = nullptr;
  int unitCapacity = 0;
  char* cur = base;
  while (cur != nullptr) {
    char* next = nullptr;
    char sep = 0;
    int status = 0;
    char* line = StrLine(cur, &next, &sep, &status, true);
    if (line == nullptr) break;
    if (status == 1) {
      // Marked runs are copied without a pair, so a hit that starts inside one cannot be mapped
      // back.
      sResult += "^^";
      sResult += line;
      sResult += "^^";
    } else {
      size_t srcOffset = static_cast<size_t>(line - base);
      // Lines never hold a line feed, so it separates the units without ambiguity.
      const int count = pDict->MMSegment(line, &ids, &idCapacity, &units, &unitCapacity, false, true, -1, '\n');
      const char* unit = units;
      for (int k = 0; k < count && unit != nullptr; ++k) {
        const char* end = std::strchr(unit, '\n');
        if (end == nullptr) break;
        const size_t len = static_cast<size_t>(end - unit);
        const int id = ids[k];
        int targetCount = 0;
        const idmaps_info* targets = id >= 0 ? pMap->GetMaps(id, &targetCount) : nullptr;
        if (id < 0) {
          vecPairs.push_back(MakePair(sResult.size(), len, srcOffset, len));
          sResult.append(unit, len);
        } else if (targetCount > 0 && targets[0].handle2 < 0) {
          // An empty target deletes the unit: no text and no pair, so that no zero-length unit
          // stands at the offset of the next one when hits are mapped back.
          changed = true;
        } else if (targetCount > 0) {
          const char* target = pTargets->GetWord(targets[0].handle2);
          const size_t targetLen = std::strlen(target);
          // The pair covers the target without its delimiter. With a one-byte delimiter, a
          // four-byte target at 0 ends at 4 and the next unit starts at 5.
          vecPairs.push_back(MakePair(sResult.size(), targetLen, srcOffset, len));
          sResult.append(target, targetLen);
          sResult += m_sDelimiter;
          changed = true;
        }
        // Deleted units move the source offset too, so later pairs stay aligned: after a deleted
        // two-byte unit at the start, the next one has rewritten offset 0 but source offset 2.
        srcOffset += len;
        unit = end + 1;
      }
      if (sep == '\r' || sep == '\n') sResult += sep;
    }
    if (next == nullptr) break;
    *next = sep;
    cur = next;
  }
  std::free(ids);
  std::free(units);
  // The flag decides, not the length: a text whose units were all deleted answers an empty string,
  // not null.
  if (!changed) {
    sResult.clear();
    return nullptr;
  }
  return sResult.c_str();
}

bool GetMappedSpan(const std::vector<_TermPositionPair>& vecPairs, const _stTermPosition& hit, size_t nSrcLen,
                   _stTermPosition& span) {
  // The units stand in ascending order of their rewritten offsets.
  auto it = std::lower_bound(vecPairs.begin(), vecPairs.end(), hit.iStartPos,
                             [](const _TermPositionPair& p, int pos) { return p.first.iStartPos < pos; });
  // A hit that begins in the middle of a unit, or in a delimiter, has no source place of its own
  // and is refused.
  if (it == vecPairs.end() || it->first.iStartPos != hit.iStartPos) return false;
  const long long srcStart = it->second.iStartPos;
  // Sums are taken in 64 bits so that an offset plus a length cannot overflow int.
  const long long hitEnd = static_cast<long long>(hit.iStartPos) + hit.nWordLen;
  while (it != vecPairs.end() && static_cast<long long>(it->first.iStartPos) + it->first.nWordLen < hitEnd) ++it;
  if (it == vecPairs.end() || static_cast<long long>(it->first.iStartPos) + it->first.nWordLen != hitEnd) return false;
  // The span runs to the last unit's source end, so deleted units in between are included. With
  // pairs 0+2 from 0+2 and 2+2 from 4+2, a hit of 4 bytes at 0 maps to source bytes 0 to 6.
  const long long srcEnd = static_cast<long long>(it->second.iStartPos) + it->second.nWordLen;
  if (srcStart < 0 || srcEnd < srcStart || srcEnd > static_cast<long long>(nSrcLen)) return false;
  span = hit;
  span.iStartPos = static_cast<int>(srcStart);
  span.nWordLen = static_cast<int>(srcEnd - srcStart);
  return true;
}

// The length of sSource bounds the span, so it must be the same text the pairs were made from; a
// shorter one may be refused, a different one gives unrelated bytes.
const char* GetMappedStr(const std::vector<_TermPositionPair>& vecPairs, const _stTermPosition& hit,
                         const char* sSource, std::string& sOut) {
  sOut.clear();
  if (sSource == nullptr) return nullptr;
  _stTermPosition span;
  if (!GetMappedSpan(vecPairs, hit, std::strlen(sSource), span)) return nullptr;
  sOut.assign(sSource + span.iStartPos, static_cast<size_t>(span.nWordLen));
  return sOut.c_str();
}
