// Held-out accuracy of the classifier library on a labelled corpus made from the 1998 corpus, with
// a linear SVM of libsvm's own tools on the same features beside it; and the vectors of the speed
// benchmark (OrdaneBench).
//
//   ordane_eval accuracy <199801.txt> <start-dir> [folds]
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
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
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
    if (article != lastArticle || articles.empty()) articles.emplace_back();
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

// The binary training matrix as libsvm text (label = class id, nonzero values only).
bool MatrixToLibsvm(const std::string& matrix, const std::string& out) {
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
    for (size_t f = 0; f < v.size(); ++f) {
      if (v[f] != 0) o << ' ' << f + 1 << ':' << v[f];
    }
    o << '\n';
  }
  return true;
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
    for (size_t i = 0; i < docs.size(); ++i) {
      if (fold[i] != k) continue;
      std::vector<float> v(static_cast<size_t>(features.GetFeatureSize()) + 1);
      features.txt2VecFloat(docs[i].text.c_str(), v.data(), true);
      auto it = classId.find(docs[i].topic);
      test << (it == classId.end() ? -1 : it->second);
      for (int f = 0; f < features.GetFeatureSize(); ++f) {
        if (v[f] != 0) test << ' ' << f + 1 << ':' << v[f];
      }
      test << '\n';
    }
    test.close();
    MatrixToLibsvm(dir + "Channel0_od_train.dat", "fold-train.libsvm");
    // Linear, and with the classifier's own parameters (which should answer as the library does).
    auto toolAccuracy = [](const std::vector<std::string>& options) {
      std::vector<std::string> args = {"svm-train", "-q"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"fold-train.libsvm", "fold.model"});
      Run(args, "/dev/null");
      Run({"svm-predict", "fold-test.libsvm", "fold.model", "fold.out"}, "fold.log");
      std::ifstream log("fold.log");
      std::string line, accuracy;
      while (std::getline(log, line)) {
        if (line.rfind("Accuracy = ", 0) == 0) accuracy = line.substr(11);
      }
      return std::strtod(accuracy.c_str(), nullptr);
    };
    const double tool = toolAccuracy({"-t", "0"});
    const double same = toolAccuracy({"-t", "2", "-g", "0.0001", "-c", "15", "-e", "0.00001", "-m", "100"});
    const double own = 100.0 * correct / tested;
    sumOwn += own;
    sumTool += tool;
    sumSame += same;
    std::printf("fold %d: %d held out; Ordane (RBF, gamma 0.0001, C 15) %.2f%%; svm-train -t 0 %.2f%%; "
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
  if (argc >= 6 && std::strcmp(argv[1], "vectors") == 0) {
    return Vectors(argv[2], argv[3], static_cast<size_t>(std::atol(argv[4])), argv[5]);
  }
  std::fprintf(stderr,
               "usage: %s accuracy <199801.txt> <start-dir> [folds]\n"
               "       %s vectors <199801.txt> <start-dir> <count> <out.libsvm>\n",
               argv[0], argv[0]);
  return 2;
}
