// A list of texts kept in one buffer: each text is a span of the buffer, and reading one gives a
// view of it. A scan record keeps its rule texts, keys and the contexts of its hits so: a scan with
// many hits appends their bytes to one growing buffer instead of making a string for each, and the
// JSON writer reads them where they lie.
//
// Views stay valid until the list next changes.
#pragma once

#include <cstddef>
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
    return std::string_view(m_sBytes.data() + nStart, m_vecEnd[i] - nStart);
  }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  void push_back(std::string_view s) {
    Discard();
    m_sBytes.append(s.data(), s.size());
    Commit();
  }
  void pop_back() {
    Discard();
    m_vecEnd.pop_back();
    m_sBytes.resize(m_vecEnd.empty() ? 0 : m_vecEnd.back());
  }
  void clear() {
    m_sBytes.clear();
    m_vecEnd.clear();
  }
  void reserve(size_t nTexts, size_t nBytes) {
    m_vecEnd.reserve(nTexts);
    m_sBytes.reserve(nBytes);
  }

  // Building a text in place: Open() gives the buffer, whose bytes after OpenStart() form the text
  // being built; Commit() lists it, Discard() drops it. Only the bytes from OpenStart() on may be
  // changed. The other calls discard an open text first.
  std::string& Open() { return m_sBytes; }
  size_t OpenStart() const { return m_vecEnd.empty() ? 0 : m_vecEnd.back(); }
  std::string_view OpenText() const {
    const size_t nStart = OpenStart();
    return std::string_view(m_sBytes.data() + nStart, m_sBytes.size() - nStart);
  }
  void Commit() { m_vecEnd.push_back(m_sBytes.size()); }
  void Discard() { m_sBytes.resize(OpenStart()); }

  std::vector<std::string> ToVector() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view s : *this) out.emplace_back(s);
    return out;
  }
  bool operator==(const CTextList& other) const {
    return m_vecEnd == other.m_vecEnd && OpenStart() == other.OpenStart() &&
           std::string_view(m_sBytes.data(), OpenStart()) == std::string_view(other.m_sBytes.data(), other.OpenStart());
  }
  bool operator!=(const CTextList& other) const { return !(*this == other); }

 private:
  std::string m_sBytes;         // the texts one after the other
  std::vector<size_t> m_vecEnd;  // where each text ends in m_sBytes
};
