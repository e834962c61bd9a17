// The owned-string pool: every text a library function hands to its caller is registered here,
// and the pool, never the caller, frees it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <deque>
#include <vector>

class CBufferManager {
 public:
  // A release pass frees the oldest kReleaseCount buffers once more than kReleaseThreshold are
  // registered, so a registered buffer stays valid until at least kReleaseCount further
  // registrations have been made after it. Many busy threads make 10000 registrations in a few
  // milliseconds, less than a caller may be kept off the processor between getting its text and
  // reading it; so the pass also waits until the newest of the buffers it would free is at least
  // nMinAgeMs old.
  static constexpr size_t kReleaseThreshold = 20000;
  static constexpr size_t kReleaseCount = 10000;
  static constexpr long kMinAgeMs = 200;

  // Milliseconds of a monotonic clock; the pool reads it once per registration and release pass.
  using NowMsFn = long (*)();

  // pfnNowMs null: the steady clock. Tests pass a clock of their own, so that the age rule is
  // checked without waiting.
  explicit CBufferManager(long nMinAgeMs = kMinAgeMs, NowMsFn pfnNowMs = nullptr);
  ~CBufferManager();  // frees every registered buffer
  CBufferManager(const CBufferManager&) = delete;
  CBufferManager& operator=(const CBufferManager&) = delete;

  // Takes ownership of pBuffer, which must come from new[] (null is accepted and ignored by the
  // frees), and returns it. A release pass may run first; it never frees the buffer being added.
  char* AddBuffer(char* pBuffer);
  // The same for a buffer that pfnFree frees (one from malloc or realloc: std::free).
  char* AddBuffer(char* pBuffer, void (*pfnFree)(void*));
  // Registers a copy of the NUL-terminated text (null counts as "") and returns the copy.
  char* AddBuffer(const char* pBuffer);
  // bAllClear: frees every buffer now. Otherwise, when no full release is under way and more than
  // kReleaseThreshold buffers are registered, the kReleaseCount oldest are removed from the list in
  // one lock hold and freed after it.
  void ReleaseBuf(bool bAllClear);

  // Number of list entries (entries emptied by a full release included).
  size_t GetBufferCount();

 private:
  struct Registered {
    char* pBuffer;
    long nTimeMs;                // registration time, steady clock
    void (*pfnFree)(void*);      // null: delete[]
  };
  char* Register(char* pBuffer, void (*pfnFree)(void*));
  // Moves the kReleaseCount oldest buffers into vecDue when a release is due (under m_hBuffer).
  bool TakeDueLocked(std::vector<Registered>& vecDue);
  static void Free(const Registered& entry);
  static void FreeDue(std::vector<Registered>& vecDue);

  pthread_mutex_t m_hBuffer;            // guards the list and the counter
  std::deque<Registered> m_vecBuffer;   // registered buffers, oldest first
  int m_nBufferWritingThread;      // full releases under way
  const long m_nMinAgeMs;
  const NowMsFn m_pfnNowMs;
};
