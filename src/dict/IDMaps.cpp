/*
 * Keeps one-to-many maps between integer handles in two flat arrays: m_pData holds the targets
 * grouped by source, m_pIndex an inclusive range into it for each source. Pairs gather in
 * m_vecBiWord through MapInit and MapAdd; MapComplete sorts them, drops repeats and swaps the
 * finished arrays in, so lookups see new pairs only after that call. The text imports turn words
 * into handles with Lookup, filter pairs through AddChecked and run the same sequence themselves.
 * Load skips the pair list and fills the arrays from a checked file. Lookups, Save and the exports
 * go by the array lengths, not by m_nSize and m_nBound.
 */
#include "dict/IDMaps.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/Globals.h"
#include "base/ImportText.h"
#include "base/Log.h"
#include "base/StringSplit.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"

namespace {

// Lines of the text imports are cut to this many bytes.
const size_t kImportLineMax = 1023;

// A missing dictionary gives -1, the same result AddChecked treats as an unknown word. With
// bBracketed, the word "New York" is tried as it stands and then as "[New York".
int Lookup(CPDAT* pDict, const std::string& sWord, bool bBracketed) {
  if (pDict == nullptr) return -1;
  int handle = pDict->Find(sWord.c_str());
  // The dictionary import keys a bracketed entry with its opening bracket.
  if (handle < 0 && bBracketed) handle = pDict->Find(("[" + sWord).c_str());
  return handle;
}

// The first blank-separated token of a line ("" when there is none).
std::string FirstToken(const std::string& sLine) {
  static const char kSpace[] = " \t\r\n\v\f";
  const size_t begin = sLine.find_first_not_of(kSpace);
  if (begin == std::string::npos) return std::string();
  const size_t end = sLine.find_first_of(kSpace, begin);
  // For "  ab cd" begin is 2 and end is 4, giving "ab"; a token that runs to the end of the line
  // has no end position and takes the rest.
  return sLine.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Opens an import's input and starts the build; null when it cannot be opened.
FILE* OpenImport(const char* sFilename) {
  // A null name is reported like a file that cannot be opened. The caller owns the returned stream
  // and must close it.
  FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
  if (fp == nullptr) ReportError("Fail open file " + std::string(sFilename ? sFilename : ""));
  return fp;
}

}  // namespace

// ---- Build ----

bool CIDMaps::MapInit() {
  // The pair list and the counters are reset, but m_pData and m_pIndex stay, so lookups keep
  // answering from the previous map until MapComplete swaps in the new one.
  m_vecBiWord.clear();
  m_nSize = 0;
  m_nBound = 0;
  return true;
}

bool CIDMaps::MapAdd(int nHandle1, int nHandle2) {
  // Ignored pairs return true so that a caller can tell them from a failed allocation. A target of
  // -1 passes; a source of -1 cannot, because sources index an array.
  if (nHandle1 < 0 || nHandle2 < -1) return true;
  idmaps_elem pair;
  pair.handle1 = nHandle1;
  pair.handle2 = nHandle2;
  try {
    // The pair is stored before the counters move, so a failed allocation leaves them matching the
    // list.
    m_vecBiWord.push_back(pair);
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building a map");
    return false;
  }
  ++m_nSize;
  // The bound is the largest source plus one: sources 0 and 5 give 6, and sources 1 to 4 later get
  // empty ranges.
  if (nHandle1 >= m_nBound) m_nBound = nHandle1 + 1;
  return true;
}

// Example: the pairs (2,5), (0,7), (2,5), (2,3) sort to (0,7), (2,3), (2,5), (2,5). The targets
// become 7, 3, 5, -1 and the ranges 0..0 for source 0, none for source 1 and 1..2 for source 2.
bool CIDMaps::MapComplete() {
  TableVector<idmaps_info> data;
  TableVector<index_t> index;
  try {
    // There is one slot for each pair, repeats included; slots that dropped repeats leave over
    // stay at the end with the default -1.
    data.assign(m_vecBiWord.size(), idmaps_info());
    index.assign(static_cast<size_t>(m_nBound), index_t());
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building a map");
    return false;
  }
  // The loop below depends on this order: a source's pairs must be adjacent for one range to cover
  // them, and equal pairs adjacent for a comparison with the last stored target to find repeats.
  if (!m_vecBiWord.empty()) bublesort(m_vecBiWord.data(), 0, static_cast<int>(m_vecBiWord.size()) - 1);
  int j = -1;
  for (size_t i = 0; i < m_vecBiWord.size(); ++i) {
    const idmaps_elem& pair = m_vecBiWord[i];
    index_t& range = index[static_cast<size_t>(pair.handle1)];
    // A start of -1 marks the first pair of this source, so its target is stored without
    // comparison; the last stored target belongs to another source and may be equal by chance.
    if (range.start == -1) {
      range.start = range.end = ++j;
      data[static_cast<size_t>(j)].handle2 = pair.handle2;
    } else if (pair.handle2 != data[static_cast<size_t>(j)].handle2) {
      range.end = ++j;
      data[static_cast<size_t>(j)].handle2 = pair.handle2;
    }
  }
  // The arrays are built in locals and swapped in last, so running out of memory above leaves the
  // previous arrays in place.
  m_pData.swap(data);
  m_pIndex.swap(index);
  WriteLog("Build map success!");
  return true;
}

void CIDMaps::bublesort(idmaps_elem* v, int nStart, int nEnd) {
  if (g_bLog) WriteLog("bublesort nStart=" + std::to_string(nStart) + "\tnEnd=" + std::to_string(nEnd));
  // nEnd is inclusive while std::sort takes an end past the last element, hence the + 1. Ranges of
  // one element or none are left alone.
  if (v != nullptr && nStart >= 0 && nEnd > nStart) std::sort(v + nStart, v + nEnd + 1);
}

void CIDMaps::qksort(idmaps_elem* v, int nStart, int nEnd) {
  if (g_bLog) WriteLog("nStart=" + std::to_string(nStart) + "\tnEnd=" + std::to_string(nEnd));
  if (v != nullptr && nStart >= 0 && nEnd > nStart) std::sort(v + nStart, v + nEnd + 1);
}

// ---- Lookups ----

const idmaps_info* CIDMaps::GetMaps(int handle1, int* pCount) const {
  int count = 0;
  const idmaps_info* first = nullptr;
  // The check uses the length of m_pIndex because m_nBound already changes while a new build is
  // under way.
  if (handle1 >= 0 && static_cast<size_t>(handle1) < m_pIndex.size()) {
    const index_t& range = m_pIndex[static_cast<size_t>(handle1)];
    if (range.start >= 0 && range.end >= range.start) {
      first = &m_pData[static_cast<size_t>(range.start)];
      // Both ends are inclusive, so the range 1..2 counts 2 targets.
      count = range.end - range.start + 1;
    }
  }
  if (pCount) *pCount = count;
  return first;
}

// Targets are sorted, so the first is the smallest. A result of -1 can mean no targets or a stored
// target of -1; the count from GetMaps tells the two apart.
int CIDMaps::GetMapID(int handle1) const {
  const idmaps_info* first = GetMaps(handle1, nullptr);
  return first ? first->handle2 : -1;
}

// Example: a line "a b c" with handles 1, 2, 3 read by ImportSim gives 1 the list {2, 3}, and
// gives 2 and 3 the list {1}. Asking for 2 stores 1, moves to the list of 1, skips 2 itself and
// adds 3: the result is {1, 3}.
size_t CIDMaps::GetSimMaps(int handle1, std::vector<int>& vecHandles) const {
  vecHandles.clear();
  int count = 0;
  const idmaps_info* list = GetMaps(handle1, &count);
  if (count == 1) {
    vecHandles.push_back(list[0].handle2);
    // The target's own list; a target without one (-1 among them) ends the lookup.
    list = GetMaps(list[0].handle2, &count);
  }
  if (count > 1) {
    for (int i = 0; i < count; ++i) {
      if (list[i].handle2 != handle1) vecHandles.push_back(list[i].handle2);
    }
  }
  // This is the length of the last list, not of vecHandles: a source whose single target is -1
  // returns 0 although vecHandles holds -1.
  return static_cast<size_t>(count);
}

// ---- Files ----

bool CIDMaps::Save(const char* sFilename) const {
  CTableWriter out;
  // The chain stops at the first failed write, and Commit is reached only when all of them
  // succeeded.
  bool ok = out.Open(sFilename) && out.WriteInt32(static_cast<int32_t>(m_pData.size())) &&
            out.WriteInt32(static_cast<int32_t>(m_pIndex.size()));
  for (size_t i = 0; ok && i < m_pData.size(); ++i) ok = out.WriteInt32(m_pData[i].handle2);
  for (size_t i = 0; ok && i < m_pIndex.size(); ++i) {
    ok = out.WriteInt32(m_pIndex[i].start) && out.WriteInt32(m_pIndex[i].end);
  }
  return ok && out.Commit();
}

bool CIDMaps::Load(const char* sFilename) {
  CTableReader in;
  if (!in.OpenStream(sFilename)) return false;
  int32_t size = 0;
  int32_t bound = 0;
  if (!in.ReadInt32(size) || !in.ReadInt32(bound)) return in.Corrupt("header cut short");
  if (size < 0 || bound < 0) return in.Corrupt("negative size");
  // The counts are checked against the bytes left before they size any array, in 64 bits so that
  // large counts cannot wrap. For size 3 and bound 2, 12 + 16 = 28 bytes must remain.
  if (in.Remaining() != 4ull * static_cast<uint64_t>(size) + 8ull * static_cast<uint64_t>(bound)) {
    return in.Corrupt("file size does not match its counts");
  }
  TableVector<idmaps_info> data;
  TableVector<index_t> index;
  static_assert(sizeof(idmaps_info) == 4 && sizeof(index_t) == 8, "the arrays are read as int32 records");
  try {
    if (!in.ReadRecords(data, static_cast<size_t>(size)) || !in.ReadRecords(index, static_cast<size_t>(bound)) ||
        !in.Finish()) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory loading map " + in.FileName());
    return false;
  }
  // The conversion from file form has to come before the checks below, which compare the values as
  // numbers.
  Int32FieldsFromFile(data);
  Int32FieldsFromFile(index);
  for (const idmaps_info& target : data) {
    if (target.handle2 < -1) return in.Corrupt("negative target");
  }
  // GetMaps indexes m_pData with these ranges without checking them against its length, so a range
  // reaching past the targets has to be refused here.
  for (const index_t& range : index) {
    const bool none = range.start == -1 && range.end == -1;
    if (!none && (range.start < 0 || range.end < range.start || range.end >= size)) {
      return in.Corrupt("range outside the target list");
    }
  }
  m_pData.swap(data);
  m_pIndex.swap(index);
  m_nSize = size;
  m_nBound = bound;
  return true;
}

// ---- Text imports ----

int CIDMaps::AddChecked(int h1, int h2, bool bSameDict, const std::string& sLeft, const std::string& sRight,
                        bool bNameWords) {
  // An h2 of -1 is accepted, so an unknown right word still maps its source to -1, while an
  // unknown left word is refused. Within one dictionary a word may not map to itself.
  if (h1 >= 0 && h2 >= -1 && !(bSameDict && h1 == h2)) {
    MapAdd(h1, h2);
    return 1;
  }
  std::string text;
  // Only words without a handle are named, so a pair refused because both handles are equal logs
  // the bare message.
  if (bNameWords && h1 < 0) text += sLeft;
  if (bNameWords && h2 < 0) text += " " + sRight;
  WriteError(text + " invalid argument!");
  return 0;
}

int CIDMaps::Import(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight) {
  if (sFilename == nullptr) return 0;
  CTableWriter copy;
  if (!copy.Open((std::string(sFilename) + "_map_export.txt").c_str())) return 0;
  std::string words[2];
  bool opened = false;
  const int added = ImportLines(sFilename, &opened, [&](const std::string& text) {
    std::string line = text;
    SkipUtf8Bom(line);
    size_t pos = 0;
    bool bracketed[2] = {false, false};
    if (!NextImportWord(line, &pos, words[0], &bracketed[0])) return 0;
    // The words array is shared by all lines, so a missing second word is cleared explicitly.
    if (!NextImportWord(line, &pos, words[1], &bracketed[1])) words[1].clear();
    for (std::string& word : words) UnderscoreToBlank(word);
    // The copy is written before the lookups, so it also holds pairs that are then refused.
    copy.Printf("%s\t%s\n", ImportCopyForm(words[0]).c_str(), ImportCopyForm(words[1]).c_str());
    const int h1 = Lookup(pDictLeft, words[0], bracketed[0]);
    const int h2 = Lookup(pDictRight, words[1], bracketed[1]);
    return AddChecked(h1, h2, pDictLeft == pDictRight, words[0], words[1], true);
  });
  // Without its input there is no copy either (the temporary is dropped).
  if (opened) copy.Commit();
  return added;
}

int CIDMaps::Import(const char* sFilename1, const char* sFilename2, CPDAT* pDictLeft, CPDAT* pDictRight) {
  FILE* left = OpenImport(sFilename1);
  if (left == nullptr) return 0;
  FILE* right = OpenImport(sFilename2);
  if (right == nullptr) {
    std::fclose(left);
    return 0;
  }
  // The build starts once both files are open; a file that fails to open leaves the current map as
  // it was.
  MapInit();
  int added = 0;
  std::string lines[2];
  // Reading stops at the end of the shorter file. Blank lines are not skipped, since that would
  // shift the pairing of all later lines.
  while (ReadImportLine(left, lines[0], kImportLineMax) && ReadImportLine(right, lines[1], kImportLineMax)) {
    for (std::string& line : lines) SkipUtf8Bom(line);
    const std::string w1 = FirstToken(lines[0]);
    const std::string w2 = FirstToken(lines[1]);
    const int h1 = Lookup(pDictLeft, w1, false);
    const int h2 = Lookup(pDictRight, w2, false);
    added += AddChecked(h1, h2, pDictLeft == pDictRight, w1, w2, true);
  }
  std::fclose(left);
  std::fclose(right);
  MapComplete();
  return added;
}

int CIDMaps::ImportLines(const char* sFilename, bool* pOpened,
                         const std::function<int(const std::string&)>& addLine) {
  FILE* in = OpenImport(sFilename);
  if (pOpened) *pOpened = in != nullptr;
  if (in == nullptr) return 0;
  // Reached only with an open input, so a failed open does not disturb the current map. Callers'
  // addLine functions only add pairs; the init and complete steps belong here.
  MapInit();
  int added = 0;
  std::string line;
  while (ReadImportLine(in, line, kImportLineMax)) added += addLine(line);
  std::fclose(in);
  std::fflush(stdout);
  MapComplete();
  return added;
}

int CIDMaps::ImportOne2Mul(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight) {
  std::vector<std::string> fields;
  return ImportLines(sFilename, nullptr, [&](const std::string& line) {
    if (GetStrVector(line.c_str(), ", \t\r\n", fields) == 0) return 0;
    const int h1 = Lookup(pDictLeft, fields[0], false);
    int added = 0;
    // The line "a b,c" adds a to b and a to c; a line with a single field adds nothing.
    for (size_t i = 1; i < fields.size(); ++i) {
      const int h2 = Lookup(pDictRight, fields[i], false);
      added += AddChecked(h1, h2, pDictLeft == pDictRight, fields[0], fields[i], true);
    }
    return added;
  });
}

int CIDMaps::ImportSim(const char* sFilename, CPDAT* pDict) {
  std::vector<std::string> fields;
  return ImportLines(sFilename, nullptr, [&](const std::string& line) {
    if (GetStrVector(line.c_str(), ", \t\r\n", fields) == 0) return 0;
    const int h1 = Lookup(pDict, fields[0], false);
    int added = 0;
    for (size_t i = 1; i < fields.size(); ++i) {
      const int h2 = Lookup(pDict, fields[i], false);
      if (!AddChecked(h1, h2, true, fields[0], fields[i], true)) continue;
      ++added;
      // Both ways, except towards a target the dictionary does not know.
      if (h2 != -1) {
        MapAdd(h2, h1);
        ++added;
      }
    }
    return added;
  });
}

int CIDMaps::Import(const char* sFilename, CPDAT* pDict) {
  std::vector<std::string> fields;
  return ImportLines(sFilename, nullptr, [&](const std::string& line) {
    if (GetStrVector(line.c_str(), "\t", fields) < 2) return 0;
    const int h1 = Lookup(pDict, fields.back(), false);
    // A line whose source word is unknown is dropped without a log entry, before AddChecked sees
    // it.
    if (h1 < 0) return 0;
    int added = 0;
    // The last field is the source, so the loop stops before it: fields x, y, z give z to x and z
    // to y.
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
      added += AddChecked(h1, Lookup(pDict, fields[i], false), true, fields.back(), fields[i], false);
    }
    return added;
  });
}

// ---- Exports ----

size_t CIDMaps::Export(std::vector<map_str>& vecResult, const CWordList* pWordListLeft,
                       const CWordList* pWordListRight) const {
  // Without both lists nothing is appended, and the result is the length vecResult already had.
  if (pWordListLeft == nullptr || pWordListRight == nullptr) return vecResult.size();
  try {
    for (size_t source = 0; source < m_pIndex.size(); ++source) {
      int count = 0;
      const idmaps_info* targets = GetMaps(static_cast<int>(source), &count);
      for (int i = 0; i < count; ++i) {
        map_str pair;
        pair.src = pWordListLeft->GetWord(static_cast<int>(source));
        pair.dsn = pWordListRight->GetWord(targets[i].handle2);
        vecResult.push_back(std::move(pair));
      }
    }
  } catch (const std::bad_alloc&) {
    // Pairs appended before memory ran out stay in vecResult and are counted in the result.
    ReportError("Out of memory exporting a map");
  }
  return vecResult.size();
}

bool CIDMaps::Export(const char* sFilename, const CWordList* pWordListLeft, const CWordList* pWordListRight,
                     bool bDebug) const {
  CTableWriter out;
  if (!out.Open(sFilename)) return false;
  FILE* fp = out.Stream();
  // A null list prints an empty word beside the handle, so the dump works without word lists.
  auto word = [](const CWordList* list, int handle) { return list ? list->GetWord(handle) : ""; };
  std::fprintf(fp, "Data Size=%d,Index Size=%d\n", static_cast<int>(m_pData.size()),
               static_cast<int>(m_pIndex.size()));
  for (size_t source = 0; source < m_pIndex.size(); ++source) {
    const int handle = static_cast<int>(source);
    int count = 0;
    const idmaps_info* targets = GetMaps(handle, &count);
    if (count == 0 || (bDebug && count == 1)) continue;
    const index_t& range = m_pIndex[source];
    std::fprintf(fp, "Handle=%d(%s),Start=%d\tEnd=%d count=%d\n data=", handle, word(pWordListLeft, handle),
                 range.start, range.end, count);
    for (int i = 0; i < count; ++i) {
      std::fprintf(fp, "%d(%s) ", targets[i].handle2, word(pWordListRight, targets[i].handle2));
    }
    std::fprintf(fp, "\n");
  }
  return out.Commit();
}
