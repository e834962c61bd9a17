// Held-out accuracy of the classifier library on a labelled corpus made from the 1998 corpus, with
// a linear SVM of libsvm's own tools on the same features beside it; and the vectors of the speed
// benchmark (OrdaneBench).
//
//   ordane_eval accuracy <199801.txt> <start-dir> [folds]
//   ordane_eval pages    <199801.txt> <start-dir> [folds]
//   ordane_eval classes  <199801.txt> <start-dir> grow <per-class> <K>...
//   ordane_eval classes  <199801.txt> <start-dir> split <paragraphs> <K>...
//   ordane_eval memory   <199801.txt> <start-dir> <bytes> <scratch-file>
//   ordane_eval vectors  <199801.txt> <start-dir> <count> <out.libsvm>
//
// Documents. accuracy: the corpus's articles. Each article gets the topic whose keywords it names
// most often (sports, finance, military, arts, farming), when it names them at least 3 times and
// twice as often as any other topic's; all topics' keywords are then cut out of the text, so the
// classifier has to learn the topic from the rest of the words. vectors: paragraphs, each labelled
// by its article's topic (the best-scoring topic with at least one keyword; paragraphs of at least
// 20 bytes), the first <count> in
// a fixed shuffled order.
//
// The classifier is used through libOrdane.so (train, save, load, classify). For the comparison the
// training matrix it wrote is handed to svm-train (-t 0, linear, C = 1) and the held-out texts are
// turned into vectors by the same feature files (loaded here with the classifier's own code and a
// core of this program's own), then classified by svm-predict.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "Ordane.h"
#include "core/TAVRO.h"
#include "VSM.h"

extern char** environ;

namespace {

struct Doc {
  std::string text;  // GBK
  int topic = -1;
};

const char* const kTopicNames[] = {"sports", "finance", "military", "arts", "farming"};
const char* const kTopicWords[][10] = {
    {"比赛", "冠军", "运动员", "球队", "足球", "篮球", "选手", "奥运", "金牌", "联赛"},
    {"银行", "金融", "股票", "证券", "投资", "贷款", "利率", "外汇", "货币", "股市"},
    {"部队", "官兵", "解放军", "军队", "武警", "战士", "军区", "国防", "军事", "士兵"},
    {"艺术", "演出", "文艺", "电影", "戏剧", "音乐", "舞台", "演员", "艺术家", "剧团"},
    {"农民", "农业", "粮食", "农村", "耕地", "农产品", "种植", "农田", "丰收", "化肥"},
};
constexpr int kTopics = 5;

std::string Gbk(const char* utf8) {
  std::string out;
  ConvertCodeSet(utf8, "UTF-8", "CP936", out);
  return out;
}

// Words of one corpus line without the paragraph id, tags and compound brackets.
std::string PlainText(const std::string& line, std::string& id) {
  std::istringstream in(line);
  std::string token, text;
  in >> id;
  const size_t cut = id.find('/');
  if (cut != std::string::npos) id.resize(cut);
  while (in >> token) {
    if (!token.empty() && token[0] == '[') token.erase(0, 1);
    const size_t slash = token.rfind('/');
    if (slash != std::string::npos) token.resize(slash);
    text += token;
  }
  return text;
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  // GBK-aware: a hit must start on a character boundary.
  for (size_t i = 0; i + word.size() <= text.size();) {
    if (text.compare(i, word.size(), word) == 0) {
      ++n;
      i += word.size();
    } else {
      i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    }
  }
  return n;
}

std::string CutWords(std::string text, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      if (text.compare(i, w.size(), w) == 0) {
        i += w.size();
        continue;
      }
      const size_t len = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
      out.append(text, i, len);
      i += len;
    }
    text.swap(out);
  }
  return text;
}

struct Article {
  std::string id;  // date-page-article
  std::vector<std::string> paragraphs;
};

std::vector<Article> ReadArticles(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Article> articles;
  std::string line, lastArticle;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    std::string id;
    const std::string text = PlainText(line, id);
    const std::string article = id.substr(0, id.rfind('-'));
    if (article != lastArticle || articles.empty()) {
      articles.emplace_back();
      articles.back().id = article;
    }
    lastArticle = article;
    articles.back().paragraphs.push_back(text);
  }
  return articles;
}

// Topic scores of a text.
std::vector<size_t> Scores(const std::string& text, const std::vector<std::vector<std::string>>& words) {
  std::vector<size_t> s(kTopics, 0);
  for (int t = 0; t < kTopics; ++t) {
    for (const std::string& w : words[t]) s[t] += Count(text, w);
  }
  return s;
}

uint64_t g_seed = 88172645463325252ull;
uint64_t Next() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 7;
  g_seed ^= g_seed << 17;
  return g_seed;
}
template <typename T>
void Shuffle(std::vector<T>& v) {
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Next() % i]);
}

int Run(const std::vector<std::string>& argv, const std::string& out) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// svm-train with the options on a libsvm file, then svm-predict on another: the accuracy in percent;
// the training process's wall time into *trainSeconds when given.
double ToolAccuracy(const std::vector<std::string>& options, const std::string& train, const std::string& test,
                    double* trainSeconds = nullptr) {
  std::vector<std::string> args = {"svm-train", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {train, "fold.model"});
  const auto t0 = std::chrono::steady_clock::now();
  Run(args, "/dev/null");
  if (trainSeconds != nullptr) *trainSeconds = Seconds(t0);
  Run({"svm-predict", test, "fold.model", "fold.out"}, "fold.log");
  std::ifstream log("fold.log");
  std::string line, accuracy;
  while (std::getline(log, line)) {
    if (line.rfind("Accuracy = ", 0) == 0) accuracy = line.substr(11);
  }
  return std::strtod(accuracy.c_str(), nullptr);
}

// The binary training matrix as libsvm text (label = class id, nonzero values only). *unit tells
// whether every nonzero row has unit length (the classifier scales texts alike).
bool MatrixToLibsvm(const std::string& matrix, const std::string& out, bool* unit = nullptr) {
  if (unit != nullptr) *unit = true;
  std::ifstream in(matrix, std::ios::binary);
  int32_t header[3];
  if (!in.read(reinterpret_cast<char*>(header), 12)) return false;
  std::ofstream o(out);
  std::vector<float> v(static_cast<size_t>(header[1]));
  for (int d = 0; d < header[0]; ++d) {
    int16_t id;
    if (!in.read(reinterpret_cast<char*>(v.data()), 4 * static_cast<std::streamsize>(v.size())) ||
        !in.read(reinterpret_cast<char*>(&id), 2)) {
      return false;
    }
    o << id;
    double norm = 0;
    for (size_t f = 0; f < v.size(); ++f) {
      if (v[f] != 0) o << ' ' << f + 1 << ':' << v[f];
      norm += static_cast<double>(v[f]) * v[f];
    }
    o << '\n';
    if (unit != nullptr && norm > 0 && std::fabs(norm - 1) > 1e-4) *unit = false;
  }
  return true;
}

// A held-out text as the classifier's features see it, as a libsvm line; scaled to unit length
// when the classifier's training vectors were.
void WriteFeatureLine(std::ofstream& out, int label, CVSM& features, const std::string& text, bool unit) {
  const int F = features.GetFeatureSize();
  std::vector<float> v(static_cast<size_t>(F) + 1);
  features.SetDampedCounts(unit);  // as the classifier makes its vectors (see CVSM::Vec2Float)
  features.txt2VecFloat(text.c_str(), v.data(), true);
  double norm = 0;
  for (int f = 0; f < F; ++f) norm += static_cast<double>(v[f]) * v[f];
  norm = unit && norm > 0 ? std::sqrt(norm) : 1;
  out << label;
  for (int f = 0; f < F; ++f) {
    if (v[f] != 0) out << ' ' << f + 1 << ':' << v[f] / norm;
  }
  out << '\n';
}

std::vector<std::vector<std::string>> TopicWordsGbk() {
  std::vector<std::vector<std::string>> words(kTopics);
  for (int t = 0; t < kTopics; ++t) {
    for (const char* w : kTopicWords[t]) words[t].push_back(Gbk(w));
  }
  return words;
}

int Accuracy(const char* corpus, const std::string& startDir, int folds) {
  const auto words = TopicWordsGbk();
  std::vector<std::string> allWords;
  for (const auto& list : words) allWords.insert(allWords.end(), list.begin(), list.end());
  std::sort(allWords.begin(), allWords.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<Doc> docs;
  for (const Article& a : ReadArticles(corpus)) {
    std::string text;
    for (const std::string& p : a.paragraphs) text += p + "\n";
    const std::vector<size_t> s = Scores(text, words);
    std::vector<size_t> sorted = s;
    std::sort(sorted.rbegin(), sorted.rend());
    if (sorted[0] < 3 || sorted[0] < 2 * sorted[1]) continue;
    docs.push_back({CutWords(text, allWords), static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin())});
  }
  Shuffle(docs);
  std::vector<int> perTopic(kTopics, 0);
  std::vector<int> fold(docs.size());
  for (size_t i = 0; i < docs.size(); ++i) fold[i] = perTopic[docs[i].topic]++ % folds;  // stratified
  std::printf("documents: %zu (", docs.size());
  for (int t = 0; t < kTopics; ++t) std::printf("%s%s %d", t ? ", " : "", kTopicNames[t], perTopic[t]);
  std::printf(")\n");

  // The static core of this program vectorises held-out texts for the libsvm tools.
  if (TAVRO_Init(startDir.c_str(), 0, nullptr) == 0) return 1;
  double sumOwn = 0, sumTool = 0, sumSame = 0;
  for (int k = 0; k < folds; ++k) {
    if (OD_Init(startDir.c_str(), 0, 1000, nullptr) != 1) {
      std::fprintf(stderr, "OD_Init: %s\n", OD_GetLastErrorMsg());
      return 1;
    }
    // Class ids follow first appearance: remember the order to label the tools' files alike.
    std::map<int, int> classId;
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] == k) continue;
      classId.emplace(docs[i].topic, static_cast<int>(classId.size()));
      OD_AddTrain(kTopicNames[docs[i].topic], docs[i].text.c_str(), 0);
    }
    if (OD_Train(0) != 1 || OD_LoadTrainResult(0) != 1) {
      std::fprintf(stderr, "training: %s\n", OD_GetLastErrorMsg());
      return 1;
    }
    const double trainSeconds = Seconds(t0);
    const std::string dir = startDir + "/Data/Ordane/";
    CVSM features;
    features.Load((dir + "Channel0_od_class.features").c_str());
    std::ofstream test("fold-test.libsvm");
    int correct = 0, tested = 0;
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] != k) continue;
      ++tested;
      correct += std::strcmp(OD_Classify(docs[i].text.c_str(), 0), kTopicNames[docs[i].topic]) == 0 ? 1 : 0;
    }
    const double classifySeconds = Seconds(t0);
    bool unit = false;
    MatrixToLibsvm(dir + "Channel0_od_train.dat", "fold-train.libsvm", &unit);
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] != k) continue;
      auto it = classId.find(docs[i].topic);
      WriteFeatureLine(test, it == classId.end() ? -1 : it->second, features, docs[i].text, unit);
    }
    test.close();
    const double tool = ToolAccuracy({"-t", "0"}, "fold-train.libsvm", "fold-test.libsvm");
    const double same = ToolAccuracy({"-t", "0", "-c", "1", "-e", "0.001", "-m", "100"},
                                     "fold-train.libsvm", "fold-test.libsvm");
    const double own = 100.0 * correct / tested;
    sumOwn += own;
    sumTool += tool;
    sumSame += same;
    std::printf("fold %d: %d held out; Ordane %.2f%%; svm-train -t 0 %.2f%%; "
                "svm-train with Ordane's parameters %.2f%%; training %.1f s, %.0f classifications/s\n",
                k + 1, tested, own, tool, same, trainSeconds, tested / classifySeconds);
    std::fflush(stdout);
    OD_Exit();
  }
  std::printf("mean accuracy: Ordane %.2f%%, linear SVM by libsvm's tools %.2f%%, libsvm's tools with Ordane's "
              "parameters %.2f%%\n",
              sumOwn / folds, sumTool / folds, sumSame / folds);
  TAVRO_Exit();
  return 0;
}

// Pages of the month's paper and the topic each carries.
struct PageTopic {
  const char* page;
  const char* name;
};
const PageTopic kPages[] = {{"01", "front"},   {"02", "economy"},       {"04", "domestic"},
                            {"05", "culture"}, {"06", "international"}, {"08", "sports"}};

// A libsvm line of a sparse vector (index -> value), scaled to unit length.
void WriteUnitLine(std::ofstream& out, int label, const std::map<int, double>& values) {
  double norm = 0;
  for (const auto& [index, value] : values) norm += value * value;
  norm = norm > 0 ? std::sqrt(norm) : 1;
  out << label;
  for (const auto& [index, value] : values) out << ' ' << index << ':' << value / norm;
  out << '\n';
}

// Page topics: the articles of six pages (front, economy, domestic, culture, international,
// sports), folds by day of the month (day d is held out in fold (d - 1) % folds, so no article of
// a held-out day is seen in training, its words included). Beside the classifier: svm-train -t 0 on
// the classifier's own vectors, and svm-train -t 0 on TF-IDF vectors of all the words it sees.
int Pages(const char* corpus, const std::string& startDir, int folds) {
  std::vector<Doc> docs;
  std::vector<int> fold;
  for (const Article& a : ReadArticles(corpus)) {
    if (a.id.size() < 11) continue;
    const std::string page = a.id.substr(9, 2);
    int topic = -1;
    for (size_t t = 0; t < sizeof kPages / sizeof kPages[0]; ++t) {
      if (page == kPages[t].page) topic = static_cast<int>(t);
    }
    std::string text;
    for (const std::string& p : a.paragraphs) text += p + "\n";
    if (topic < 0 || text.size() < 200) continue;  // titles and picture captions alone
    docs.push_back({text, topic});
    fold.push_back((std::atoi(a.id.substr(6, 2).c_str()) - 1) % folds);
  }
  std::printf("page topics: %zu articles of %zu pages, %d folds by day\n", docs.size(),
              sizeof kPages / sizeof kPages[0], folds);
  if (TAVRO_Init(startDir.c_str(), 0, nullptr) == 0) return 1;
  // The words of every article as the classifier sees them (its term filter), for the baseline.
  CVSM words;
  std::vector<std::map<int, int>> bags(docs.size());
  for (size_t i = 0; i < docs.size(); ++i) words.txt2Vec(docs[i].text.c_str(), bags[i], false);
  double sumOwn = 0, sumSame = 0, sumWords = 0, sumOwnTrain = 0, sumToolTrain = 0;
  for (int k = 0; k < folds; ++k) {
    if (OD_Init(startDir.c_str(), 0, 1000, nullptr) != 1) {
      std::fprintf(stderr, "OD_Init: %s\n", OD_GetLastErrorMsg());
      return 1;
    }
    std::map<int, int> classId;
    int trained = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] == k) continue;
      classId.emplace(docs[i].topic, static_cast<int>(classId.size()));
      OD_AddTrain(kPages[docs[i].topic].name, docs[i].text.c_str(), 0);
      ++trained;
    }
    auto t0 = std::chrono::steady_clock::now();
    if (OD_Train(0) != 1 || OD_LoadTrainResult(0) != 1) {
      std::fprintf(stderr, "training: %s\n", OD_GetLastErrorMsg());
      return 1;
    }
    const double trainSeconds = Seconds(t0);
    int correct = 0, tested = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] != k) continue;
      ++tested;
      correct += std::strcmp(OD_Classify(docs[i].text.c_str(), 0), kPages[docs[i].topic].name) == 0 ? 1 : 0;
    }
    // The classifier's vectors for svm-train: its matrix, and the held-out texts through its files.
    const std::string dir = startDir + "/Data/Ordane/";
    bool unit = false;
    MatrixToLibsvm(dir + "Channel0_od_train.dat", "fold-train.libsvm", &unit);
    CVSM features;
    features.Load((dir + "Channel0_od_class.features").c_str());
    std::ofstream test("fold-test.libsvm");
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] == k) WriteFeatureLine(test, classId[docs[i].topic], features, docs[i].text, unit);
    }
    test.close();
    double toolSeconds = 0;
    const double same = ToolAccuracy({"-t", "0"}, "fold-train.libsvm", "fold-test.libsvm", &toolSeconds);
    // TF-IDF of every word, document frequencies from the training days only.
    std::map<int, int> df;
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] == k) continue;
      for (const auto& [term, count] : bags[i]) ++df[term];
    }
    std::ofstream wtrain("words-train.libsvm"), wtest("words-test.libsvm");
    for (size_t i = 0; i < docs.size(); ++i) {
      std::map<int, double> values;
      for (const auto& [term, count] : bags[i]) {
        auto it = df.find(term);
        if (it != df.end()) values[term + 1] = count * std::log(static_cast<double>(trained) / it->second);
      }
      WriteUnitLine(fold[i] == k ? wtest : wtrain, classId[docs[i].topic], values);
    }
    wtrain.close();
    wtest.close();
    const double byWords = ToolAccuracy({"-t", "0"}, "words-train.libsvm", "words-test.libsvm");
    const double own = 100.0 * correct / tested;
    sumOwn += own;
    sumSame += same;
    sumWords += byWords;
    sumOwnTrain += trainSeconds;
    sumToolTrain += toolSeconds;
    std::printf("fold %d: %d trained, %d held out; Ordane %.2f%% (OD_Train %.2f s); svm-train -t 0 on its vectors "
                "%.2f%% (%.2f s); svm-train -t 0 on TF-IDF words %.2f%%\n",
                k + 1, trained, tested, own, trainSeconds, same, toolSeconds, byWords);
    std::fflush(stdout);
    OD_Exit();
  }
  std::printf("page topics, mean of %d folds: Ordane %.2f%%, linear SVM on its vectors %.2f%%, linear SVM on TF-IDF "
              "words %.2f%%; training: OD_Train %.2f s, svm-train %.2f s per fold\n",
              folds, sumOwn / folds, sumSame / folds, sumWords / folds, sumOwnTrain / folds, sumToolTrain / folds);
  TAVRO_Exit();
  return 0;
}

// Paragraphs of at least 20 bytes grouped by page of the day (or by article), in corpus order.
void PageDays(const char* corpus, bool byArticle, std::vector<std::string>& names,
              std::vector<std::vector<std::string>>& pages) {
  for (const Article& a : ReadArticles(corpus)) {
    const std::string page = byArticle ? a.id : a.id.substr(0, a.id.rfind('-'));
    if (names.empty() || names.back() != page) {
      names.push_back(page);
      pages.emplace_back();
    }
    for (const std::string& p : a.paragraphs) {
      if (p.size() >= 20) pages.back().push_back(p);
    }
  }
}

// Adds the labelled paragraphs, trains, and prints the times of one training.
int TrainTimed(const std::string& startDir, const std::vector<std::pair<std::string, const std::string*>>& docs,
               int K) {
  if (OD_Init(startDir.c_str(), 0, 1000, nullptr) != 1) return 1;
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& [name, text] : docs) OD_AddTrain(name.c_str(), text->c_str(), 0);
  const double addSeconds = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  const int ok = OD_Train(0);
  const double trainSeconds = Seconds(t0);
  std::printf("%4d classes, %6zu paragraphs: adding %.2f s, OD_Train %.2f s (%s), %.1f ms per class\n", K,
              docs.size(), addSeconds, trainSeconds, ok == 1 ? "trained" : "failed", 1000 * trainSeconds / K);
  std::fflush(stdout);
  OD_Exit();
  return 0;
}

// Training time against the number of classes, class = one page of one day.
//   grow:  perClass paragraphs of each of the first K pages (the text grows with the classes; pages
//          with fewer paragraphs are left out);
//   split: the first `total` paragraphs of the month, article by article, the articles dealt round
//          the K classes (the same text, split finer).
int Classes(const char* corpus, const std::string& startDir, bool split, size_t count, const std::vector<int>& ks) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> pages;
  PageDays(corpus, split, names, pages);
  if (!split) {
    for (size_t p = pages.size(); p-- > 0;) {
      if (pages[p].size() < count) {
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(p));
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(p));
      }
    }
    std::printf("classes grow with the text: %zu pages with %zu paragraphs each\n", pages.size(), count);
  } else {
    std::printf("the same %zu paragraphs split into more classes (articles dealt round them)\n", count);
  }
  for (const int K : ks) {
    std::vector<std::pair<std::string, const std::string*>> docs;
    if (!split) {
      if (K < 2 || static_cast<size_t>(K) > pages.size()) continue;
      for (int c = 0; c < K; ++c) {
        for (size_t i = 0; i < count; ++i) docs.push_back({names[c], &pages[c][i]});
      }
    } else {
      if (K < 2) continue;
      for (size_t p = 0; p < pages.size() && docs.size() < count; ++p) {
        for (size_t i = 0; i < pages[p].size() && docs.size() < count; ++i) {
          docs.push_back({"c" + std::to_string(p % static_cast<size_t>(K)), &pages[p][i]});
        }
      }
    }
    if (TrainTimed(startDir, docs, K) != 0) return 1;
  }
  return 0;
}

long PeakKb() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Peak memory of reading a large text file: a GBK file of `bytes` made of the month's paragraphs
// (repeated), classified by a model trained on a few hundred paragraphs, then added as training
// text to a second instance. The peak resident size is printed before and after each call.
int Memory(const char* corpus, const std::string& startDir, size_t bytes, const char* file) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> pages;
  PageDays(corpus, false, names, pages);
  {
    std::ofstream out(file, std::ios::binary);
    size_t written = 0;
    for (size_t round = 0; written < bytes; ++round) {
      for (size_t p = 0; p < pages.size() && written < bytes; ++p) {
        for (const std::string& text : pages[p]) {
          out << text << "\r\n";
          written += text.size() + 2;
        }
      }
    }
  }
  if (OD_Init(startDir.c_str(), 0, 1000, nullptr) != 1) return 1;
  for (size_t p = 0; p < 20 && p < pages.size(); ++p) {
    for (size_t i = 0; i < 15 && i < pages[p].size(); ++i) OD_AddTrain(names[p].substr(9, 2).c_str(), pages[p][i].c_str(), 0);
  }
  if (OD_Train(0) != 1 || OD_LoadTrainResult(0) != 1) return 1;
  const double mb = 1024.0;
  const long base = PeakKb();
  auto t0 = std::chrono::steady_clock::now();
  const std::string answer = OD_ClassifyFile(file, 0);
  std::printf("text %.1f MB: OD_ClassifyFile %.1f s, answer \"%s\" (%s); peak resident %.0f MB -> %.0f MB (+%.0f MB, "
              "%.1fx the text)\n",
              bytes / mb / mb, Seconds(t0), answer.c_str(), answer.empty() ? OD_GetLastErrorMsg() : "read", base / mb,
              PeakKb() / mb, (PeakKb() - base) / mb, (PeakKb() - base) * 1024.0 / bytes);
  const int h = OD_NewInstance(1000);
  const long before = PeakKb();
  t0 = std::chrono::steady_clock::now();
  const int added = OD_AddTrainFile("big", file, h);
  std::printf("text %.1f MB: OD_AddTrainFile %.1f s, %s; peak resident %.0f MB -> %.0f MB (+%.0f MB, %.1fx the text)\n",
              bytes / mb / mb, Seconds(t0), added == 1 ? "added" : OD_GetLastErrorMsg(), before / mb, PeakKb() / mb,
              (PeakKb() - before) / mb, (PeakKb() - before) * 1024.0 / bytes);
  OD_Exit();
  std::remove(file);
  return 0;
}

int Vectors(const char* corpus, const std::string& startDir, size_t count, const char* out) {
  const auto words = TopicWordsGbk();
  std::vector<Doc> docs;
  for (const Article& a : ReadArticles(corpus)) {
    std::string text;
    for (const std::string& p : a.paragraphs) text += p;
    const std::vector<size_t> s = Scores(text, words);
    const size_t best = static_cast<size_t>(std::max_element(s.begin(), s.end()) - s.begin());
    if (s[best] == 0) continue;
    for (const std::string& p : a.paragraphs) {
      if (p.size() >= 20) docs.push_back({p, static_cast<int>(best)});
    }
  }
  Shuffle(docs);
  if (docs.size() > count) docs.resize(count);
  if (OD_Init(startDir.c_str(), 0, 1000, nullptr) != 1) return 1;
  const auto t0 = std::chrono::steady_clock::now();
  for (const Doc& d : docs) OD_AddTrain(kTopicNames[d.topic], d.text.c_str(), 0);
  const double addSeconds = Seconds(t0);
  const auto t1 = std::chrono::steady_clock::now();
  if (OD_Train(0) != 1) return 1;
  const double trainSeconds = Seconds(t1);
  OD_LoadTrainResult(0);
  const auto t2 = std::chrono::steady_clock::now();
  for (const Doc& d : docs) OD_Classify(d.text.c_str(), 0);
  const double classifySeconds = Seconds(t2);
  std::printf("%zu paragraphs: adding (segmentation) %.2f s, OD_Train (selection + matrix + SVM + files) %.2f s, "
              "OD_Classify %.0f texts/s\n",
              docs.size(), addSeconds, trainSeconds, docs.size() / classifySeconds);
  MatrixToLibsvm(startDir + "/Data/Ordane/Channel0_od_train.dat", out);
  OD_Exit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "accuracy") == 0) {
    return Accuracy(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 5);
  }
  if (argc >= 4 && std::strcmp(argv[1], "pages") == 0) {
    return Pages(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 5);
  }
  if (argc >= 7 && std::strcmp(argv[1], "classes") == 0) {
    std::vector<int> ks;
    for (int i = 6; i < argc; ++i) ks.push_back(std::atoi(argv[i]));
    return Classes(argv[2], argv[3], std::strcmp(argv[4], "split") == 0, static_cast<size_t>(std::atol(argv[5])), ks);
  }
  if (argc >= 6 && std::strcmp(argv[1], "memory") == 0) {
    return Memory(argv[2], argv[3], static_cast<size_t>(std::atol(argv[4])), argv[5]);
  }
  if (argc >= 6 && std::strcmp(argv[1], "vectors") == 0) {
    return Vectors(argv[2], argv[3], static_cast<size_t>(std::atol(argv[4])), argv[5]);
  }
  std::fprintf(stderr,
               "usage: %s accuracy <199801.txt> <start-dir> [folds]\n"
               "       %s pages <199801.txt> <start-dir> [folds]\n"
               "       %s classes <199801.txt> <start-dir> grow <per-class> <K>...\n"
               "       %s classes <199801.txt> <start-dir> split <paragraphs> <K>...\n"
               "       %s memory <199801.txt> <start-dir> <bytes> <scratch-file>\n"
               "       %s vectors <199801.txt> <start-dir> <count> <out.libsvm>\n",
               argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
  return 2;
}
