/*
 * Keeps trie nodes in one growing block, where a node is known by its index. NewElem hands out the
 * next index, GetElem turns an index into a pointer, and Save and Load move the used nodes to and
 * from a file as raw memory. m_nElemNum counts the nodes in use, m_nTotalNum the allocated ones.
 */
#include "base/DynamicArry.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>


static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "nodes are stored in memory order, little-endian");

namespace {

// Capacity for n nodes in use: whole growth steps, at least one.
int CapacityFor(int n) {
  // Rounds up: 0 nodes or 1 give one step, one node more than a step gives two. The sum is done in
  // 64 bits so that a count near INT_MAX cannot overflow it.
  const int64_t steps = (static_cast<int64_t>(n) + CDynamicArry::kGrowStep - 1) / CDynamicArry::kGrowStep;
  return static_cast<int>(std::max<int64_t>(1, steps) * CDynamicArry::kGrowStep);
}

}  // namespace

CDynamicArry::CDynamicArry() {
  try {
    m_pData.assign(kGrowStep, trie_elem{});
    m_nTotalNum = kGrowStep;
  } catch (const std::bad_alloc&) {
    m_nTotalNum = 0;
  }
}

int CDynamicArry::NewElem() {
  if (Full()) {
    if (m_nTotalNum > INT_MAX - kGrowStep) return -1;
    try {
      // Growing may move the block, so a pointer from GetElem must not be kept across NewElem;
      // keep the index.
      m_pData.resize(static_cast<size_t>(m_nTotalNum) + kGrowStep, trie_elem{});
    } catch (const std::bad_alloc&) {
      return -1;
    }
    m_nTotalNum += kGrowStep;
  }
  m_pData[static_cast<size_t>(m_nElemNum)] = trie_elem{};
  return m_nElemNum++;
}

int CDynamicArry::GetElem(int iIndex, trie_elem*& pElem) {
  if (!ValidateIndex(iIndex)) return 0;
  pElem = &m_pData[static_cast<size_t>(iIndex)];
  return 1;
}

int CDynamicArry::Save(FILE* fp) const {
  if (fp == nullptr) return 0;
  const int32_t head[2] = {m_nElemNum, m_nTotalNum};
  const size_t nodes = static_cast<size_t>(m_nElemNum);
  return std::fwrite(head, sizeof head, 1, fp) == 1 &&
         (nodes == 0 || std::fwrite(m_pData.data(), sizeof(trie_elem), nodes, fp) == nodes);
}

int CDynamicArry::Load(FILE* fp) {
  if (fp == nullptr) return 0;
  struct stat st;
  const long pos = std::ftell(fp);
  if (fstat(fileno(fp), &st) != 0 || pos < 0 || st.st_size < pos) return 0;
  const uint64_t left = static_cast<uint64_t>(st.st_size - pos);
  int32_t head[2];
  if (left < sizeof head || std::fread(head, sizeof head, 1, fp) != 1) return 0;
  const int32_t elemNum = head[0];
  const int32_t totalNum = head[1];
  // Refuses a count that the rest of the file cannot hold before allocating for it: 100 nodes need
  // 8 header bytes plus 100 * sizeof(trie_elem).
  if (elemNum < 0 || totalNum < elemNum || static_cast<uint64_t>(elemNum) * sizeof(trie_elem) > left - sizeof head) {
    return 0;
  }
  // The capacity read is only a hint: never allocate more than the nodes need plus one step.
  const int capacity = CapacityFor(elemNum);
  std::vector<trie_elem> data;
  try {
    data.assign(static_cast<size_t>(capacity), trie_elem{});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const size_t nodes = static_cast<size_t>(elemNum);
  if (nodes > 0 && std::fread(data.data(), sizeof(trie_elem), nodes, fp) != nodes) return 0;
  // The members change from here on, after the reads have succeeded, so a failed Load leaves the
  // old nodes in place.
  m_pData.swap(data);
  m_nElemNum = elemNum;
  m_nTotalNum = capacity;
  return 1;
}
