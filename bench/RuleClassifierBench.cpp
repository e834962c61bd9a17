// Rule classification: documents per second for rule files of 100 and 1,000 rules. The documents
// are the news paragraphs of the tests' fixtures (UTF-8, one a line, the first 10 characters the
// title); the rules are generated from two-character words of those texts and of a word list no
// document contains, over every relation (AND, OR, NOT, YES, NEAR20) and every text field.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Globals.h"
#include "ReadFile.h"
#include "TextParser.h"

namespace {

// The first n UTF-8 characters of s.
std::string Prefix(const std::string& s, size_t n) {
  // Counts a character as one byte plus the continuation bytes (10xxxxxx) after it, so the cut
  // never splits one. For "a中b" and n = 2 it returns 1 + 3 = 4 bytes; a shorter string comes back
  // whole.
  size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return s.substr(0, i);
}

const std::vector<_stDoc>& Documents() {
  static const std::vector<_stDoc> docs = [] {
    std::vector<_stDoc> v;
    for (const char* name : {"news-grain", "news-spring", "news-tibet"}) {
      std::string text;
      ReadFile((std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt").c_str(), text);
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then passes text.size()
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Ten UTF-8 characters take at most 40 bytes, so a line of more than 60 bytes always
        // leaves some content after the title.
        if (line.size() > 60) {
          const std::string title = Prefix(line, 10);
          v.push_back(_stDoc{title, line.substr(title.size()), "", "", ""});
        }
        start = end + 1;
      }
    }
    return v;
  }();
  return docs;
}

// Two-character words (6 bytes of CJK UTF-8) of the documents.
std::vector<std::string> DocumentWords() {
  std::vector<std::string> words;
  for (const _stDoc& d : Documents()) {
    const std::string& s = d.sContent;
    // Moves three bytes at a time, so neighbouring words overlap: three characters ABC give AB and
    // BC. One ASCII character shifts the steps off the character boundaries until later ones make
    // up a multiple of three.
    for (size_t i = 0; i + 6 <= s.size(); i += 3) {
      const auto* p = reinterpret_cast<const unsigned char*>(s.data() + i);
      // Continuation bytes lie between 0x80 and 0xBF, so this test also rejects windows that start
      // inside a character. Repeated words are kept, which makes frequent ones more likely to be
      // drawn.
      if (p[0] >= 0xE4 && p[0] <= 0xE9 && p[3] >= 0xE4 && p[3] <= 0xE9) words.push_back(s.substr(i, 6));
    }
  }
  return words;
}

std::string RuleText(int nRules) {
  // With a fixed seed, the same documents and rule count give the same rule text in every run.
  std::mt19937 rng(7);
  const std::vector<std::string> present = DocumentWords();
  const char* const absent[] = {"火箭", "卫星", "足球", "篮球", "电影", "音乐", "股票", "基金", "医院", "手机"};
  const char* const relations[] = {"AND", "OR", "NOT", "YES", "NEAR20"};
  const char* const fields[] = {"TITLE", "CONTENT", "TEXT"};
  auto word = [&]() -> std::string {
    // About one word in three comes from the absent list. The other draw divides by
    // present.size(), so the documents must yield at least one word.
    return rng() % 3 == 0 ? absent[rng() % 10] : present[rng() % present.size()];
  };
  std::string s = "<certainty>0.8</certainty><rules><rulenum>" + std::to_string(nRules) + "</rulenum></rules>\n";
  for (int r = 0; r < nRules; ++r) {
    // The relations take turns, so 100 rules hold 20 of each.
    const std::string rel = relations[r % 5];
    // YES gets one subrule, NOT two, and the others two or three.
    const int nSubs = rel == "YES" ? 1 : rel == "NOT" ? 2 : 2 + static_cast<int>(rng() % 2);
    s += "<rule id=\"" + std::to_string(r) + "\"><classid>class" + std::to_string(r % 37) + "</classid><toprule>" +
         rel + "</toprule><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim><subrules><subrulenum>" +
         std::to_string(nSubs) + "</subrulenum>";
    for (int j = 1; j <= nSubs; ++j) {
      const std::string subRel = rel == "NEAR20" ? "OR" : (rng() % 2 ? "OR" : "AND");
      std::string value;
      // An AND subrule has two words, an OR subrule three to five.
      const int nWords = subRel == "AND" ? 2 : 3 + static_cast<int>(rng() % 3);
      for (int k = 0; k < nWords; ++k) value += word() + " ";
      s += "<subrule id=\"" + std::to_string(j) + "\"><operator>" + subRel + "/" + fields[rng() % 3] +
           "/1</operator><value>" + value + "</value></subrule>";
    }
    s += "</subrules></rule>\n";
  }
  return s;
}

void BM_Classify(benchmark::State& state) {
  g_bLog = false;
  const std::vector<_stDoc>& docs = Documents();
  if (docs.empty()) {
    state.SkipWithError("no documents");
    return;
  }
  const std::string text = RuleText(static_cast<int>(state.range(0)));
  // The load prints each rule number; keep it off the benchmark's output.
  std::fflush(stdout);
  // Keeps a second descriptor for the real output, so that it can be put back after the load.
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  CTextParser parser;
  const bool ok = parser.InitFromText(text.data(), text.size(), "bench.rules");
  // Lines still in the buffer must go out while descriptor 1 points to /dev/null; after the
  // restore they would reach the real output.
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  // Tested only after the restore, so the early return can't leave the output redirected.
  if (!ok) {
    state.SkipWithError("rules refused");
    return;
  }
  size_t i = 0, bytes = 0, classes = 0;
  for (auto _ : state) {
    const _stDoc& d = docs[i++ % docs.size()];
    const char* result = parser.fn_bClassify(d, 1);
    // An empty result string counts as not classified.
    classes += *result != '\0';
    bytes += d.sTitle.size() + d.sContent.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // The share of calls that gave a class: 3 of 4 calls show as 0.75.
  state.counters["classified"] = benchmark::Counter(static_cast<double>(classes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Classify)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
