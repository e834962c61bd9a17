// Building, compiling, looking up and storing the double-array dictionary. The scans live in
// PDATScan.cpp.
#include "dict/PDAT.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"

namespace {

constexpr int kCodeCount = 65536;
constexpr size_t kCharsetBytes = 4u * kCodeCount;
// charset, lower bound, item count, (cells), mode
constexpr uint64_t kFixedBytes = kCharsetBytes + 4 + 4 + 4;
// Below this many children a node's child is found by walking its sibling chain.
constexpr int kIndexedFanOut = 8;
// Longest line of a word list that is looked at (the rest of a longer line is ignored).
constexpr size_t kImportLineMax = 3071;

bool IsBlankCode(int code) { return code == 32 || code == 9 || code == 13 || code == 10; }

bool IsDelimiter2(int code) {
  switch (code) {
    case 0xA3DC: case 0xA3FC: case 0xA3AC: case 0xA3AE: case 0xA1A3:
    case 0xA1A2: case 0xA3AD: case 0xA1AA: case 0xAAA4:
      return true;
    default:
      return false;
  }
}

bool IsDelimiter1(unsigned int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '/' || c == '_';
}

void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  out.append(b, 4);
}

int32_t GetInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

// Writes through a temporary file renamed over the target, so that a failed save leaves the old
// file whole. Sets the last-error text on failure.
bool CPDAT::WriteFileReplacing(const char* sTarget, const std::string& bytes) {
  CTableWriter writer;
  errno = 0;
  if (writer.Open(sTarget, false) && writer.WriteBytes(bytes.data(), bytes.size()) && writer.Commit()) {
    return true;
  }
  const int nError = errno;
  std::string sText = std::string("Fail write file ") + (sTarget != nullptr ? sTarget : "");
  if (nError != 0) sText += std::string(": ") + std::strerror(nError);
  SetLastErrorMessage(sText);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Construction

CPDAT::CPDAT(int nMode)
    : m_charset(kCodeCount, -1), m_nMode(nMode) {
  if (m_nMode < 0 || m_nMode > 2) m_nMode = 0;
  AddWordInit();
}

CPDAT::~CPDAT() {
  std::free(m_sResult);
}

bool CPDAT::AddWordInit() {
  m_nodes.clear();
  m_childIndex.clear();
  m_nodes.emplace_back();  // the root
  m_bHasTree = true;
  m_freq.clear();
  m_nItemCount = 0;
  m_bWordAddCompleted = false;
  return true;
}

void CPDAT::FreeBuildTree() {
  std::vector<trie_elem>().swap(m_nodes);
  std::unordered_map<uint64_t, int>().swap(m_childIndex);
  std::vector<int>().swap(m_nextFree);
  std::vector<uint64_t>().swap(m_usedBits);
  m_bHasTree = false;
}

int CPDAT::FindChild(int nParent, unsigned int nCode) const {
  const trie_elem& parent = m_nodes[nParent];
  if (parent.child_count >= kIndexedFanOut) {
    auto it = m_childIndex.find((static_cast<uint64_t>(nParent) << 16) | nCode);
    return it == m_childIndex.end() ? -1 : it->second;
  }
  for (int c = parent.first_child; c >= 0; c = m_nodes[c].next_sibling) {
    if (m_nodes[c].node == nCode) return c;
  }
  return -1;
}

int CPDAT::AppendChild(int nParent, unsigned int nCode) {
  const int child = static_cast<int>(m_nodes.size());
  m_nodes.emplace_back();
  m_nodes[child].node = nCode;
  trie_elem& parent = m_nodes[nParent];
  if (parent.last_child >= 0) {
    m_nodes[parent.last_child].next_sibling = child;
  } else {
    parent.first_child = child;
  }
  parent.last_child = child;
  ++parent.child_count;
  const uint64_t parentKey = static_cast<uint64_t>(nParent) << 16;
  if (parent.child_count == kIndexedFanOut) {
    for (int c = parent.first_child; c >= 0; c = m_nodes[c].next_sibling) {
      m_childIndex.emplace(parentKey | m_nodes[c].node, c);
    }
  } else if (parent.child_count > kIndexedFanOut) {
    m_childIndex.emplace(parentKey | nCode, child);
  }
  return child;
}

// Inserts (or, with bSearch, only looks up) a word in the build tree.
int CPDAT::BuildTRIE(const char* sWordO, int nHandle, bool bStat, bool bSearch) {
  if (sWordO == nullptr || !m_bHasTree) return -1;
  const unsigned char* word = reinterpret_cast<const unsigned char*>(sWordO);
  size_t len = std::strlen(sWordO);
  if (len >= 3 && word[0] == 0xEF && word[1] == 0xBB && word[2] == 0xBF) {
    word += 3;
    len -= 3;
  }
  // Read the characters first: code 9 (a tab, or a delimiter run in mode 2) is not part of a
  // stored word, and the last stored character is the one that carries the handle.
  struct Char {
    int code;
    size_t end;
  };
  std::vector<Char> chars;
  chars.reserve(len);
  for (size_t i = 0; i < len;) {
    int clen = 1;
    const int code = CodeAt(word + i, len - i, &clen);
    i += static_cast<size_t>(clen);
    chars.push_back({code, i});
  }
  if (m_nMode == 2) {
    // Trailing delimiters are dropped. Delimiters are read as whole characters (a run of them is
    // one code 9), so a GBK trail byte never passes for a one-byte delimiter.
    while (!chars.empty() && len > 1 && chars.back().code == 9) {
      chars.pop_back();
      len = chars.empty() ? 0 : chars.back().end;
    }
  }
  const std::string sWord(reinterpret_cast<const char*>(word), len);
  size_t lastStored = chars.size();
  for (size_t k = chars.size(); k-- > 0;) {
    if (chars[k].code != 9) {
      lastStored = k;
      break;
    }
  }
  if (lastStored == chars.size()) return -1;  // nothing to store

  int node = 0;
  int result = -1;
  for (size_t k = 0; k <= lastStored; ++k) {
    const int code = chars[k].code;
    if (code == 9) continue;
    if (m_freq.empty()) m_freq.assign(kCodeCount, 0);
    ++m_freq[code];
    m_LowerChar = std::min(m_LowerChar, code);
    m_UpperChar = std::max(m_UpperChar, code);
    const bool isLast = k == lastStored;
    const int child = FindChild(node, static_cast<unsigned int>(code));
    if (child < 0) {
      if (bSearch) return -1;
      const int added = AppendChild(node, static_cast<unsigned int>(code));
      if (isLast) {
        m_nodes[added].handle = nHandle;
        ++m_nItemCount;
        if (bStat) m_vecTermFreq.emplace_back(sWord);
        result = nHandle;
      }
      node = added;
      continue;
    }
    const int childHandle = m_nodes[child].handle;
    if (isLast) {
      if (childHandle < 0) {
        if (bSearch) return -1;
        m_nodes[child].handle = nHandle;
        ++m_nItemCount;
        if (bStat) m_vecTermFreq.emplace_back(sWord);
        result = nHandle;
      } else {
        if (bSearch) return childHandle;
        result = childHandle;
        if (bStat && static_cast<size_t>(childHandle) < m_vecTermFreq.size() &&
            m_vecTermFreq[childHandle].freq >= 0) {
          ++m_vecTermFreq[childHandle].freq;
        }
      }
    } else if (bStat && childHandle >= 0 && static_cast<size_t>(childHandle) < m_vecTermFreq.size() &&
               m_vecTermFreq[childHandle].freq < 0) {
      return -1;  // a filter word blocks every longer word
    }
    node = child;
  }
  return result;
}

int CPDAT::AddWord(const char* sWord, bool bStat) {
  return AddWord(sWord, static_cast<int>(m_nItemCount), bStat);
}

int CPDAT::AddWord(const char* sWord, int nHandle, bool bStat) {
  if (nHandle < 0) return -1;  // -1 means "no word" in the table; other negatives are no handles
  return BuildTRIE(sWord, nHandle, bStat, false);
}

int CPDAT::AddFilterWord(const char* sWord) {
  const int handle = AddWord(sWord, true);
  if (handle >= 0 && static_cast<size_t>(handle) < m_vecTermFreq.size()) m_vecTermFreq[handle].freq = -1;
  return handle;
}

int CPDAT::FindWord(const char* sWord) { return BuildTRIE(sWord, -1, false, true); }

// ---------------------------------------------------------------------------------------------
// Compiling

void CPDAT::GetCharMap() {
  std::fill(m_charset.begin(), m_charset.end(), -1);
  m_charsetfreq.assign(kCodeCount, 0);  // kept only by dictionaries that were compiled here
  // Ids by descending count, the smaller code first among equals.
  std::vector<int> codes;
  for (int code = 0; code < kCodeCount && !m_freq.empty(); ++code) {
    if (m_freq[code] > 0) codes.push_back(code);
  }
  std::stable_sort(codes.begin(), codes.end(), [this](int a, int b) { return m_freq[a] > m_freq[b]; });
  int id = 0;
  for (int code : codes) {
    m_charset[code] = id++;
    m_charsetfreq[code] = m_freq[code];
    m_freq[code] = -1;
  }
  m_charsetSize = id;
}

void CPDAT::EnsureCells(int nIndex) {
  if (nIndex < m_nLength) return;
  // Growing geometrically keeps compiling linear; the cells placed do not depend on it.
  const int64_t wanted = std::max<int64_t>(static_cast<int64_t>(nIndex) + 100, static_cast<int64_t>(m_nLength) * 3 / 2);
  const int newLength = static_cast<int>(std::min<int64_t>(wanted, INT_MAX));
  m_cells.resize(static_cast<size_t>(newLength), unit{-1, -1});
  m_handles.resize(static_cast<size_t>(newLength), -1);
  const int oldLength = m_nLength;
  m_nLength = newLength;
  m_nextFree.resize(static_cast<size_t>(newLength));
  for (int i = oldLength; i < newLength; ++i) m_nextFree[i] = i;
  m_usedBits.resize(static_cast<size_t>(newLength) / 64 + 2, 0);
}

// Smallest unused cell at or after nIndex (cells past the table are unused).
int CPDAT::NextFreeCell(int nIndex) {
  int root = nIndex;
  while (root < m_nLength && m_nextFree[root] != root) root = m_nextFree[root];
  while (nIndex < m_nLength && m_nextFree[nIndex] != nIndex) {
    const int next = m_nextFree[nIndex];
    m_nextFree[nIndex] = root;
    nIndex = next;
  }
  return root;
}

void CPDAT::OccupyCell(int nIndex) {
  EnsureCells(nIndex);
  m_nextFree[nIndex] = nIndex + 1;
  m_usedBits[static_cast<size_t>(nIndex) >> 6] |= uint64_t{1} << (nIndex & 63);
  m_nLowerBound = std::max(m_nLowerBound, nIndex);
}

// Smallest base from 1 whose cells base + id are all unused, other than nSkip. Candidates are
// tested 64 at a time against the used-cell bits; runs of used cells are jumped over.
int CPDAT::FirstFitBase(std::vector<int> ids, int nMinId, int nSkip) {
  // Frequent characters (small ids) sit in the densest cells: testing them first rejects most
  // candidate windows after one look.
  std::sort(ids.begin(), ids.end());
  auto window = [this](int64_t at) {  // used bits of cells at .. at + 63
    const size_t word = static_cast<size_t>(at >> 6);
    const int shift = static_cast<int>(at & 63);
    const uint64_t lo = word < m_usedBits.size() ? m_usedBits[word] >> shift : 0;
    const uint64_t hi = (shift != 0 && word + 1 < m_usedBits.size()) ? m_usedBits[word + 1] << (64 - shift) : 0;
    return lo | hi;
  };
  int64_t from = NextFreeCell(nMinId + 1) - nMinId;
  for (;;) {
    uint64_t used = 0;
    for (int id : ids) {
      used |= window(from + id);
      if (used == ~uint64_t{0}) break;
    }
    if (nSkip >= from && nSkip < from + 64) used |= uint64_t{1} << (nSkip - from);
    if (used != ~uint64_t{0}) return static_cast<int>(from + __builtin_ctzll(~used));
    from = NextFreeCell(static_cast<int>(std::min<int64_t>(from + 64 + nMinId, INT_MAX - 1))) - nMinId;
  }
}

// Places the children of a placed node: first-fit base from 1, all child cells unused, the
// node's own index skipped when it ends a word (so that -base equals its own index only for a
// word end without children).
void CPDAT::SetState(int nNode) {
  trie_elem& node = m_nodes[nNode];
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(node.child_count));
  int minId = INT_MAX;
  int maxId = 0;
  for (int c = node.first_child; c >= 0; c = m_nodes[c].next_sibling) {
    const int id = m_charset[m_nodes[c].node];
    ids.push_back(id);
    minId = std::min(minId, id);
    maxId = std::max(maxId, id);
  }
  const bool endsWord = node.handle >= 0;
  const int own = node.position;
  const int base = FirstFitBase(ids, minId, endsWord ? own : -1);
  EnsureCells(base + maxId);
  m_nLowerBound = std::max(m_nLowerBound, base + maxId);
  if (endsWord) {
    m_cells[own].base = -base;
    m_handles[own] = node.handle;
  } else {
    m_cells[own].base = base;
  }
  size_t k = 0;
  for (int c = node.first_child; c >= 0; c = m_nodes[c].next_sibling, ++k) {
    trie_elem& child = m_nodes[c];
    const int index = base + ids[k];
    OccupyCell(index);
    child.position = index;
    child.check = own;
    m_cells[index].check = own;
    if (child.child_count == 0) {
      m_cells[index].base = -index;
      m_handles[index] = child.handle;
    }
  }
}

bool CPDAT::AddWordComplete() {
  if (m_bWordAddCompleted) return true;
  if (!m_bHasTree) AddWordInit();
  m_cells.clear();
  m_handles.clear();
  m_nLength = 0;
  m_nLowerBound = 0;
  m_nextFree.clear();
  m_usedBits.clear();
  // An empty dictionary still has one (unused) cell, so that every reader finds cell 0.
  EnsureCells(std::max(1, static_cast<int>(std::min<uint64_t>(m_nItemCount * 3ull / 2, INT_MAX / 2))) - 1);
  GetCharMap();

  // First level: cell = id of the character, check -2.
  const trie_elem& root = m_nodes[0];
  for (int c = root.first_child; c >= 0; c = m_nodes[c].next_sibling) {
    trie_elem& child = m_nodes[c];
    const int index = m_charset[child.node];
    OccupyCell(index);
    child.position = index;
    child.check = -2;
    m_cells[index].check = -2;
    if (child.child_count == 0) {
      m_cells[index].base = -index;
      m_handles[index] = child.handle;
    }
  }

  // Work list: placed nodes whose children wait. The node with the most children goes first,
  // the earliest in list order among equals. A placed node is replaced in the list by its first
  // child (which takes over its order key) and its other children go to the end.
  struct Entry {
    int children;
    int64_t order;
    int node;
  };
  auto later = [](const Entry& a, const Entry& b) {
    return a.children != b.children ? a.children < b.children : a.order > b.order;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> work(later);
  int64_t nextOrder = 0;
  for (int c = root.first_child; c >= 0; c = m_nodes[c].next_sibling) {
    if (m_nodes[c].child_count > 0) work.push({m_nodes[c].child_count, nextOrder, c});
    ++nextOrder;
  }
  while (!work.empty()) {
    const Entry top = work.top();
    work.pop();
    SetState(top.node);
    bool first = true;
    for (int c = m_nodes[top.node].first_child; c >= 0; c = m_nodes[c].next_sibling) {
      const int64_t order = first ? top.order : nextOrder++;
      first = false;
      if (m_nodes[c].child_count > 0) work.push({m_nodes[c].child_count, order, c});
    }
  }
  FreeBuildTree();
  m_bWordAddCompleted = true;
  return true;
}

bool CPDAT::SetEmpty() {
  m_cells.assign(1, unit{-1, -1});
  m_handles.assign(1, -1);
  m_nLength = 1;
  m_nLowerBound = 0;
  m_nItemCount = 0;
  std::fill(m_charset.begin(), m_charset.end(), -1);
  m_charsetSize = 0;
  return true;
}

bool CPDAT::IsEmpty() const {
  // Cell 0 alone can still hold a one-character word; empty means no word at all.
  return m_nLowerBound == 0 && (m_cells.empty() || m_cells[0].check == -1);
}

// ---------------------------------------------------------------------------------------------
// Characters and lookups

int CPDAT::FoldMode2(const unsigned char* p, size_t rem, int nCode, int* pLen) const {
  if (*pLen == 2) {
    switch (nCode) {
      case 0xA3A8: case 0xA1BE: return '(';
      case 0xA3A9: case 0xA1BF: return ')';
      case 0xA1B0: case 0xA1B1: case 0xA1AE: case 0xA3A7: return '"';
      default: break;
    }
    if (nCode >= 0xA3B0 && nCode <= 0xA3B9) return '0' + (nCode - 0xA3B0);
    if (nCode >= 0xA3C1 && nCode <= 0xA3DA) return 'a' + (nCode - 0xA3C1);
    if (nCode >= 0xA3E1 && nCode <= 0xA3FA) return 'a' + (nCode - 0xA3E1);
    if (!IsDelimiter2(nCode)) return nCode;
  } else {
    if (nCode >= 'A' && nCode <= 'Z') return nCode + 32;
    if (!IsDelimiter1(static_cast<unsigned int>(nCode))) return nCode;
  }
  // A delimiter run: one code 9 covering every consecutive delimiter.
  size_t len = 0;
  while (len < rem && p[len] != 0) {
    if (p[len] >= 0x80 && len + 1 < rem && p[len + 1] != 0) {
      if (!IsDelimiter2((p[len] << 8) | p[len + 1])) break;
      len += 2;
    } else {
      if (!IsDelimiter1(p[len])) break;
      len += 1;
    }
  }
  *pLen = static_cast<int>(len);
  return 9;
}

int CPDAT::GetCharCode(const char* sLine, int i, int nLineLen, int* nCharLen) const {
  int clen = 0;
  int code = -1;
  if (sLine != nullptr && i >= 0 && i < nLineLen) {
    code = CodeAt(reinterpret_cast<const unsigned char*>(sLine) + i, static_cast<size_t>(nLineLen - i), &clen);
  }
  if (nCharLen != nullptr) *nCharLen = clen;
  return code;
}

int CPDAT::Find(const char* sWord) const {
  if (sWord == nullptr) return -1;
  return Find(sWord, static_cast<unsigned int>(std::strlen(sWord)));
}

int CPDAT::Find(const char* pWord, unsigned int nLen) const {
  if (pWord == nullptr || m_cells.empty()) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pWord);
  size_t n = nLen;
  if (n > 2 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    p += 3;
    n -= 3;
  }
  if (n > 1 && p[0] == '"' && p[n - 1] == '"') {
    ++p;
    n -= 2;
  }
  if (n == 0) return -1;
  const int32_t* charset = m_charset.data();
  const unit* data = m_cells.data();
  const unsigned bound = static_cast<unsigned>(m_nLowerBound);
  int nextBase = 0;
  int check = -2;
  bool afterBlank = false;
  size_t i = 0;
  const bool gbk = m_nMode == 0;
  while (i < n) {
    int code = p[i];
    if (gbk) {
      // Mode 0 inline: the hot path of the core dictionary. (A NUL trail byte gives a code that
      // no word holds, as reading it as two characters would.)
      if (code >= 0x80) {
        if (i + 1 < n) {
          code = (code << 8) | p[i + 1];
          ++i;
        }
      } else if (static_cast<unsigned>(code - 'A') < 26u) {
        code += 32;
      }
      ++i;
    } else {
      int clen;
      code = CodeAt(p + i, n - i, &clen);
      i += static_cast<size_t>(clen);
    }
    if (code <= 32 && IsBlankCode(code)) {
      if (afterBlank) continue;
      afterBlank = true;
      code = 32;
    } else {
      afterBlank = false;
    }
    const int id = charset[code];
    const int cell = nextBase + id;
    if (id < 0 || static_cast<unsigned>(cell) > bound || data[cell].check != check) return -1;
    check = cell;
    const int base = data[cell].base;
    nextBase = base < 0 ? -base : base;
  }
  return data[check].base <= 0 ? m_handles[check] : -1;
}

int CPDAT::Find(int nCharCode) const {
  if (nCharCode < 0 || nCharCode >= kCodeCount || m_cells.empty()) return -1;
  const int id = m_charset[nCharCode];
  if (id < 0 || id > m_nLowerBound) return -1;
  const unit& cell = m_cells[id];
  if (cell.check != -2 || cell.base > 0) return -1;
  return m_handles[id];
}

// ---------------------------------------------------------------------------------------------
// Storage

bool CPDAT::Save(const char* sFilename) const {
  if (m_cells.empty()) {
    SetLastErrorMessage(std::string("Dictionary not compiled, nothing saved to ") + (sFilename ? sFilename : ""));
    return false;
  }
  std::string image;
  try {
    image.reserve(static_cast<size_t>(kFixedBytes) + 12u * (static_cast<size_t>(m_nLowerBound) + 1));
    for (int code = 0; code < kCodeCount; ++code) PutInt32(image, m_charset[code]);
    PutInt32(image, m_nLowerBound);
    PutInt32(image, static_cast<int32_t>(m_nItemCount));
    for (int i = 0; i <= m_nLowerBound; ++i) {
      PutInt32(image, m_cells[i].base);
      PutInt32(image, m_cells[i].check);
      PutInt32(image, m_handles[i]);
    }
    PutInt32(image, m_nMode);
  } catch (const std::bad_alloc&) {
    SetLastErrorMessage(std::string("Out of memory saving ") + (sFilename ? sFilename : ""));
    return false;
  }
  return WriteFileReplacing(sFilename, image);
}

// Reads a dictionary file and, when it is a sound dictionary, takes it over. Every size, id,
// check and base is checked so that no later walk leaves the table or loops. The file is read in
// order, the cells in blocks straight into the tables they are searched in.
bool CPDAT::ParseImage(CTableReader& reader, const std::string& sName) {
  // A failed read has told its own text ("Fail read file ...").
  bool bReadFailed = false;
  auto fail = [&](const char* why) {
    if (!bReadFailed) ReportError("Invalid dictionary file " + sName + ": " + why);
    return false;
  };
  auto readFailed = [&]() {
    bReadFailed = true;
    return false;
  };
  const uint64_t size = reader.Size();
  if (size < kFixedBytes + 12) return fail("file too short");
  std::vector<int32_t> charset(kCodeCount);
  int32_t lowerBound = 0;
  int32_t itemCount = 0;
  if (!reader.ReadInt32s(charset.data(), charset.size()) || !reader.ReadInt32(lowerBound) ||
      !reader.ReadInt32(itemCount)) {
    return readFailed();
  }
  if (lowerBound < 0 || lowerBound > INT_MAX / 4) return fail("bad cell count");
  const uint64_t cellCount = static_cast<uint64_t>(lowerBound) + 1;
  if (size != kFixedBytes + 12 * cellCount) return fail("file size does not match its cell count");
  int32_t mode = 0;
  if (!reader.PeekInt32At(static_cast<size_t>(size) - 4, mode)) return readFailed();
  if (mode < 0 || mode > 2) return fail("bad character mode");

  // The character ids: each in range and used once. The map back from id to code covers the ids
  // in use, checked in the order of the codes as far as the first id out of range.
  int firstBad = kCodeCount;
  int32_t maxId = -1;
  for (int code = 0; code < kCodeCount; ++code) {
    const int32_t id = charset[code];
    if (id < -1 || id > lowerBound) {
      firstBad = code;
      break;
    }
    maxId = std::max(maxId, id);
  }
  std::vector<int32_t> codeOfId(static_cast<size_t>(maxId) + 1, -1);
  int idCount = 0;
  for (int code = 0; code < firstBad; ++code) {
    const int32_t id = charset[code];
    if (id >= 0) {
      if (codeOfId[id] >= 0) return fail("character id used twice");
      codeOfId[id] = code;
      idCount = std::max(idCount, id + 1);
    }
  }
  if (firstBad < kCodeCount) return fail("character id out of range");
  // The cells go straight into the tables they are searched in; a failed check drops them.
  TableVector<unit> cells;
  TableVector<int32_t> handles;
  try {
    cells.reserve(cellCount);
    handles.reserve(cellCount);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
  constexpr uint64_t kBlockCells = 4096;
  for (uint64_t i = 0; i < cellCount;) {
    const uint64_t n = std::min(kBlockCells, cellCount - i);
    const unsigned char* p = reader.Take(static_cast<size_t>(12 * n));
    if (p == nullptr) return readFailed();
    for (const uint64_t blockEnd = i + n; i < blockEnd; ++i, p += 12) {
      const unit c = {GetInt32(p), GetInt32(p + 4)};
      const int32_t handle = GetInt32(p + 8);
      if (c.check != -1) {  // an unused cell is never reached
        if (c.check < -2 || c.check > lowerBound) return fail("check out of range");
        if (c.base < -lowerBound || c.base > lowerBound) return fail("base out of range");
        if (handle < -1) return fail("bad handle");
      }
      cells.push_back(c);
      handles.push_back(handle);
    }
  }
  for (int32_t i = 0; i <= lowerBound; ++i) {
    const unit& c = cells[i];
    if (c.check == -1) continue;
    int id = i;
    if (c.check >= 0) {
      const unit& parent = cells[c.check];
      if (parent.check == -1) return fail("cell below an unused cell");
      id = i - (parent.base < 0 ? -parent.base : parent.base);
    }
    if (id < 0 || id >= idCount || codeOfId[id] < 0) return fail("cell of an unknown character");
  }
  // Every parent chain must reach the first level: no cycles.
  std::vector<uint8_t> mark(cellCount, 0);  // 0 unseen, 1 on the current chain, 2 reaches level one
  std::vector<int32_t> chain;
  for (int32_t i = 0; i <= lowerBound; ++i) {
    const int32_t parent = cells[i].check;
    if (parent == -1 || mark[i] == 2) continue;
    // Most cells hang below the first level or a cell already known to reach it.
    if (parent < 0 || mark[parent] == 2) {
      mark[i] = 2;
      continue;
    }
    chain.clear();
    int32_t at = i;
    while (at >= 0 && mark[at] == 0) {
      mark[at] = 1;
      chain.push_back(at);
      at = cells[at].check;
    }
    if (at >= 0 && mark[at] == 1) return fail("cells form a cycle");
    for (int32_t c : chain) mark[c] = 2;
  }
  // The file did not change while it was read.
  if (!reader.Finish()) return readFailed();

  m_cells.swap(cells);
  m_handles.swap(handles);
  m_nLength = lowerBound + 1;
  m_nLowerBound = lowerBound;
  m_nItemCount = static_cast<unsigned int>(itemCount);
  m_charset.swap(charset);
  m_charsetSize = idCount;
  m_nMode = mode;
  return true;
}

bool CPDAT::Load(const char* sFilename) {
  if (sFilename == nullptr) {
    ReportError("Fail read file (null)");
    return false;
  }
  std::string name;
  const bool converted = GetAnsiFilename(sFilename, name, false);
  SetLastErrorMessage(std::string("GetAnsiFilename ") + sFilename);
  WriteLog(std::string("GetAnsiFilename ") + sFilename, nullptr, false);
  if (converted) {
    SetLastErrorMessage(std::string("Changed utf-8 file name ") + sFilename);
    WriteLog(std::string("Changed utf-8 file name ") + sFilename, nullptr, false);
  }
  // No sound dictionary is larger than its fixed part and the most cells a table can hold.
  CTableReader reader;
  if (!reader.OpenStream(name.c_str(), static_cast<uint64_t>(kFixedBytes) + 12ull * (INT_MAX / 4 + 1ull))) {
    return false;
  }
  return ParseImage(reader, name);
}

// ---------------------------------------------------------------------------------------------
// Text forms

int CPDAT::Import(const char* sFilename, CPDAT* pCoreDict) {
  if (sFilename == nullptr) return 0;
  FILE* in = std::fopen(sFilename, "rb");
  if (in == nullptr) return 0;
  const std::string sidePath = std::string(sFilename) + "_export.txt";
  FILE* side = std::fopen(sidePath.c_str(), "wb");
  if (side == nullptr) {
    std::fclose(in);
    return 0;
  }
  AddWordInit();
  std::string line;
  std::string word;
  int ch = 0;
  while (ch != EOF) {
    // One line, of which at most kImportLineMax bytes are kept.
    line.clear();
    while ((ch = std::fgetc(in)) != EOF && ch != '\n') {
      if (line.size() < kImportLineMax) line.push_back(static_cast<char>(ch));
    }
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF) {
      line.erase(0, 3);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // The word is the first white-space-delimited token ("word freq" and "word\tfreq" alike).
    const size_t begin = line.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos) continue;
    if (line[begin] == '[') {
      // A bracketed entry may hold blanks; the key keeps its opening bracket.
      const size_t open = line.find('[');
      const size_t close = line.find(']', open);
      word = line.substr(open, close == std::string::npos ? std::string::npos : close - open);
    } else {
      const size_t end = line.find_first_of(" \t\r\n\v\f", begin);
      word = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    if (word.empty()) continue;
    if (static_cast<unsigned char>(word[0]) < 0x80) {
      // "_" stands for a blank in ASCII-led words; only one-byte "_" characters count, never a
      // GBK trail byte.
      for (size_t i = 0; i < word.size();) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x80 && i + 1 < word.size()) {
          i += 2;
          continue;
        }
        if (c == '_') word[i] = ' ';
        ++i;
      }
      const bool spaced = word.find_first_of(" \t") != std::string::npos;
      std::fprintf(side, spaced ? "[%s]\n" : "%s\n", word.c_str());
    } else {
      std::fprintf(side, "%s\n", word.c_str());
    }
    if (pCoreDict != nullptr && pCoreDict->Find(word.c_str()) >= 0) continue;
    AddWord(word.c_str(), false);
  }
  std::fclose(in);
  if (std::fclose(side) != 0) WriteLog("Fail write file " + sidePath, nullptr, false);
  std::fflush(stdout);
  AddWordComplete();
  return static_cast<int>(m_nItemCount);
}

void CPDAT::CellPath(int nCell, std::vector<int>& path) const {
  path.clear();
  // Up to the first level; loaded tables are checked to have no cycles, compiled ones cannot, and
  // the step bound guards the rest.
  for (int at = nCell, steps = 0; at >= 0 && steps <= m_nLowerBound; ++steps) {
    const int check = m_cells[at].check;
    const int parentBase = check >= 0 ? std::abs(m_cells[check].base) : 0;
    path.push_back(at - parentBase);
    at = check;
  }
}

std::vector<int> CPDAT::LastCharIds() const {
  // Sized once for the largest word handle (growing it word by word cost more than the walk).
  int nMaxHandle = -1;
  for (int i = 0; !m_cells.empty() && i <= m_nLowerBound; ++i) {
    if (m_cells[i].check != -1 && m_cells[i].base <= 0) nMaxHandle = std::max(nMaxHandle, static_cast<int>(m_handles[i]));
  }
  std::vector<int> ids;
  std::vector<int> path;
  for (int i = 0; nMaxHandle >= 0 && i <= m_nLowerBound; ++i) {
    const unit& c = m_cells[i];
    const int handle = m_handles[i];
    if (c.check == -1 || c.base > 0 || handle < 0) continue;
    CellPath(i, path);
    if (path.size() < 2) continue;
    if (ids.empty()) ids.assign(static_cast<size_t>(nMaxHandle) + 1, -1);
    ids[static_cast<size_t>(handle)] = path.front();
  }
  return ids;
}

bool CPDAT::Export(const char* sFilename) const {
  std::string out;
  if (!m_cells.empty()) {
    // Reverse character map.
    std::vector<std::string> text(static_cast<size_t>(m_nLowerBound) + 1);
    for (int code = 0; code < kCodeCount; ++code) {
      const int id = m_charset[code];
      if (id < 0 || id > m_nLowerBound) continue;
      if (code > 255) {
        text[id] = {static_cast<char>(code / 256), static_cast<char>(code % 256)};
      } else {
        text[id] = std::string(1, static_cast<char>(code));
      }
    }
    std::vector<int> path;
    std::string word;
    for (int i = 0; i <= m_nLowerBound; ++i) {
      const unit& c = m_cells[i];
      const int handle = m_handles[i];
      if (c.check == -1 || c.base > 0 || handle < 0) continue;
      CellPath(i, path);
      word.clear();
      for (size_t k = path.size(); k-- > 0;) {
        const int id = path[k];
        if (id >= 0 && id <= m_nLowerBound) word += text[id];
      }
      if (Find(word.c_str(), static_cast<unsigned int>(word.size())) != handle) {
        WriteLog(word, nullptr, false);
        WriteLog(" handle error", nullptr, false);
      }
      out += word;
      out += '\n';
    }
  }
  return WriteFileReplacing(sFilename, out);
}

void CPDAT::WordTermCompare(CPDAT* pDict1, CPDAT* pDict2, std::string& sSameResult, std::string& sDiff1,
                            std::string& sDiff2) {
  sSameResult.clear();
  sDiff1.clear();
  sDiff2.clear();
  if (pDict1 == nullptr || pDict2 == nullptr) return;
  std::vector<_stTermFreq>& list1 = pDict1->GetTopWordVector();
  std::vector<_stSameTermFreq> same;
  for (_stTermFreq& term : list1) {
    const int handle = pDict2->FindWord(term.word.c_str());
    if (handle < 0 || static_cast<size_t>(handle) >= pDict2->m_vecTermFreq.size()) continue;
    _stTermFreq& other = pDict2->m_vecTermFreq[handle];
    _stSameTermFreq rec;
    rec.word = term.word;
    rec.freq = term.freq;
    rec.freq2 = other.freq;
    rec.total_freq = term.freq + other.freq;
    same.push_back(rec);
    term.freq = -1;
    other.freq = -1;
  }
  std::stable_sort(same.begin(), same.end());
  char number[64];
  for (size_t i = 0; i < same.size() && i < 10; ++i) {
    std::snprintf(number, sizeof number, "/%d/%d#", same[i].freq, same[i].freq2);
    sSameResult += same[i].word + number;
  }
  auto listDiff = [&](std::vector<_stTermFreq>& list, std::string& out) {
    int taken = 0;
    for (const _stTermFreq& term : list) {
      if (taken == 10) break;
      if (term.freq <= 0) continue;
      std::snprintf(number, sizeof number, "/%d#", term.freq);
      out += term.word + number;
      ++taken;
    }
  };
  listDiff(list1, sDiff1);
  listDiff(pDict2->GetTopWordVector(), sDiff2);
}
