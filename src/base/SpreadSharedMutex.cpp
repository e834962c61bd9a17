/*
 * Deals out slots by a shared counter modulo kSlots; a writer locks every slot in index order and
 * unlocks in reverse.
 */
#include "base/SpreadSharedMutex.h"

#include <atomic>

size_t CSpreadSharedMutex::ThreadSlot() {
  static std::atomic<size_t> s_nNext{0};
  thread_local const size_t t_nSlot = s_nNext.fetch_add(1, std::memory_order_relaxed) % kSlots;
  return t_nSlot;
}

void CSpreadSharedMutex::lock() {
  for (Slot& slot : m_slots) slot.mutex.lock();
}

void CSpreadSharedMutex::unlock() {
  for (size_t i = kSlots; i > 0; --i) m_slots[i - 1].mutex.unlock();
}
