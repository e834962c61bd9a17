/*
 * Stores words as a character tree whose nodes live in one CDynamicArry and refer to each other by
 * index. FindChild takes one step down, WalkWord chains the steps over a word, and the lookups
 * read handle, count and part of speech from the node reached. AddTrie creates the head on first
 * use and grows the tree; DelTrie only clears a handle. Load checks a complete new store before it
 * replaces the current one, then rebuilds the child index, which is derived from the sibling
 * lists.
 */
#include "dict/Trie.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ImportText.h"
#include "base/Log.h"
#include "base/TableIO.h"

namespace {

const char kBlanks[] = " \t\r\n";
// Nodes with at least this many children are found through the child index.
const int kIndexFanout = 8;

// The parent index fills the upper 32 bits and the code the lower 32, so different pairs never
// share a key: parent 3 with code 0x61 gives 0x0000000300000061.
inline uint64_t ChildKey(int nParent, unsigned int nCode) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(nParent)) << 32) | nCode;
}
const size_t kImportLineMax = 3071;

// Copies at most 39 bytes, or nSize - 1 if that is less, and terminates the result: "noun" into 4
// bytes becomes "nou".
void CopyPos(char* sDst, size_t nSize, const char* sSrc) {
  if (sDst == nullptr || nSize == 0) return;
  size_t n = strnlen(sSrc, CTrie::kMaxPos - 1);
  if (n > nSize - 1) n = nSize - 1;
  std::memcpy(sDst, sSrc, n);
  sDst[n] = 0;
}

// The first blank-separated token of a line.
std::pair<const char*, size_t> FirstToken(const char* sLine) {
  // A line of blanks alone gives a pointer to its NUL and length 0, which callers test as "no
  // token".
  const char* begin = sLine + std::strspn(sLine, kBlanks);
  return {begin, std::strcspn(begin, kBlanks)};
}

}  // namespace

CTrie::CTrie() : m_pDynamicArry(new (std::nothrow) CDynamicArry) {}

CTrie::~CTrie() = default;

// From eight children on, the hash index alone decides, so a miss there means the child is absent.
// That holds only while every child of such a node has been entered by AppendChild or
// RebuildChildIndex.
int CTrie::FindChild(int nParent, unsigned int nCode) const {
  const trie_elem* parent = m_pDynamicArry->At(nParent);
  if (parent == nullptr) return -1;
  if (parent->child_count >= kIndexFanout && m_bChildIndex) {
    const auto it = m_childIndex.find(ChildKey(nParent, nCode));
    return it == m_childIndex.end() ? -1 : it->second;
  }
  for (int child = parent->children; child != -1;) {
    const trie_elem* elem = m_pDynamicArry->At(child);
    if (elem == nullptr) return -1;
    if (elem->node == nCode) return child;
    child = elem->nextNode;
  }
  return -1;
}

// The caller must have made sure with FindChild that the parent has no child with this code;
// nothing here looks for a duplicate.
int CTrie::AppendChild(int nParent, unsigned int nCode) {
  const int added = m_pDynamicArry->NewElem();
  if (added < 0) return -1;
  trie_elem* elem = m_pDynamicArry->At(added);
  elem->node = nCode;
  elem->children = -1;
  elem->handle = -1;
  elem->nextNode = -1;
  // The parent is looked up by index after NewElem, so no node pointer is held across a call that
  // may grow the store.
  trie_elem* parent = m_pDynamicArry->At(nParent);
  if (parent->children == -1) {
    parent->children = added;
  } else {
    trie_elem* last = m_pDynamicArry->At(parent->children);
    while (last->nextNode != -1) last = m_pDynamicArry->At(last->nextNode);
    last->nextNode = added;
  }
  ++parent->child_count;
  try {
    // The eighth child brings all eight into the index at once; from the ninth on only the new one
    // is entered.
    if (parent->child_count == kIndexFanout) {
      IndexChildren(nParent);
    } else if (parent->child_count > kIndexFanout) {
      m_childIndex[ChildKey(nParent, nCode)] = added;
    }
  } catch (const std::bad_alloc&) {
    // Without memory for the index the lists still answer every walk, only more slowly.
    m_bChildIndex = false;
    m_childIndex.clear();
  }
  return added;
}

void CTrie::IndexChildren(int nParent) {
  for (int child = m_pDynamicArry->At(nParent)->children; child != -1;) {
    const trie_elem* elem = m_pDynamicArry->At(child);
    // The first child with a code wins, as in a walk of the list.
    m_childIndex.emplace(ChildKey(nParent, elem->node), child);
    child = elem->nextNode;
  }
}

// Switches the index on again even if memory ran out earlier. It may throw bad_alloc, which Load
// catches to put the former store and index back.
void CTrie::RebuildChildIndex() {
  m_childIndex.clear();
  m_bChildIndex = true;
  int elemNum = 0;
  m_pDynamicArry->GetElemNum(elemNum);
  for (int i = 0; i < elemNum; ++i) {
    if (m_pDynamicArry->At(i)->child_count >= kIndexFanout) IndexChildren(i);
  }
}

// The node returned may be a mere prefix of longer words or a deleted word, so callers must still
// look at its handle.
int CTrie::WalkWord(const unsigned char* sWord, size_t nLen) const {
  if (m_iHeadIndex < 0 || nLen == 0) return -1;
  int node = m_iHeadIndex;
  for (size_t i = 0, len = 0; i < nLen && node != -1; i += len) {
    node = FindChild(node, CharCode(sWord, i, nLen, &len));
  }
  return node;
}

int CTrie::AddTrie(const char* sLine, bool bWholeWord) {
  if (sLine == nullptr || !m_pDynamicArry) return 1;
  const size_t lineLen = strnlen(sLine, kMaxLine);
  // strnlen stops counting at kMaxLine, so reaching that value means the line is too long.
  if (lineLen >= kMaxLine) return 1;
  if (m_iHeadIndex < 0) {
    const int head = m_pDynamicArry->NewElem();
    if (head < 0) {
      ReportError("Out of memory adding a user word");
      return 0;
    }
    trie_elem* elem = m_pDynamicArry->At(head);
    elem->children = -1;
    elem->handle = -1;
    elem->nextNode = -1;
    m_iHeadIndex = head;
  }
  const char* word = sLine;
  size_t wordLen = lineLen;
  const char* pos = "";
  size_t posLen = 0;
  if (!bWholeWord) {
    // The second search starts right behind the word: "abc v x" gives the word "abc" and the part
    // of speech "v", and the rest is ignored.
    std::tie(word, wordLen) = FirstToken(sLine);
    std::tie(pos, posLen) = FirstToken(word + wordLen);
  }
  if (posLen >= kMaxPos) return 1;
  if (posLen == 0) {
    pos = "n";
    posLen = 1;
  }
  // An empty word would skip the loop below and put a handle on the head node.
  if (wordLen == 0) return 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(word);
  int node = m_iHeadIndex;
  for (size_t i = 0, len = 0; i < wordLen; i += len) {
    const unsigned int code = CharCode(bytes, i, wordLen, &len);
    int child = FindChild(node, code);
    if (child < 0) child = AppendChild(node, code);
    // Nodes added before memory ran out stay in the tree, but with handle -1 they do not count as
    // words.
    if (child < 0) {
      ReportError("Out of memory adding a user word");
      return 0;
    }
    node = child;
  }
  trie_elem* elem = m_pDynamicArry->At(node);
  // A deleted word keeps its count. If the very first word has handle 0 and freq 1, deleting it
  // and adding it again gives it handle 1 and freq 2, and the result is 2.
  if (elem->freq == 0 || elem->handle == -1) elem->handle = m_nItemCount++;
  std::memcpy(elem->sPos, pos, posLen);
  // Clears what a longer earlier text left behind and keeps the field terminated, which CheckTree
  // demands when the file is loaded.
  std::memset(elem->sPos + posLen, 0, kMaxPos - posLen);
  ++elem->freq;
  return elem->freq > 1 ? 2 : 1;
}

int CTrie::Find(const char* sWordO) const {
  if (sWordO == nullptr || strnlen(sWordO, kMaxLine) >= kMaxLine) return -1;
  const auto token = FirstToken(sWordO);
  return Find(token.first, token.second);
}

int CTrie::Find(const char* sWord, size_t nLen) const {
  if (sWord == nullptr) return -1;
  const int node = WalkWord(reinterpret_cast<const unsigned char*>(sWord), nLen);
  // A prefix node and a deleted word hold handle -1, so they look the same to the caller as a
  // failed walk.
  return node < 0 ? -1 : m_pDynamicArry->At(node)->handle;
}

int CTrie::DelTrie(const char* sWord) {
  if (sWord == nullptr) return -1;
  WriteLog("deluserword start");
  WriteLog(sWord);
  const size_t len = strnlen(sWord, kMaxLine);
  // The whole string is walked, blanks included, so a word added with bWholeWord can be named
  // here; Find with one argument would stop at its first blank.
  const int node = len >= kMaxLine ? -1 : WalkWord(reinterpret_cast<const unsigned char*>(sWord), len);
  trie_elem* elem = node < 0 ? nullptr : m_pDynamicArry->At(node);
  if (elem == nullptr || elem->handle == -1) return -1;
  const int handle = elem->handle;
  elem->handle = -1;
  ++m_nItemDelNum;
  char line[64];
  std::snprintf(line, sizeof line, " %d deleted\n", handle);
  WriteLog(sWord + std::string(line));
  return handle;
}

// Walks as far as the text matches and remembers the last node that had a handle. With "ab" and
// "abcd" stored, "abcx" is followed to "c" but yields length 2 and the handle of "ab".
int CTrie::GetMaxWord(const char* sLine, int* rtnHandle, char* sPos, size_t nPosSize) const {
  if (m_iHeadIndex < 0 || rtnHandle == nullptr) return -1;
  *rtnHandle = -1;
  CopyPos(sPos, nPosSize, "");
  if (sLine == nullptr) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sLine);
  int best = 0;
  int node = m_iHeadIndex;
  for (size_t i = 0, len = 0; bytes[i] != 0; ) {
    // SIZE_MAX leaves the NUL as the only end. CharCode takes a high-bit byte right before the NUL
    // as a single byte, so the walk cannot step over the terminator.
    node = FindChild(node, CharCode(bytes, i, SIZE_MAX, &len));
    if (node < 0) break;
    i += len;
    const trie_elem* elem = m_pDynamicArry->At(node);
    if (elem->handle != -1) {
      best = static_cast<int>(i);
      *rtnHandle = elem->handle;
      CopyPos(sPos, nPosSize, elem->sPos);
    }
  }
  return best;
}

int CTrie::GetMaxWord(const char* sLine, int* rtnHandle) {
  char pos[kMaxPos];
  const int result = GetMaxWord(sLine, rtnHandle, pos, sizeof pos);
  // A result of -1 keeps the part of speech remembered from the previous lookup; a result of 0
  // replaces it with "".
  if (result >= 0) RememberPos(pos);
  return result;
}

void CTrie::RememberPos(const char* sPos) {
  std::lock_guard<std::mutex> lock(m_posMutex);
  CopyPos(m_sCurPos, sizeof m_sCurPos, sPos);
}

void CTrie::GetPos(char* sPos, int nSize) {
  // Must come before the cast to size_t, which would turn a negative size into a huge capacity.
  if (nSize <= 0) return;
  std::lock_guard<std::mutex> lock(m_posMutex);
  CopyPos(sPos, static_cast<size_t>(nSize), m_sCurPos);
}

int CTrie::GetFreq(const char* sWord, int& nHandle, char* sPos, size_t nPosSize) const {
  // The outputs are set before any test, so each failure leaves them defined. Since 0 is also a
  // real handle, callers must go by the return value.
  nHandle = 0;
  CopyPos(sPos, nPosSize, "");
  if (sWord == nullptr) return -1;
  const size_t len = strnlen(sWord, kMaxLine);
  const int node = len >= kMaxLine ? -1 : WalkWord(reinterpret_cast<const unsigned char*>(sWord), len);
  const trie_elem* elem = node < 0 ? nullptr : m_pDynamicArry->At(node);
  if (elem == nullptr || elem->handle == -1) return -1;
  nHandle = elem->handle;
  CopyPos(sPos, nPosSize, elem->sPos);
  return elem->freq;
}

int CTrie::GetFreq(const char* sWord, int& nHandle) {
  char pos[kMaxPos];
  const int result = GetFreq(sWord, nHandle, pos, sizeof pos);
  if (result >= 0) RememberPos(pos);
  return result;
}

bool CTrie::Save(const char* sFileName) const {
  if (m_nItemCount == 0 || !m_pDynamicArry) return false;
  // The old file is replaced only once the new one is complete on disk: a failed save, a full disk
  // or a crash leaves the user dictionary as it was.
  CTableWriter out;
  return out.Open(sFileName) && out.WriteInt32(m_nItemCount) && out.WriteInt32(m_nItemDelNum) &&
         out.WriteInt32(m_iHeadIndex) && m_pDynamicArry->Save(out.Stream()) && out.Commit();
}

// The first pass checks every node by itself, so that the second can follow links without range
// tests. nHead must already be a valid index; Load makes sure of that with ValidateIndex.
bool CTrie::CheckTree(const CDynamicArry& store, int nHead, int nItemCount, std::string& sWhat) const {
  int elemNum = 0;
  store.GetElemNum(elemNum);
  for (int i = 0; i < elemNum; ++i) {
    const trie_elem* e = store.At(i);
    if (e->child_count < 0 || e->children < -1 || e->children >= elemNum || e->nextNode < -1 ||
        e->nextNode >= elemNum) {
      sWhat = "node link out of range";
      return false;
    }
    if (e->handle < -1 || e->handle >= nItemCount || e->freq < 0) {
      sWhat = "node handle or count out of range";
      return false;
    }
    if (std::memchr(e->sPos, 0, kMaxPos) == nullptr) {
      sWhat = "part of speech not terminated";
      return false;
    }
  }
  if (store.At(nHead)->nextNode != -1) {
    sWhat = "head node has siblings";
    return false;
  }
  // Every node may be reached once only: that rules out cycles and shared lists, so every walk
  // ends within the node count.
  std::vector<bool> seen(static_cast<size_t>(elemNum), false);
  std::vector<int> pending{nHead};
  seen[static_cast<size_t>(nHead)] = true;
  while (!pending.empty()) {
    const trie_elem* parent = store.At(pending.back());
    pending.pop_back();
    int count = 0;
    for (int child = parent->children; child != -1; child = store.At(child)->nextNode) {
      // If node 5 hangs in the lists of both node 2 and node 3, the second meeting ends here; so
      // does a sibling list that leads back into itself.
      if (seen[static_cast<size_t>(child)]) {
        sWhat = "nodes do not form a tree";
        return false;
      }
      seen[static_cast<size_t>(child)] = true;
      pending.push_back(child);
      ++count;
    }
    // FindChild chooses between list and index by child_count, and AppendChild decides by it when
    // to build the index, so it must equal the length of the list.
    if (count != parent->child_count) {
      sWhat = "child count does not match the child list";
      return false;
    }
  }
  return true;
}

// Everything is read and checked in local variables, and the first problem found leaves its text
// in `what`. The members change only after the file is closed and `what` is still empty.
bool CTrie::Load(const char* sFileName) {
  const std::string name = sFileName ? sFileName : "";
  FILE* fp = sFileName ? std::fopen(sFileName, "rb") : nullptr;
  if (fp == nullptr) {
    ReportError("Fail open file " + name);
    return false;
  }
  struct stat st;
  unsigned char head[12];
  std::string what;
  std::unique_ptr<CDynamicArry> store;
  int32_t itemCount = 0;
  int32_t delNum = 0;
  int32_t headIndex = -1;
  try {
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || std::fread(head, 1, 4, fp) != 4) {
      what = "header cut short";
    } else if ((std::memcpy(&itemCount, head, 4), itemCount) == 0) {
      // A file without words ends after its first four bytes, so this case is settled before the
      // other eight header bytes are asked for.
      what = "no words";
    } else if (itemCount < 0 || std::fread(head + 4, 1, 8, fp) != 8) {
      what = "header cut short or negative word count";
    } else {
      std::memcpy(&delNum, head + 4, 4);
      std::memcpy(&headIndex, head + 8, 4);
      store.reset(new CDynamicArry);
      int elemNum = 0;
      // Each deletion clears a handle that was given out before, so there cannot be more deletions
      // than handles.
      if (delNum < 0 || delNum > itemCount) {
        what = "deletion count out of range";
      } else if (!store->Load(fp)) {
        what = "node store does not fit the file";
      } else if (store->GetElemNum(elemNum), 20 + 64ll * elemNum != static_cast<long long>(st.st_size)) {
        // The expected size is five int32 fields plus 64 bytes for each node: 10 nodes need 20 +
        // 640 = 660 bytes.
        what = "file size does not match the node count";
      } else if (!store->ValidateIndex(headIndex)) {
        what = "head index out of range";
      } else {
        // The return value is not needed, because a failed check leaves its reason in `what`.
        CheckTree(*store, headIndex, itemCount, what);
      }
    }
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  }
  std::fclose(fp);
  if (!what.empty()) {
    ReportError("Fail load user dictionary " + name + ": " + what);
    return false;
  }
  // The rebuild reads the member store, so the new one has to be in place first. The old store and
  // index are held until the rebuild can no longer throw.
  std::unique_ptr<CDynamicArry> old = std::move(m_pDynamicArry);
  const bool oldIndexOn = m_bChildIndex;
  std::unordered_map<uint64_t, int> oldIndex;
  oldIndex.swap(m_childIndex);
  m_pDynamicArry = std::move(store);
  try {
    RebuildChildIndex();
  } catch (const std::bad_alloc&) {
    m_pDynamicArry = std::move(old);
    m_childIndex.swap(oldIndex);
    m_bChildIndex = oldIndexOn;
    ReportError("Fail load user dictionary " + name + ": out of memory");
    return false;
  }
  m_nItemCount = itemCount;
  m_nItemDelNum = delNum;
  m_iHeadIndex = headIndex;
  return true;
}

int CTrie::Import(const char* sFilename, CPDAT* /*pCoreDict*/) {
  FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
  if (fp == nullptr) return 0;
  std::string line;
  while (ReadImportLine(fp, line, kImportLineMax)) {
    const auto token = FirstToken(line.c_str());
    if (token.second == 0) continue;
    const std::string word(token.first, token.second);
    // Looking first keeps the count and part of speech of a word already present. A deleted word
    // is not found, so it is added again with a new handle.
    if (Find(word.c_str()) < 0) AddTrie(word.c_str(), true);
  }
  std::fclose(fp);
  // Counts all handles the trie has ever given out, not just those from this import.
  return m_nItemCount;
}

int CTrie::Export(const char* sFile) const {
  if (sFile == nullptr || m_nItemCount == 0 || m_iHeadIndex < 0) return 0;
  std::string text;
  std::string word;
  try {
    // Depth first: a node's word, then the words below it, then its later siblings.
    std::vector<std::pair<int, size_t>> pending{{m_pDynamicArry->At(m_iHeadIndex)->children, 0}};
    while (!pending.empty()) {
      // depth is the byte length of the text above the node, not its level: below one two-byte
      // character it is 2.
      const auto [node, depth] = pending.back();
      pending.pop_back();
      const trie_elem* elem = m_pDynamicArry->At(node);
      if (elem == nullptr) continue;
      word.resize(depth);
      // Codes above 255 are two-byte characters, written high byte first. Letters come out in
      // lower case, as the nodes store them.
      if (elem->node > 255) word += static_cast<char>(elem->node >> 8);
      word += static_cast<char>(elem->node & 0xFF);
      if (elem->handle != -1) text += word + "\t" + std::string(elem->sPos, strnlen(elem->sPos, kMaxPos)) + "\n";
      // The sibling goes on the stack first, so the children are popped before it. With "ab" and
      // "ac" stored, "b" puts "c" back with depth 1, and cutting the text to "a" then gives "ac".
      // Links of -1 are pushed too and left to the null test above.
      pending.emplace_back(elem->nextNode, depth);
      pending.emplace_back(elem->children, word.size());
    }
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory exporting the user dictionary");
    return 0;
  }
  CTableWriter out;
  return out.Open(sFile) && out.WriteBytes(text.data(), text.size()) && out.Commit() ? 1 : 0;
}
