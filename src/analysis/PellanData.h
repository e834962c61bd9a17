// The document-extraction record: numbered text lists (persons, places, organisations, keywords,
// authors, ..., one per user part of speech) and the document's sentiment score. Each list is a
// NUL-terminated GBK buffer of 601 bytes holding entries that end with "#"; list 11 (the text
// without markup) may be replaced by a larger buffer. The list numbers are a contract with the
// document-extraction library (see CKeyWordFinder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _tPellanData {
  static constexpr size_t kListSize = 601;

  uint32_t entity_count = 0;
  char** entity_list = nullptr;
  int sentiment_score = 0;

  // 13 fixed lists plus one per user part-of-speech name; all empty.
  explicit _tPellanData(int nUserPosCount);
  ~_tPellanData();
  _tPellanData(const _tPellanData&) = delete;
  _tPellanData& operator=(const _tPellanData&) = delete;

  // List nType, or null outside 0 .. entity_count - 1.
  char* GetElement(int nType) const;
  // Bytes list nType can hold, its NUL included (0 outside the range).
  size_t Capacity(int nType) const;
  // Replaces list nType by an empty buffer of nSize bytes (at least 601). False when out of range
  // or out of memory (the old buffer then stays).
  bool Resize(int nType, size_t nSize);

 private:
  std::vector<size_t> m_vecCapacity;
};
