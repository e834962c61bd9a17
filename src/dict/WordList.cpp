/*
 * Maps dictionary handles to texts. The texts lie NUL-terminated in one block, and an array
 * indexed by handle holds their offsets, with 0 for a handle without text. AddWord gathers pairs
 * of handle and offset, and AddWordComplete turns them into the array that GetWord reads; Load and
 * the import from WORD_INFO fill the array directly. Save and Load apply the word-list key to the
 * text block when m_bEncript is set, leaving counts and offsets plain.
 */
#include "dict/WordList.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/ImportText.h"
#include "base/Log.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "dict/RKTEncript.h"
#include "dict/ScrambleKey.h"

namespace {

// Lines of the text imports are cut to this many bytes.
const size_t kImportLineMax = 1023;

}  // namespace

CWordList::CWordList(bool bEncript, CPDAT* pDict) : m_pDict(pDict), m_bEncript(bEncript) { AddWordInit(); }

void CWordList::ResetBlock() {
  // Offset 0 always holds the empty text, so that handles without a text read as "".
  m_pWordListBuf.assign(1, '\0');
  m_nWordListDataSize = 1;
}

// Drops the gathered pairs and texts but leaves m_pData and m_nBound as they are until the next
// completion or load.
bool CWordList::AddWordInit() {
  m_vecPair.clear();
  ResetBlock();
  m_nSize = 0;
  m_bAddCompleted = false;
  return true;
}

bool CWordList::AppendText(const char* sWord, size_t nLen) {
  // One byte is needed for the NUL as well, so nLen + 1 may at most equal the room left below
  // INT_MAX.
  if (nLen >= static_cast<size_t>(INT_MAX - m_nWordListDataSize)) {
    ReportError("Word list text block is full");
    return false;
  }
  try {
    m_pWordListBuf.append(sWord, nLen);
    m_pWordListBuf.push_back('\0');
  } catch (const std::bad_alloc&) {
    // The text may have gone in before adding the NUL failed. The size counter moves only after
    // success, so it still tells where to cut.
    m_pWordListBuf.resize(static_cast<size_t>(m_nWordListDataSize));
    ReportError("Out of memory building a word list");
    return false;
  }
  m_nWordListDataSize += static_cast<int>(nLen) + 1;
  return true;
}

bool CWordList::AddWord(const char* sWord, int nHandle) {
  if (sWord == nullptr) return true;
  // INT_MAX is refused because the bound, handle + 1, would overflow. A word without a usable
  // handle is logged and counts as success, so a caller adding many words can go on.
  if (nHandle < 0 || nHandle == INT_MAX) {
    WriteLog(sWord);
    return true;
  }
  // In a fresh list "abc" goes to offset 1 and takes 4 bytes with its NUL, so the next word starts
  // at 5.
  const int offset = m_nWordListDataSize;
  try {
    m_vecPair.push_back({nHandle, offset});
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building a word list");
    return false;
  }
  if (!AppendText(sWord, std::strlen(sWord))) {
    // Without this the pair would point at a text that was never stored.
    m_vecPair.pop_back();
    return false;
  }
  ++m_nSize;
  if (nHandle >= m_nBound) m_nBound = nHandle + 1;
  // Words added after a completion are taken in by the next one.
  m_bAddCompleted = false;
  return true;
}

bool CWordList::AddWord(const char* sWord) {
  if (sWord == nullptr) return true;
  // strncmp stops at a NUL, so words shorter than the three bytes of the mark can be compared as
  // well.
  if (std::strncmp(sWord, "\xEF\xBB\xBF", 3) == 0) sWord += 3;
  const int handle = m_pDict ? m_pDict->Find(sWord) : -1;
  return AddWord(sWord, handle);
}

bool CWordList::AddWordComplete() {
  if (m_bAddCompleted) return true;
  try {
    // Handles that received no text keep offset 0. The extra entry means the array is never empty,
    // even with bound 0.
    m_pData.assign(static_cast<size_t>(m_nBound) + 1, 0);
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory completing a word list");
    return false;
  }
  // When a handle was added twice the later text wins: pairs (4, 1) and (4, 9) leave offset 9.
  for (const word_elem& pair : m_vecPair) m_pData[static_cast<size_t>(pair.handle)] = pair.nWordIndex;
  m_bAddCompleted = true;
  return true;
}

const char* CWordList::GetWord(int handle) const {
  // Both limits are needed, since AddWord may have raised m_nBound after the array was last built.
  if (handle < 0 || handle >= m_nBound || static_cast<size_t>(handle) >= m_pData.size()) return "";
  const size_t offset = static_cast<size_t>(m_pData[static_cast<size_t>(handle)]);
  // Offsets left from before an AddWordInit may lie beyond the current block.
  if (offset > m_pWordListBuf.size()) return "";
  return m_pWordListBuf.c_str() + offset;
}

bool CWordList::Save(const char* sFilename) {
  if (!AddWordComplete()) return false;
  std::string block;
  try {
    block = m_pWordListBuf;
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory saving word list " + std::string(sFilename ? sFilename : ""));
    return false;
  }
  // Only the file's copy of the block is scrambled; the list in memory stays readable.
  if (m_bEncript) CRKTEncript(GetWordListKey()).Encrypt(block);
  CTableWriter out;
  // Order in the file: word count, bound, one offset for each handle, a 0, block size, block. With
  // bound 3 and a 20-byte block that is 4 + 4 + 12 + 4 + 4 + 20 = 48 bytes.
  return out.Open(sFilename) && out.WriteInt32(static_cast<int32_t>(m_nSize)) && out.WriteInt32(m_nBound) &&
         out.WriteInt32s(m_pData.data(), static_cast<size_t>(m_nBound)) && out.WriteInt32(0) &&
         out.WriteInt32(m_nWordListDataSize) && out.WriteBytes(block.data(), block.size()) && out.Commit();
}

bool CWordList::Load(const char* sFilename) {
  CTableReader in;
  if (!in.OpenStream(sFilename)) return false;
  int32_t size = 0;
  int32_t bound = 0;
  if (!in.ReadInt32(size) || !in.ReadInt32(bound)) return in.Corrupt("header cut short");
  if (bound < 0) return in.Corrupt("negative bound");
  // Room is needed for bound + 1 entries and the block size: bound 3 needs 20 bytes. The sum is
  // done in 64 bits, so a large bound cannot wrap around, and it is checked before memory is
  // reserved.
  if (in.Remaining() < 4ull * (static_cast<uint64_t>(bound) + 1) + 4) return in.Corrupt("offset array cut short");
  TableVector<int32_t> data;
  std::string block;
  int32_t last = 0;
  int32_t dataSize = 0;
  try {
    // The offsets of the file, then one 0 (the file's own last entry is not taken).
    data.reserve(static_cast<size_t>(bound) + 1);
    if (!in.ReadRecords(data, static_cast<size_t>(bound)) || !in.ReadInt32(last) || !in.ReadInt32(dataSize)) {
      return false;
    }
    Int32FieldsFromFile(data);
    data.push_back(0);
    if (dataSize < 0 || static_cast<uint64_t>(dataSize) != in.Remaining()) {
      return in.Corrupt("text block size does not match the file");
    }
    block.resize(static_cast<size_t>(dataSize));
    if (!in.ReadBytes(&block[0], block.size()) || !in.Finish()) return false;
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory loading word list " + in.FileName());
    return false;
  }
  for (int32_t i = 0; i < bound; ++i) {
    // An offset equal to the data size reads the NUL behind the block (std::string keeps one): "".
    const int32_t offset = data[static_cast<size_t>(i)];
    if (offset < 0 || offset > dataSize) return in.Corrupt("text offset outside the text block");
  }
  if (m_bEncript) CRKTEncript(GetWordListKey()).Encrypt(block);
  // No member has changed up to here, so a rejected file leaves the earlier list usable.
  m_nSize = static_cast<unsigned int>(size);
  m_nBound = bound;
  m_pData.swap(data);
  m_pWordListBuf.swap(block);
  m_nWordListDataSize = dataSize;
  // Pairs gathered earlier hold offsets into the block just replaced.
  m_vecPair.clear();
  m_bAddCompleted = true;
  return true;
}

int CWordList::Import(const char* sFilename, CPDAT* pCoreDict) {
  if (sFilename == nullptr) return 0;
  FILE* in = std::fopen(sFilename, "rb");
  if (in == nullptr) {
    ReportError("Fail open file " + std::string(sFilename));
    return 0;
  }
  CTableWriter copy;
  // Opened before the list is reset, so a copy file that cannot be created leaves the present list
  // alone.
  if (!copy.Open((std::string(sFilename) + "_wordlist_export.txt").c_str())) {
    std::fclose(in);
    return 0;
  }
  // The dictionary stays set after the import, so later AddWord calls without a handle look words
  // up in it.
  if (pCoreDict != nullptr) m_pDict = pCoreDict;
  AddWordInit();
  std::string line;
  std::string word;
  while (ReadImportLine(in, line, kImportLineMax)) {
    SkipUtf8Bom(line);
    size_t pos = 0;
    bool bracketed = false;
    if (!NextImportWord(line, &pos, word, &bracketed) || word.empty()) continue;
    UnderscoreToBlank(word);
    copy.Printf("%s\n", ImportCopyForm(word).c_str());
    int handle = m_pDict ? m_pDict->Find(word.c_str()) : -1;
    // The dictionary import keys a bracketed entry with its opening bracket.
    if (handle < 0 && bracketed && m_pDict) handle = m_pDict->Find(("[" + word).c_str());
    // Words the dictionary does not know are in the copy file by now, but AddWord only logs them,
    // so they do not count in the result.
    AddWord(word.c_str(), handle);
  }
  std::fclose(in);
  std::fflush(stdout);
  copy.Commit();
  AddWordComplete();
  return static_cast<int>(m_nSize);
}

// The handle always comes from info.word, while bStoredInfo chooses which text is kept under it.
// Entries the dictionary lacks are skipped.
int CWordList::Import(const std::vector<WORD_INFO>& vecWordInfo, CPDAT* pCoreDict, bool bStoredInfo) {
  if (pCoreDict == nullptr) return 0;
  m_vecPair.clear();
  ResetBlock();
  m_nSize = 0;
  std::vector<word_elem> pairs;
  int maxHandle = -1;
  try {
    pairs.reserve(vecWordInfo.size());
    for (const WORD_INFO& info : vecWordInfo) {
      const int handle = pCoreDict->Find(info.word.c_str());
      if (handle < 0) continue;
      const std::string& text = bStoredInfo ? info.store_info : info.word;
      pairs.push_back({handle, m_nWordListDataSize});
      // strlen instead of size() ends the text at its first NUL, so each stored text has exactly
      // one terminator.
      if (!AppendText(text.c_str(), std::strlen(text.c_str()))) {
        pairs.pop_back();
        // When the block cannot take more, the entries gathered so far are still completed and
        // kept.
        break;
      }
      maxHandle = std::max(maxHandle, handle);
    }
    // The bound is the dictionary's, so every handle of the dictionary can be looked up.
    m_nBound = static_cast<int>(std::min<size_t>(pCoreDict->GetItemCount(), INT_MAX - 1));
    m_nBound = std::max(m_nBound, maxHandle + 1);
    m_pData.assign(static_cast<size_t>(m_nBound) + 1, 0);
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building a word list");
    // Leaves a consistent empty list: bound 0, one array entry and a block with only the empty
    // text.
    m_nBound = 0;
    m_pData.assign(1, 0);
    ResetBlock();
    return 0;
  }
  for (const word_elem& pair : pairs) m_pData[static_cast<size_t>(pair.handle)] = pair.nWordIndex;
  m_nSize = static_cast<unsigned int>(pairs.size());
  m_bAddCompleted = true;
  return static_cast<int>(m_nSize);
}

// Returns 0 on success and 1 on failure, unlike the import methods, whose result is a word count.
// An exclusion file that cannot be opened excludes nothing.
int CWordList::Export(const char* sResultFilename, CPDAT* pCoreDict, const char* sExpFilename) const {
  const size_t count = pCoreDict ? pCoreDict->GetItemCount() : 0;
  std::vector<bool> excluded;
  std::string text;
  try {
    excluded.assign(count, false);
    FILE* exp = sExpFilename ? std::fopen(sExpFilename, "rb") : nullptr;
    if (exp != nullptr) {
      std::string line;
      std::string word;
      while (ReadImportLine(exp, line, kImportLineMax)) {
        size_t pos = 0;
        if (!NextImportWord(line, &pos, word, nullptr)) continue;
        // Only entries longer than two bytes that start with a high-bit byte can exclude a word; a
        // single two-byte character or an ASCII word is passed over.
        if (word.size() <= 2 || static_cast<unsigned char>(word[0]) < 0x80) continue;
        const int handle = pCoreDict->Find(word.c_str());
        if (handle >= 0 && static_cast<size_t>(handle) < count) excluded[static_cast<size_t>(handle)] = true;
      }
      std::fclose(exp);
    }
    for (size_t handle = 0; handle < count && handle <= INT_MAX; ++handle) {
      if (excluded[handle]) continue;
      // A handle without text still writes an empty line; only excluded handles write none.
      text += GetWord(static_cast<int>(handle));
      text += '\n';
    }
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory exporting a word list");
    return 1;
  }
  CTableWriter out;
  if (!out.Open(sResultFilename) || !out.WriteBytes(text.data(), text.size()) || !out.Commit()) {
    ReportError(std::string("Error open file ") + (sResultFilename ? sResultFilename : ""));
    return 1;
  }
  return 0;
}

void CWordList::qksort(word_elem* vecArray, int nStart, int nEnd) {
  if (vecArray == nullptr || nStart < 0 || nEnd <= nStart) return;
  // nEnd is the last element itself, hence the + 1: 2 to 5 sorts four elements. Elements with
  // equal handles may end up in either order.
  std::sort(vecArray + nStart, vecArray + nEnd + 1,
            [](const word_elem& a, const word_elem& b) { return a.handle < b.handle; });
}
