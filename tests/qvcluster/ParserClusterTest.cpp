// The parse and the clusters: finding a position's document, crediting phrase occurrences to
// documents, merging and trimming clusters, the document order, and the result document.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "ClusterData.h"
#include "ClusterResult.h"
#include "ParserCore.h"
#include "TestUtil.h"

using testutil::G;

namespace {

// Ids are the positions in this table.
const std::vector<std::pair<const char*, int>> kWords = {
    {"天气", 0}, {"预报", 0}, {"足球", 0}, {"比赛", 0}, {"的", 1}, {"了", 3}, {"会议", 5}, {"今天", 2}, {"北京", 0},
    {"记者", 0}, {"明天", 0}, {"下雨", 0}, {"开始", 0}, {"举行", 0}, {"报道", 0}, {"A&B", 0},
};

// The directory may already exist, so mkdir's result is ignored and the files are written again.
// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper.
void MakeData(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  std::vector<ClusterWordEntry> words;
  for (const auto& [text, cls] : kWords) words.push_back({G(text), cls});
  ASSERT_TRUE(BuildClusterData(words, {G("记者"), G("报道")}, dir));
}

// The start is checked with EXPECT because the ASSERT macros return from the enclosing function
// and cannot be used in a constructor.
struct Engine {
  Engine() {
    MakeData("data");
    EXPECT_TRUE(core.fn_bInit("data", nullptr));
  }
  CParserCore core;
};

// A candidate over the given postings (positions of its last word), with a weight.
_st_candicate_item Candidate(std::vector<int> words, std::vector<tINDEX_STRUCTURE>& posts, float weight) {
  _st_candicate_item item;
  std::copy(words.begin(), words.end(), item.pWordListID);
  item.iGramNum = static_cast<int>(words.size());
  item.nDF = static_cast<int>(posts.size());
  // The item only borrows the vector's buffer, so posts must outlive the candidate and must not
  // grow while it is in use.
  item.svIndex = posts.data();
  item.fWeight = weight;
  return item;
}

std::vector<std::pair<std::string, int>> Docs(const _st_remain_item& cluster) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [sig, doc] : cluster.mDocDf) out.emplace_back(sig, doc.iDf);
  return out;
}
using DocList = std::vector<std::pair<std::string, int>>;

TEST(ParserCluster, BinaryFindDocTable) {
  Engine e;
  // Documents end at positions 1, 1 (an empty text), 4 and 6.
  ASSERT_TRUE(e.core.fn_bAddContent(G("天气预报").c_str(), "a", true));
  // Adds no position, so its end equals that of a: two documents share the end 1.
  ASSERT_TRUE(e.core.fn_bAddContent("", "empty", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("足球比赛了").c_str(), "b", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("明天下雨").c_str(), "c", true));
  struct Case {
    int offset, begin;
    bool found;
    const char* sig;
    int index;
  };
  // The search takes the first document from begin on whose end is not below offset. Offset 2
  // skips the ends 1 and 1 and stops at 4, index 2. Offset 1 gives a from index 0 but the empty
  // text from index 1. An offset behind the last end, 6, or a begin outside 0 to 3 fails.
  const Case cases[] = {
      {0, 0, true, "a", 0},     {1, 0, true, "a", 0},  {2, 0, true, "b", 2},  {6, 0, true, "c", 3},
      {1, 1, true, "empty", 1}, {0, 3, true, "c", 3},  {7, 0, false, "", 0},  {2, 4, false, "", 4},
      {2, -1, false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.begin));
    // A copy, because the call reads the start index from this variable and writes the index it
    // found back. On failure the value stays as it was.
    int begin = c.begin;
    _st_DocOffset doc;
    EXPECT_EQ(e.core.fn_bBinaryFindDoc(c.offset, begin, doc), c.found);
    EXPECT_EQ(doc.sSignature, c.sig);
    EXPECT_EQ(begin, c.index);
  }
}

TEST(ParserCluster, DocumentOrderIsAStrictWeakOrder) {
  struct Case {
    _st_DocDf a, b;
    bool less;
  };
  const Case cases[] = {
      {{"x", 3}, {"20", 2}, true},   // the count first
      {{"20", 2}, {"3", 2}, true},   // numbers by value, largest first
      {{"3", 2}, {"abc", 2}, true},  // numbers before the rest
      {{"0", 2}, {"3", 2}, false},   // 0 is not a number
      {{"0", 2}, {"abc", 2}, true},  // the rest in byte order
      {{"-5", 2}, {"abc", 2}, true},
      {{"3", 2}, {"-5", 2}, true},
      {{"abc", 2}, {"abc", 2}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDocLess()(c.a, c.b), c.less) << c.a.sSignature << " vs " << c.b.sSignature;
  }
  // Every pair of a mixed set is ordered one way at most, and the order is transitive.
  const std::vector<_st_DocDf> docs = {{"20", 1}, {"3", 1}, {"0", 1}, {"abc", 1}, {"+7", 1}, {"007", 1},
                                       {"12x", 1}, {"-1", 1}, {"b", 2}, {"9", 2}};
  // With a and b the same element, the first check also covers that nothing is less than itself.
  // Sorting with an order that broke one of these rules would be undefined behaviour.
  for (const auto& a : docs) {
    for (const auto& b : docs) {
      EXPECT_FALSE(CDocLess()(a, b) && CDocLess()(b, a));
      for (const auto& c : docs) {
        if (CDocLess()(a, b) && CDocLess()(b, c)) {
          EXPECT_TRUE(CDocLess()(a, c));
        }
      }
    }
  }
  // Only a string that is a number to its end counts: 12x gives 0, the value for no number, and a
  // value too large for long long is held at the maximum.
  EXPECT_EQ(SignatureNumber("20"), 20);
  EXPECT_EQ(SignatureNumber("12x"), 0);
  EXPECT_EQ(SignatureNumber("99999999999999999999999"), LLONG_MAX);
}

TEST(ParserCluster, EachDocumentServesTwoOccurrencesPerParse) {
  Engine e;
  e.core.SetStoreDocContent(true);
  // a: 天气预报 three times (positions 0-5); b: 天气预报 (6, 7).
  ASSERT_TRUE(e.core.fn_bAddContent(G("天气预报天气预报天气预报").c_str(), "a", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("天气预报").c_str(), "b", true));
  std::vector<tINDEX_STRUCTURE> phrase = {{1, -1}, {3, -1}, {5, -1}, {7, -1}};
  std::vector<tINDEX_STRUCTURE> word = {{0, 1}, {2, 1}, {4, 1}, {6, 1}};
  e.core.CombineMiddleResult(Candidate({0, 1}, phrase, 3), {});
  e.core.CombineMiddleResult(Candidate({0}, word, 2), {});
  e.core.CombineMiddleResult(Candidate({1}, word, 0), {});  // weight 0: dropped
  const auto& clusters = e.core.GetClusters();
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0].sWord, G("天气预报"));
  // Of the three hits in a only two are credited, which uses a up, while b gets one and has one
  // left for the next candidate.
  EXPECT_EQ(Docs(clusters[0]), (DocList{{"a", 2}, {"b", 1}}));
  // The stored content is the document's whole id list, not just the credited occurrences: all six
  // ids of a, though its count is 2.
  EXPECT_EQ(clusters[0].mDocDf.at("a").viWordID, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(clusters[0].mDocDf.at("b").viWordID, (std::vector<int>{0, 1}));
  EXPECT_EQ(clusters[1].sWord, G("天气"));
  EXPECT_EQ(Docs(clusters[1]), (DocList{{"b", 1}})) << "a has served its two occurrences";
  // Another candidate finds every document used up: without documents it is dropped.
  e.core.CombineMiddleResult(Candidate({0}, word, 1), {});
  EXPECT_EQ(clusters.size(), 2u);
}

TEST(ParserCluster, MergeIntoEarlierClusterAndTrim) {
  Engine e;
  ASSERT_TRUE(e.core.fn_bAddContent(G("天气预报").c_str(), "a", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("天气预报天气预报").c_str(), "b", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("足球比赛").c_str(), "20", true));
  ASSERT_TRUE(e.core.fn_bAddContent(G("足球比赛").c_str(), "3", true));
  // The documents cover positions 0-1 (a), 2-5 (b), 6-7 (20) and 8-9 (3), so these hits fall once
  // in a and twice in b.
  std::vector<tINDEX_STRUCTURE> weather = {{1, -1}, {3, -1}, {5, -1}};
  std::vector<tINDEX_STRUCTURE> weatherB = {{3, -1}, {5, -1}};
  std::vector<tINDEX_STRUCTURE> football = {{7, -1}, {9, -1}};
  e.core.CombineMiddleResult(Candidate({0, 1}, weather, 2), {});
  e.core.CombineMiddleResult(Candidate({2, 3}, football, 5), {});
  // The same phrase again: weights add up and b's entry is replaced, not added to.
  e.core.CombineMiddleResult(Candidate({0, 1}, weatherB, 4), {{G("天气预报"), 0}});
  auto& clusters = e.core.GetClusters();
  ASSERT_EQ(clusters.size(), 2u);
  // 2 + 4 from the two candidates with the same phrase. In the next check b stays at 2; adding the
  // entries would give 4.
  EXPECT_FLOAT_EQ(clusters[0].fWeight, 6);
  EXPECT_EQ(Docs(clusters[0]), (DocList{{"a", 1}, {"b", 2}}));

  e.core.SetClusBound(1);
  e.core.SetDocBound(1);
  // The merged weight 6 beats football's 5. Without the merge the weather cluster would hold 2 and
  // lose.
  e.core.CutRedundantItem();
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0].sWord, G("天气预报")) << "the heavier cluster is kept";
  EXPECT_EQ(Docs(clusters[0]), (DocList{{"b", 2}})) << "the larger count is kept";
  e.core.SetClusBound(2);
  // The cut removed the football cluster, so this makes a new one, now with weight 1 and thus
  // behind the weather cluster.
  e.core.CombineMiddleResult(Candidate({2, 3}, football, 1), {});
  e.core.CutRedundantItem();
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(Docs(clusters[1]), (DocList{{"20", 1}})) << "numbers by value: 20 before 3";
}

// A small corpus on two topics: the parse finds the topics' phrases and credits the documents.
void AddTopics(CParserCore& core) {
  // Signature first, then the text. Each text is five words long and holds its topic phrase once,
  // and over a topic's three texts the phrase has three different words on either side. The phrase
  // weight is built from this variety of neighbours.
  const char* texts[][2] = {
      {"1", "今天天气预报明天下雨"}, {"2", "北京天气预报今天下雨"}, {"3", "记者天气预报开始下雨"},
      {"4", "今天足球比赛开始举行"}, {"5", "北京足球比赛今天举行"}, {"6", "明天足球比赛举行了"},
  };
  for (const auto& t : texts) ASSERT_TRUE(core.fn_bAddContent(G(t[1]).c_str(), t[0], true));
}

// Returns null when no cluster has the phrase. The pointer leads into the core's own list, so look
// the cluster up again after a parse or a reset.
const _st_remain_item* FindCluster(const CParserCore& core, const std::string& utf8) {
  for (const auto& c : core.GetClusters()) {
    if (c.sWord == G(utf8)) return &c;
  }
  return nullptr;
}

TEST(ParserCluster, ParseFindsPhrasesAndKeepsClustersOverParses) {
  Engine e;
  e.core.SetStoreDocContent(true);
  EXPECT_FALSE(e.core.fn_bDoParser());
  EXPECT_STREQ(e.core.GetErrorLog(), "no content being added!");
  AddTopics(e.core);
  ASSERT_TRUE(e.core.fn_bDoParser());
  EXPECT_EQ(e.core.GetCorpusSize(), 0);
  EXPECT_EQ(e.core.GetIndexer(), nullptr);
  EXPECT_TRUE(e.core.GetDocOffsets().empty());
  const _st_remain_item* weather = FindCluster(e.core, "天气预报");
  const _st_remain_item* football = FindCluster(e.core, "足球比赛");
  ASSERT_NE(weather, nullptr);
  ASSERT_NE(football, nullptr);
  EXPECT_EQ(Docs(*weather), (DocList{{"1", 1}, {"2", 1}, {"3", 1}}));
  EXPECT_EQ(Docs(*football), (DocList{{"4", 1}, {"5", 1}, {"6", 1}}));
  // Copied before the next parse, which may change the weight and move the clusters.
  const float weight = weather->fWeight;
  const size_t count = e.core.GetClusters().size();

  EXPECT_FALSE(e.core.fn_bDoParser()) << "nothing new";
  EXPECT_EQ(e.core.GetClusters().size(), count);
  AddTopics(e.core);
  ASSERT_TRUE(e.core.fn_bDoParser());
  EXPECT_EQ(e.core.GetClusters().size(), count) << "the same phrases merge into the earlier clusters";
  // The same texts yield the same weight again, and merging adds it to the stored one.
  EXPECT_FLOAT_EQ(FindCluster(e.core, "天气预报")->fWeight, 2 * weight);
  e.core.fn_vResetResult();
  EXPECT_TRUE(e.core.GetClusters().empty());
}

TEST(ParserCluster, LongCorpusIsParsedWhileAdding) {
  Engine e;
  // The corpus grows by five ids a text: 5 and 10 stay below the limit, 15 passes it and is
  // parsed, and counting starts again from 0.
  e.core.SetIntermediateParseSize(14);
  AddTopics(e.core);  // 6 texts of 5 units: parsed after the third and after the sixth
  EXPECT_EQ(e.core.GetCorpusSize(), 0) << "the corpus was parsed and dropped";
  // Found in the first of the two parses, so it must survive the second.
  EXPECT_NE(FindCluster(e.core, "天气预报"), nullptr);
  EXPECT_NE(FindCluster(e.core, "足球比赛"), nullptr);
  EXPECT_FALSE(e.core.fn_bDoParser());
}

TEST(ClusterResult, Substrings) {
  EXPECT_TRUE(GbkContains(G("天气预报"), G("预报")));
  EXPECT_FALSE(GbkContains(G("天气预报"), G("报天")));
  // 0xC6F8 0xD4A4: the bytes F8 D4 straddle two characters and must not match.
  EXPECT_FALSE(GbkContains(G("气预"), std::string("\xF8\xD4")));
}

// Runs xmllint --noout on a file; true when the document is well formed.
bool WellFormed(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stderr);
    execlp("xmllint", "xmllint", "--noout", path.c_str(), static_cast<char*>(nullptr));
    // Reached only when xmllint could not be started; 127 then counts as not well formed. _exit
    // leaves at once, without running the parent's exit handlers or flushing its copied buffers a
    // second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ClusterResult, GoldenDocumentIsWellFormed) {
  Engine main;
  // Stays empty throughout; it fills the second engine argument of the result builder.
  Engine second;
  main.core.SetStoreDocContent(true);
  // Nothing added: the head and the tail.
  EXPECT_EQ(BuildClusterResult(main.core, second.core, 2000, 2000, nullptr),
            "<?xml version=\"1.0\" encoding=\"GBK\" standalone=\"yes\" ?>\n<QVCluster-Result>\n\n<clusnum>0</clusnum>\n"
            "\n</QVCluster-Result>\n");
  // The signatures carry what XML cannot hold as plain text: markup, the CDATA end and a control
  // byte. The escape \x01 ends before y because y is no hex digit. The text with the empty
  // signature adds words but no document.
  const char* texts[][2] = {
      {"a<b&c", "今天天气预报明天下雨"}, {"]]>", "北京天气预报今天下雨"}, {"20", "记者天气预报开始A&B"},
      {"3", "今天足球比赛开始A&B"},      {"x\x01y", "北京足球比赛今天举行"}, {"", "明天足球比赛举行了"},
      {"6", "开始"},
  };
  for (const auto& t : texts) ASSERT_TRUE(main.core.fn_bAddContent(G(t[1]).c_str(), t[0], true));
  ASSERT_TRUE(main.core.fn_bDoParser());
  const std::string xml = BuildClusterResult(main.core, second.core, 2, 3, nullptr);
  const std::string golden = testutil::Slurp(testutil::Fixture("cluster/result.xml"));
  EXPECT_EQ(xml, golden) << xml;
  ASSERT_TRUE(testutil::WriteFile("result.xml", xml));
  EXPECT_TRUE(WellFormed("result.xml"));
  EXPECT_EQ(BuildClusterResult(main.core, second.core, 2, 3, nullptr), xml) << "the same clusters twice";
}

}  // namespace
