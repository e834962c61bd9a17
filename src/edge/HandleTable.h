// The table of a library's objects behind handles: numbers handed out in order and never given
// again while the table lives (a deleted or released handle stays dead, so a stale handle can
// never reach a newer object). One call runs on an object at a time, under the object's own lock;
// a deletion waits for the call running on the object. The table lock is held only to find or
// change an entry, never while a call runs.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/Log.h"

namespace edge {

// The fixed error texts of a table: the line for a number never handed out (a printf format with
// one %lld for the handle; none when null) and the text for a handle without an object (null: none).
struct HandleTexts {
  const char* sInvalid = nullptr;
  const char* sNoObject = nullptr;
};

template <typename T>
class HandleTable {
 public:
  using Handle = long long;
  enum class Found { kNever, kGone, kLive };

  HandleTable(Handle nFirst, HandleTexts texts) : m_nFirst(nFirst), m_nNext(nFirst), m_texts(texts) {}

  // The object's new handle.
  Handle Add(std::unique_ptr<T> p) {
    auto entry = std::make_shared<Entry>();
    entry->p = std::move(p);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.emplace(m_nNext, std::move(entry));
    return m_nNext++;
  }

  // The handle of the object that make(handle) returns: for objects that must know their number.
  template <typename Make>
  Handle AddNumbered(Make&& make) {
    auto entry = std::make_shared<Entry>();
    std::lock_guard<std::mutex> lock(m_mutex);
    entry->p = make(m_nNext);
    m_entries.emplace(m_nNext, std::move(entry));
    return m_nNext++;
  }

  // Runs op(T&) on the object of a handle under its lock; reports the table's texts when asked and
  // there is no object.
  template <typename Op>
  Found With(Handle h, bool bReport, Op&& op) {
    std::shared_ptr<Entry> entry = Find(h);
    Found found = entry ? Found::kLive : (Issued(h) ? Found::kGone : Found::kNever);
    if (entry) {
      std::lock_guard<std::mutex> own(entry->mutex);
      if (entry->p) {
        op(*entry->p);
        return Found::kLive;
      }
      found = Found::kGone;
    }
    if (bReport) Report(h, found);
    return found;
  }

  // Deletes the object of a handle after the call running on it; false for a handle never handed
  // out or already deleted.
  bool Remove(Handle h) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_entries.find(h);
      if (it == m_entries.end()) return false;
      entry = std::move(it->second);
      m_entries.erase(it);
    }
    std::unique_ptr<T> gone;
    std::lock_guard<std::mutex> own(entry->mutex);
    gone = std::move(entry->p);
    return true;
  }

  // The deletion call of a library: 1 for a handle handed out (deleted now or before), else 0 with
  // the line sInvalid (a printf format with one %lld for the handle).
  int Delete(Handle h, const char* sInvalid) {
    if (!Issued(h)) {
      char line[128];
      std::snprintf(line, sizeof line, sInvalid, h);
      ReportError(line);
      return 0;
    }
    Remove(h);
    return 1;
  }

  // Deletes every object (each after its running call); with bRestart the numbering starts again.
  void Clear(bool bRestart) {
    std::map<Handle, std::shared_ptr<Entry>> entries;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      entries.swap(m_entries);
      if (bRestart) m_nNext = m_nFirst;
    }
    for (auto& e : entries) {
      std::lock_guard<std::mutex> own(e.second->mutex);
      e.second->p.reset();
    }
  }

  // The object of a handle without its lock (null when none), for callers that keep the object's
  // life themselves.
  T* Peek(Handle h) const {
    std::shared_ptr<Entry> entry = Find(h);
    return entry ? entry->p.get() : nullptr;
  }

  // Whether the number was handed out since the table's numbering (re)started.
  bool Issued(Handle h) const { return h >= m_nFirst && h < Next(); }

  // The texts for a handle without an object.
  void Report(Handle h, Found found) const {
    if (found == Found::kNever) ReportInvalid(h);
    if (found != Found::kLive && m_texts.sNoObject != nullptr) ReportError(m_texts.sNoObject);
  }
  // The line for a number never handed out.
  void ReportInvalid(Handle h) const {
    if (m_texts.sInvalid == nullptr) return;
    char line[128];
    std::snprintf(line, sizeof line, m_texts.sInvalid, h);
    ReportError(line);
  }

 private:
  struct Entry {
    std::unique_ptr<T> p;
    std::mutex mutex;
  };

  std::shared_ptr<Entry> Find(Handle h) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(h);
    return it != m_entries.end() ? it->second : nullptr;
  }
  Handle Next() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nNext;
  }

  const Handle m_nFirst;
  mutable std::mutex m_mutex;
  std::map<Handle, std::shared_ptr<Entry>> m_entries;
  Handle m_nNext;
  HandleTexts m_texts;
};

}  // namespace edge
