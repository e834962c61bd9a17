// The owned-string pool: every text a library function hands to its caller is registered here,
// and the pool, never the caller, frees it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <vector>

class CBufferManager {
 public:
  // A release pass frees the oldest kReleaseCount buffers once more than kReleaseThreshold are
  // registered, so a registered buffer stays valid until at least kReleaseCount further
  // registrations have been made after it.
  static constexpr size_t kReleaseThreshold = 20000;
  static constexpr size_t kReleaseCount = 10000;

  CBufferManager();
  ~CBufferManager();  // frees every registered buffer
  CBufferManager(const CBufferManager&) = delete;
  CBufferManager& operator=(const CBufferManager&) = delete;

  // Takes ownership of pBuffer, which must come from new[] (null is accepted and ignored by the
  // frees), and returns it. A release pass may run first; it never frees the buffer being added.
  char* AddBuffer(char* pBuffer);
  // Registers a copy of the NUL-terminated text (null counts as "") and returns the copy.
  char* AddBuffer(const char* pBuffer);
  // bAllClear: frees every buffer now. Otherwise a pass runs only when none is under way and more
  // than kReleaseThreshold buffers are registered; it frees and removes the kReleaseCount oldest.
  void ReleaseBuf(bool bAllClear);

  // Number of list entries (entries emptied by a full release included).
  size_t GetBufferCount();

 private:
  char* Register(char* pBuffer);

  pthread_mutex_t m_hBuffer;       // guards the list and the counter
  std::vector<char*> m_vecBuffer;  // registered buffers, oldest first
  int m_nBufferWritingThread;      // release passes under way
};
