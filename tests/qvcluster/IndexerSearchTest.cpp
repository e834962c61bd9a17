// Posting-list queries over a frozen index, against brute force over random small documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Indexer.h"
#include "dict/PDAT.h"
#include "TestUtil.h"

using testutil::G;

namespace {

using Posting = std::pair<int, int>;

// Single-character words, so that maximum matching splits a text into exactly its characters.
struct Fixture {
  // The position of a character in this vector is also its id in the dictionary, which lets the
  // tests write documents and queries as lists of ids.
  std::vector<std::string> chars;
  std::unique_ptr<CPDAT> dict{new CPDAT(0)};
  Fixture() {
    for (const char* c : {"甲", "乙", "丙", "丁", "戊"}) chars.push_back(G(c));
    for (size_t i = 0; i < chars.size(); ++i) dict->AddWord(chars[i].c_str(), static_cast<int>(i));
    dict->AddWordComplete();
  }
  // Every number must be a valid index into chars, 0 to 4; there is no range check. An empty list
  // gives an empty text.
  std::string Text(const std::vector<int>& words) const {
    std::string s;
    for (int w : words) s += chars[static_cast<size_t>(w)];
    return s;
  }
};

// The result list as the caller holds it: malloc'd, with count and capacity.
struct Result {
  // The null list with zero count and capacity is a valid start for a search, which allocates the
  // list itself and updates all three fields.
  tINDEX_STRUCTURE* list = nullptr;
  int count = 0;
  int size = 0;
  // Since the list is released with free, the library has to allocate and grow it with the malloc
  // family as well.
  ~Result() { std::free(list); }
  void Set(const std::vector<Posting>& postings) {
    std::free(list);
    count = size = static_cast<int>(postings.size());
    // The one extra element keeps the allocation from being zero bytes for an empty set. It is not
    // part of size, so the library is told there is no spare room.
    list = static_cast<tINDEX_STRUCTURE*>(std::malloc(sizeof(tINDEX_STRUCTURE) * (postings.size() + 1)));
    for (size_t k = 0; k < postings.size(); ++k) list[k] = {postings[k].first, postings[k].second};
  }
  // Searches mark dropped entries with doc_id -1 instead of removing them; this view skips those
  // entries, while Docs shows them.
  std::vector<Posting> Live() const {
    std::vector<Posting> out;
    for (int k = 0; k < count; ++k)
      if (list[k].doc_id != -1) out.emplace_back(list[k].doc_id, list[k].offset);
    return out;
  }
  std::vector<int> Docs() const {
    std::vector<int> out;
    for (int k = 0; k < count; ++k) out.push_back(list[k].doc_id);
    return out;
  }
};

std::vector<tINDEX_STRUCTURE> Postings(const std::vector<Posting>& p) {
  std::vector<tINDEX_STRUCTURE> out;
  for (auto [d, o] : p) out.push_back({d, o});
  return out;
}

TEST(IndexerSearch, PhraseSearchMatchesBruteForce) {
  Fixture f;
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    // Between 1 and 12 documents of 0 to 14 words, so empty documents and documents shorter than
    // the query both occur.
    std::vector<std::vector<int>> docs(1 + rng() % 12);
    CIndexer index(f.dict.get(), false, true);
    for (size_t d = 0; d < docs.size(); ++d) {
      docs[d].resize(rng() % 15);
      for (int& w : docs[d]) w = static_cast<int>(rng() % 3);  // few words: many repeats
      // With field 255 the stored offset is the plain word position, so it can be compared
      // directly with the position p of the brute-force search below.
      ASSERT_TRUE(index.line_indexing(f.Text(docs[d]).c_str(), static_cast<int>(d), 255));
    }
    Result notFrozen;
    // A search needs the frozen index; before Dynamic2Static it has to answer false.
    EXPECT_FALSE(index.Find(f.Text({0}).c_str(), notFrozen.list, notFrozen.count, notFrozen.size));
    ASSERT_TRUE(index.Dynamic2Static());
    for (int q = 0; q < 10; ++q) {
      std::vector<int> query(1 + rng() % 3);
      for (int& w : query) w = static_cast<int>(rng() % 3);
      std::vector<Posting> want;
      std::vector<int> wantDocs;
      for (size_t d = 0; d < docs.size(); ++d) {
        // The sum stands on the left because subtracting the query length from the size of a
        // shorter document would wrap around in unsigned arithmetic.
        for (size_t p = 0; p + query.size() <= docs[d].size(); ++p) {
          if (std::equal(query.begin(), query.end(), docs[d].begin() + static_cast<long>(p))) {
            // A hit is recorded at the offset of its first word, and hits may overlap: query 0 0
            // in document 0 0 0 gives offsets 0 and 1.
            want.emplace_back(static_cast<int>(d), static_cast<int>(p));
            if (wantDocs.empty() || wantDocs.back() != static_cast<int>(d)) wantDocs.push_back(static_cast<int>(d));
          }
        }
      }
      Result r;
      ASSERT_TRUE(index.Find(f.Text(query).c_str(), r.list, r.count, r.size));
      EXPECT_EQ(r.Live(), want) << "round " << round << " query " << q;
      // Erasing removes the marked entries and leaves one entry for each document, so the list
      // must then equal wantDocs, which gets each document once because d only rises.
      ResultErase(r.list, r.count);
      EXPECT_EQ(r.Docs(), wantDocs);
    }
  }
}

TEST(IndexerSearch, EdgeCases) {
  Fixture f;
  CIndexer index(f.dict.get(), false, true);
  index.line_indexing(f.Text({0, 1}).c_str(), 1, 255);     // x y
  index.line_indexing(f.Text({0, 2, 1}).c_str(), 2, 255);  // x z y
  index.Dynamic2Static();

  Result r;
  ASSERT_TRUE(index.Find(f.Text({0, 1}).c_str(), r.list, r.count, r.size));
  // In document 2 the second word stands two places after the first, not one, so its entry is
  // marked -1 but still counted until ResultErase runs.
  EXPECT_EQ(r.Docs(), (std::vector<int>{1, -1}));
  EXPECT_EQ(r.list[0].offset, 0);
  ResultErase(r.list, r.count);
  EXPECT_EQ(r.Docs(), (std::vector<int>{1}));

  // Unknown words leave the result as it was.
  Result unknown;
  ASSERT_TRUE(index.Find("abc", unknown.list, unknown.count, unknown.size));
  EXPECT_EQ(unknown.count, 0);

  // A one-word query copies the whole list whatever the capacity.
  Result one;
  // This gives a non-null list with capacity 0, so the search has to enlarge it to hold the two
  // postings.
  one.Set({});
  ASSERT_TRUE(index.Find(f.Text({1}).c_str(), one.list, one.count, one.size));
  EXPECT_EQ(one.Live(), (std::vector<Posting>{{1, 1}, {2, 2}}));

  // Successive searches narrow a non-empty result to documents holding the next word.
  Result narrow;
  // The first search leaves documents 1 and 2. The second starts from that result, and only
  // document 2 contains word 2.
  ASSERT_TRUE(index.Find(f.Text({0}).c_str(), narrow.list, narrow.count, narrow.size));
  ASSERT_TRUE(index.Find(f.Text({2}).c_str(), narrow.list, narrow.count, narrow.size));
  ResultErase(narrow.list, narrow.count);
  EXPECT_EQ(narrow.Docs(), (std::vector<int>{2}));

  Result erase;
  // Only neighbouring entries of the same document are merged. The marked entry vanishes, 5 5 and
  // 7 7 shrink to one each, and the last 5 stays because 7 stands before it; unique documents
  // therefore need a list ordered by document.
  erase.Set({{5, 0}, {5, 1}, {-1, 0}, {7, 0}, {7, 3}, {5, 9}});
  EXPECT_EQ(ResultErase(erase.list, erase.count), 3);
  EXPECT_EQ(erase.Docs(), (std::vector<int>{5, 7, 5}));
  Result none;
  EXPECT_EQ(ResultErase(none.list, none.count), 0);

  auto l1 = Postings({{1, 0}, {1, 3}});
  auto l2 = Postings({{1, 2}});
  tINDEX_STRUCTURE out[2];
  // With distance 2, offset 0 meets offset 2 in the second list, while offset 3 would need 5. The
  // output keeps the posting of the first list.
  ASSERT_EQ(index.InterSection(l1.data(), 2, 2, l2.data(), 1, out), 1);
  EXPECT_EQ(out[0], (tINDEX_STRUCTURE{1, 0}));

  // The pointer starts non-null so that the checks below can tell whether the call itself set it
  // to null. It is never dereferenced in this state.
  tINDEX_STRUCTURE* byId = reinterpret_cast<tINDEX_STRUCTURE*>(&r);
  EXPECT_EQ(index.InterSection(-1, 1, 0, byId), 0);
  EXPECT_EQ(byId, nullptr);
  EXPECT_EQ(index.InterSection(0, 1, index.GetIDCount(), byId), 0);
  EXPECT_EQ(byId, nullptr);
  // x before y at distance >= 1: both documents.
  ASSERT_EQ(index.InterSection(0, 1, 1, byId), 2);
  // The second word follows at distance 1 in document 1 and at distance 2 in document 2, so both
  // satisfy the minimum of 1.
  EXPECT_EQ(byId[0], (tINDEX_STRUCTURE{1, 0}));
  EXPECT_EQ(byId[1], (tINDEX_STRUCTURE{2, 0}));
  // The list made by the overload taking ids belongs to the caller.
  std::free(byId);
}

TEST(IndexerSearch, MarkingIntersectionWithDistanceZeroKeepsIdenticalPostings) {
  Fixture f;
  CIndexer index(f.dict.get(), true, true);
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    // Sets give lists that are sorted and free of duplicates. With only 16 possible postings, the
    // two lists usually share some.
    std::set<Posting> a, b;
    for (int k = 0; k < 8; ++k) a.emplace(rng() % 4, rng() % 4);
    for (int k = 0; k < 8; ++k) b.emplace(rng() % 4, rng() % 4);
    Result r;
    r.Set({a.begin(), a.end()});
    auto list = Postings({b.begin(), b.end()});
    // This overload works in place on the result list: postings without a partner in the first
    // list get doc_id -1, the count stays the same, and the return value is the number of entries
    // marked by this call.
    const int marked = index.InterSection(list.data(), static_cast<int>(list.size()), r.list, r.count, 0, false, false);
    std::vector<Posting> want;
    for (const Posting& p : a)
      if (b.count(p)) want.push_back(p);
    EXPECT_EQ(r.Live(), want);
    EXPECT_EQ(marked, static_cast<int>(a.size() - want.size())) << "each entry counted once";
    // A second pass with an empty list marks only what was still live.
    EXPECT_EQ(index.InterSection(nullptr, 0, r.list, r.count, 0, false, false), static_cast<int>(want.size()));
  }
}

TEST(IndexerSearch, UnionHoldsTheDocumentsOfBothListsInOrder) {
  Fixture f;
  CIndexer index(f.dict.get(), true, true);
  std::mt19937 rng(9);
  for (int round = 0; round < 50; ++round) {
    std::set<Posting> a, b;
    for (int k = 0; k < static_cast<int>(rng() % 10); ++k) a.emplace(rng() % 12, rng() % 3);
    for (int k = 0; k < static_cast<int>(rng() % 10); ++k) b.emplace(rng() % 12, rng() % 3);
    Result r;
    // Set makes the capacity equal to the count, so any added posting forces Union to enlarge the
    // list and to update r.size with it.
    r.Set({a.begin(), a.end()});
    auto list2 = Postings({b.begin(), b.end()});
    const int n = index.Union(r.list, r.count, r.size, list2.data(), static_cast<int>(list2.size()));
    ASSERT_GE(n, r.count);
    ASSERT_LE(n, r.size);
    // Union returns the new count but leaves storing it to the caller; until then Live would miss
    // the added entries.
    r.count = n;
    std::vector<Posting> got = r.Live();
    // The comparison looks at documents only, so the order of offsets within a document is not
    // checked.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                               [](const Posting& x, const Posting& y) { return x.first < y.first; }));
    std::set<int> docs, wantDocs;
    for (auto& p : got) docs.insert(p.first);
    for (auto& p : a) wantDocs.insert(p.first);
    for (auto& p : b) wantDocs.insert(p.first);
    EXPECT_EQ(docs, wantDocs);
    // Every list-1 posting is kept; list-2 postings only for documents list 1 lacks.
    std::set<int> docs1;
    for (auto& p : a) docs1.insert(p.first);
    // A multiset also reveals postings that were added twice. For example, {3,0} joined with {3,1}
    // and {4,2} must give {3,0} and {4,2}.
    std::multiset<Posting> want(a.begin(), a.end());
    for (auto& p : b)
      if (!docs1.count(p.first)) want.insert(p);
    EXPECT_EQ(std::multiset<Posting>(got.begin(), got.end()), want);
  }
}

}  // namespace
