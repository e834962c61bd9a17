// A list of texts kept in one buffer: each text is a span of the buffer, and reading one gives a
// view of it. A scan record keeps its rule texts, keys and the contexts of its hits so: a scan with
// many hits appends their bytes to one growing buffer instead of making a string for each, and the
// JSON writer reads them where they lie.
//
// Views stay valid until the list next changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTextList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator(const CTextList* pList, size_t nAt) : m_pList(pList), m_nAt(nAt) {}
    std::string_view operator*() const { return (*m_pList)[m_nAt]; }
    const_iterator& operator++() {
      ++m_nAt;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++m_nAt;
      return old;
    }
    difference_type operator-(const const_iterator& other) const {
      return static_cast<difference_type>(m_nAt) - static_cast<difference_type>(other.m_nAt);
    }
    bool operator==(const const_iterator& other) const { return m_nAt == other.m_nAt && m_pList == other.m_pList; }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

   private:
    const CTextList* m_pList;
    size_t m_nAt;
  };
  using value_type = std::string_view;
  using iterator = const_iterator;

  CTextList() = default;
  CTextList(std::initializer_list<std::string_view> texts) {
    for (std::string_view s : texts) push_back(s);
  }

  size_t size() const { return m_vecEnd.size(); }
  bool empty() const { return m_vecEnd.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t nStart = i == 0 ? 0 : m_vecEnd[i - 1];
    return std::string_view(m_vecBytes.data() + nStart, m_vecEnd[i] - nStart);
  }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  void push_back(std::string_view s) {
    Discard();
    Append(s);
    Commit();
  }
  void pop_back() {
    Discard();
    m_vecEnd.pop_back();
    m_nSize = OpenStart();
  }
  void clear() {
    m_nSize = 0;
    m_vecEnd.clear();
  }
  void reserve(size_t nTexts, size_t nBytes) {
    m_vecEnd.reserve(nTexts);
    if (nBytes > m_vecBytes.size()) m_vecBytes.resize(nBytes);
  }

  // Building a text in place: Append adds bytes to the text being built (the bytes from
  // OpenStart() on), OpenBytes() gives them to change in place (until the next Append); Commit()
  // lists the text, Discard() drops it. The other calls discard an open text first.
  void Append(std::string_view s) {
    if (m_nSize + s.size() > m_vecBytes.size()) Grow(m_nSize + s.size());
    if (!s.empty()) std::memcpy(m_vecBytes.data() + m_nSize, s.data(), s.size());
    m_nSize += s.size();
  }
  size_t OpenStart() const { return m_vecEnd.empty() ? 0 : m_vecEnd.back(); }
  std::string_view OpenText() const {
    const size_t nStart = OpenStart();
    return std::string_view(m_vecBytes.data() + nStart, m_nSize - nStart);
  }
  char* OpenBytes() { return m_vecBytes.data() + OpenStart(); }
  void Commit() { m_vecEnd.push_back(m_nSize); }
  void Discard() { m_nSize = OpenStart(); }

  std::vector<std::string> ToVector() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view s : *this) out.emplace_back(s);
    return out;
  }
  bool operator==(const CTextList& other) const {
    return m_vecEnd == other.m_vecEnd && OpenStart() == other.OpenStart() &&
           std::string_view(m_vecBytes.data(), OpenStart()) ==
               std::string_view(other.m_vecBytes.data(), other.OpenStart());
  }
  bool operator!=(const CTextList& other) const { return !(*this == other); }

 private:
  // Room for nBytes in all, at least twice the room there was.
  void Grow(size_t nBytes) { m_vecBytes.resize(std::max(nBytes, 2 * m_vecBytes.size() + 64)); }

  std::vector<char> m_vecBytes;  // the texts one after the other in the first m_nSize bytes
  size_t m_nSize = 0;
  std::vector<size_t> m_vecEnd;  // where each text ends in m_vecBytes
};
