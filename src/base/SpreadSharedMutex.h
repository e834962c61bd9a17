// A reader-writer lock for data that many threads read all the time and that is rarely changed:
// the readers are spread over slots of their own (one cache line each), so that readers on
// different threads never write to the same memory; a writer takes every slot. A reader costs one
// uncontended lock of its thread's slot, a writer one lock per slot.
//
// A thread always reads through the same slot, so its shared locks nest as a std::shared_mutex's
// do (no waiting writer holds a reader back). Writers take the slots in one order and cannot
// deadlock with each other. A thread that holds the lock shared must not take it exclusively.
#pragma once

#include <cstddef>
#include <shared_mutex>

class CSpreadSharedMutex {
 public:
  CSpreadSharedMutex() = default;
  CSpreadSharedMutex(const CSpreadSharedMutex&) = delete;
  CSpreadSharedMutex& operator=(const CSpreadSharedMutex&) = delete;

  void lock_shared() { m_slots[ThreadSlot()].mutex.lock_shared(); }
  void unlock_shared() { m_slots[ThreadSlot()].mutex.unlock_shared(); }
  void lock();
  void unlock();

  // Enough for the threads that segment side by side; a writer holds them all at once, within
  // what a lock-order checker follows for one thread (ThreadSanitizer: 64 locks).
  static constexpr size_t kSlots = 16;

 private:
  // The calling thread's slot: given out in turn as threads first ask, kept for the thread's life.
  static size_t ThreadSlot();

  struct alignas(64) Slot {
    std::shared_mutex mutex;
  };
  Slot m_slots[kSlots];
};
