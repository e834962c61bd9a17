// Quality and scale of the clustering library on the 1998 corpus (a client of libQVCluster.so).
//
//   cluster_eval purity <start-dir> <199801.txt>
//     Articles (paragraphs between blank lines) that name exactly one of four topics by keyword
//     (weather, sports results, the NPC Standing Committee, the financial crisis) are clustered;
//     prints the purity of the clusters written (each cluster's largest topic share, weighted by
//     cluster size), the purity when each article counts only in its largest cluster, and the share
//     of articles placed in some cluster.
//   cluster_eval topics <start-dir> <199801.txt> <N>
//     N articles spread evenly over the month, each labelled by its page (the page of the paper
//     gives the topic: front page, domestic, economy, international, sports, culture ...), are
//     clustered; each article counts in the largest cluster listing it (an article in no cluster
//     stands alone). Prints the cluster count, how many hold one article, the share of articles
//     placed, purity and NMI against the pages, and beside them the same for k-means (k = 10,
//     cosine, on TF-IDF of the corpus' own words) on the same articles. The adjusted Rand index
//     is printed too: unlike purity and NMI it does not favour many small clusters.
//   cluster_eval scale <start-dir> <199801.txt> <N>
//     Clusters the first N paragraphs, one document each (the month has 19,484: larger N start
//     over from the first, under new signatures); prints the seconds to add them, to build the
//     result, and the peak resident memory of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <unordered_map>
#include <set>
#include <string>
#include <vector>

#include "QVCluster.h"
#include "base/IconvConvert.h"

namespace {

std::string Gbk(const std::string& utf8) {
  std::string out;
  ConvertCodeSet(utf8, "UTF-8", "CP936", out);
  return out;
}

// The (word, tag) tokens of a corpus line after the paragraph id; a compound's bracket is dropped.
std::vector<std::pair<std::string, std::string>> LineTokens(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> tokens;
  size_t pos = line.find("  ");  // after the paragraph id
  while (pos != std::string::npos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t end = line.find("  ", pos);
    std::string token = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!token.empty() && token[0] == '[') token.erase(0, 1);
    const size_t slash = token.rfind('/');
    if (slash != std::string::npos) tokens.emplace_back(token.substr(0, slash), token.substr(slash + 1));
    pos = end;
  }
  return tokens;
}

// The words of a corpus line without the paragraph id and the tags.
std::string LineText(const std::string& line) {
  std::string text;
  for (const auto& token : LineTokens(line)) text += token.first;
  return text;
}

// Articles of the corpus, each a list of paragraph texts (GBK).
std::vector<std::vector<std::string>> ReadArticles(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::string>> articles(1);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) {
      if (!articles.back().empty()) articles.emplace_back();
      continue;
    }
    articles.back().push_back(LineText(line));
  }
  if (articles.back().empty()) articles.pop_back();
  return articles;
}

// Document signatures of each clus element, in order.
std::vector<std::vector<std::string>> ResultClusters(const std::string& xml) {
  std::vector<std::vector<std::string>> clusters;
  for (size_t pos = xml.find("<clus id="); pos != std::string::npos; pos = xml.find("<clus id=", pos + 1)) {
    const size_t end = xml.find("</clus>", pos);
    clusters.emplace_back();
    for (size_t d = xml.find("<doc>", pos); d < end; d = xml.find("<doc>", d + 1)) {
      const size_t close = xml.find("</doc>", d);
      clusters.back().push_back(xml.substr(d + 5, close - d - 5));
    }
  }
  return clusters;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int Purity(const char* start, const char* corpus) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> topics = {
      {"weather", {Gbk("气温"), Gbk("降雪"), Gbk("天气预报")}},
      {"sports", {Gbk("冠军"), Gbk("决赛"), Gbk("联赛")}},
      {"npc-committee", {Gbk("人大常委会")}},
      {"financial-crisis", {Gbk("金融危机")}},
  };
  const auto articles = ReadArticles(corpus);
  if (!AGGL_Init(start, nullptr, 0)) return 1;
  std::map<std::string, int> label;  // signature -> topic
  std::vector<int> perTopic(topics.size());
  for (size_t a = 0; a < articles.size(); ++a) {
    std::string text;
    for (const std::string& p : articles[a]) text += p;
    int found = -1;
    for (size_t t = 0; t < topics.size(); ++t) {
      bool hit = false;
      for (const std::string& k : topics[t].second) hit = hit || text.find(k) != std::string::npos;
      if (!hit) continue;
      found = found == -1 ? static_cast<int>(t) : -2;
    }
    if (found < 0) continue;
    const std::string sig = std::to_string(a);
    label[sig] = found;
    ++perTopic[static_cast<size_t>(found)];
    AGGL_AddContent(text.c_str(), sig.c_str());
  }
  const auto t0 = std::chrono::steady_clock::now();
  const auto clusters = ResultClusters(AGGL_GetLatestResultE());
  const double seconds = Seconds(t0);
  AGGL_Exit();

  long long members = 0, majority = 0, firstMembers = 0, firstMajority = 0;
  std::set<std::string> placed;
  std::map<std::string, size_t> firstCluster;  // clusters come with the most documents first
  for (size_t c = 0; c < clusters.size(); ++c) {
    std::vector<int> counts(topics.size());
    for (const std::string& sig : clusters[c]) {
      ++counts[static_cast<size_t>(label[sig])];
      placed.insert(sig);
      firstCluster.emplace(sig, c);
    }
    members += static_cast<long long>(clusters[c].size());
    int best = 0;
    for (int n : counts) best = std::max(best, n);
    majority += best;
  }
  std::map<size_t, std::vector<int>> hard;
  for (const auto& [sig, c] : firstCluster) {
    auto& counts = hard[c];
    counts.resize(topics.size());
    ++counts[static_cast<size_t>(label[sig])];
  }
  for (const auto& [c, counts] : hard) {
    int best = 0;
    for (int n : counts) {
      best = std::max(best, n);
      firstMembers += n;
    }
    firstMajority += best;
  }
  std::printf("articles: %zu (", label.size());
  for (size_t t = 0; t < topics.size(); ++t) std::printf("%s%s %d", t ? ", " : "", topics[t].first, perTopic[t]);
  std::printf(")\nclusters written: %zu, result built in %.2f s\n", clusters.size(), seconds);
  std::printf("purity (all memberships): %.3f over %lld memberships\n",
              members ? static_cast<double>(majority) / static_cast<double>(members) : 0.0, members);
  std::printf("purity (each article in its largest cluster only): %.3f\n",
              firstMembers ? static_cast<double>(firstMajority) / static_cast<double>(firstMembers) : 0.0);
  std::printf("placed: %zu of %zu articles (%.3f)\n", placed.size(), label.size(),
              label.empty() ? 0.0 : static_cast<double>(placed.size()) / static_cast<double>(label.size()));
  return 0;
}


// An article of the corpus: its page, its text (GBK) and its words without punctuation.
struct Article {
  int page = 0;
  std::string text;
  std::vector<std::string> words;
};

// Articles by their id (date-page-article), in corpus order.
std::vector<Article> ReadPagedArticles(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Article> articles;
  std::string lastId;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const size_t idEnd = line.find('/');
    if (line.empty() || idEnd == std::string::npos || idEnd < 15) continue;
    const std::string id = line.substr(0, 15);  // 19980101-01-001
    if (id != lastId) {
      articles.emplace_back();
      articles.back().page = std::atoi(line.substr(9, 2).c_str());
      lastId = id;
    }
    Article& a = articles.back();
    for (const auto& [word, tag] : LineTokens(line)) {
      a.text += word;
      if (tag.rfind('w', 0) != 0) a.words.push_back(word);  // punctuation is no word of a topic
    }
  }
  return articles;
}

struct Scores {
  double purity = 0;
  double nmi = 0;
  double ari = 0;
};

// Purity and NMI (normalised by the mean of the two entropies) of a hard assignment.
Scores Score(const std::vector<int>& labels, const std::vector<int>& clusters) {
  std::map<std::pair<int, int>, double> joint;
  std::map<int, double> byLabel, byCluster;
  const double n = static_cast<double>(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    joint[{clusters[i], labels[i]}] += 1;
    byLabel[labels[i]] += 1;
    byCluster[clusters[i]] += 1;
  }
  std::map<int, double> best;
  double mi = 0;
  for (const auto& [key, count] : joint) {
    best[key.first] = std::max(best[key.first], count);
    mi += count / n * std::log(count * n / (byCluster[key.first] * byLabel[key.second]));
  }
  auto entropy = [n](const std::map<int, double>& m) {
    double h = 0;
    for (const auto& [k, c] : m) h -= c / n * std::log(c / n);
    return h;
  };
  Scores s;
  for (const auto& [c, b] : best) s.purity += b / n;
  const double h = (entropy(byLabel) + entropy(byCluster)) / 2;
  s.nmi = h > 0 ? mi / h : 0;
  // Adjusted Rand index: pair agreement corrected for chance (many small clusters gain nothing).
  auto pairs = [](double c) { return c * (c - 1) / 2; };
  double sumJoint = 0, sumLabel = 0, sumCluster = 0;
  for (const auto& [key, count] : joint) sumJoint += pairs(count);
  for (const auto& [k, c] : byLabel) sumLabel += pairs(c);
  for (const auto& [k, c] : byCluster) sumCluster += pairs(c);
  const double expected = sumLabel * sumCluster / pairs(n);
  const double top = (sumLabel + sumCluster) / 2;
  s.ari = top > expected ? (sumJoint - expected) / (top - expected) : 0;
  return s;
}

// Spherical k-means on TF-IDF vectors (unit length), k-means++ seeding with a fixed seed.
std::vector<int> KMeans(const std::vector<const Article*>& docs, int k) {
  std::unordered_map<std::string, int> vocab;
  std::vector<std::map<int, double>> tf(docs.size());
  std::vector<double> df;
  for (size_t d = 0; d < docs.size(); ++d) {
    for (const std::string& w : docs[d]->words) {
      const auto it = vocab.emplace(w, static_cast<int>(vocab.size())).first;
      if (df.size() < vocab.size()) df.push_back(0);
      if (tf[d][it->second]++ == 0) df[static_cast<size_t>(it->second)] += 1;
    }
  }
  const double n = static_cast<double>(docs.size());
  std::vector<std::vector<std::pair<int, double>>> vec(docs.size());
  for (size_t d = 0; d < docs.size(); ++d) {
    double norm = 0;
    for (const auto& [w, c] : tf[d]) {
      const double v = (1 + std::log(c)) * std::log(n / df[static_cast<size_t>(w)]);
      if (v <= 0) continue;
      vec[d].push_back({w, v});
      norm += v * v;
    }
    for (auto& wv : vec[d]) wv.second /= std::sqrt(norm > 0 ? norm : 1);
  }
  const size_t dims = vocab.size();
  auto dot = [](const std::vector<std::pair<int, double>>& v, const std::vector<double>& c) {
    double s = 0;
    for (const auto& [w, x] : v) s += x * c[static_cast<size_t>(w)];
    return s;
  };
  std::mt19937 rng(7);
  std::vector<std::vector<double>> centre;
  auto addCentre = [&](size_t d) {
    centre.emplace_back(dims, 0.0);
    for (const auto& [w, x] : vec[d]) centre.back()[static_cast<size_t>(w)] = x;
  };
  addCentre(rng() % docs.size());
  while (centre.size() < static_cast<size_t>(k)) {
    std::vector<double> dist(docs.size());
    for (size_t d = 0; d < docs.size(); ++d) {
      double bestSim = -1;
      for (const auto& c : centre) bestSim = std::max(bestSim, dot(vec[d], c));
      dist[d] = std::max(0.0, 1 - bestSim);
      dist[d] *= dist[d];
    }
    std::discrete_distribution<size_t> pick(dist.begin(), dist.end());
    addCentre(pick(rng));
  }
  std::vector<int> assign(docs.size(), -1);
  for (int iter = 0; iter < 30; ++iter) {
    bool changed = false;
    for (size_t d = 0; d < docs.size(); ++d) {
      int best = 0;
      double bestSim = -2;
      for (size_t c = 0; c < centre.size(); ++c) {
        const double s = dot(vec[d], centre[c]);
        if (s > bestSim) {
          bestSim = s;
          best = static_cast<int>(c);
        }
      }
      changed = changed || assign[d] != best;
      assign[d] = best;
    }
    if (!changed) break;
    for (auto& c : centre) std::fill(c.begin(), c.end(), 0.0);
    for (size_t d = 0; d < docs.size(); ++d) {
      for (const auto& [w, x] : vec[d]) centre[static_cast<size_t>(assign[d])][static_cast<size_t>(w)] += x;
    }
    for (auto& c : centre) {
      double norm = 0;
      for (double x : c) norm += x * x;
      if (norm > 0) {
        for (double& x : c) x /= std::sqrt(norm);
      }
    }
  }
  return assign;
}

// Captions and one-line notices carry no topic of their own: only articles of this many GBK bytes
// and more are taken.
constexpr size_t kMinArticleBytes = 300;

int Topics(const char* start, const char* corpus, int n) {
  std::vector<Article> articles;
  for (Article& a : ReadPagedArticles(corpus)) {
    if (a.text.size() >= kMinArticleBytes) articles.push_back(std::move(a));
  }
  if (articles.empty() || n <= 0) return 1;
  std::vector<const Article*> chosen;
  const size_t want = std::min(static_cast<size_t>(n), articles.size());
  for (size_t i = 0; i < want; ++i) chosen.push_back(&articles[i * articles.size() / want]);
  if (!AGGL_Init(start, nullptr, 0)) return 1;
  for (size_t i = 0; i < chosen.size(); ++i) AGGL_AddContent(chosen[i]->text.c_str(), std::to_string(i).c_str());
  const auto t0 = std::chrono::steady_clock::now();
  const std::string xml = AGGL_GetLatestResultE();
  const auto clusters = ResultClusters(xml);
  const double seconds = Seconds(t0);
  AGGL_Exit();
  // CLUSTER_EVAL_XML=<file> keeps the result document for a look at the clusters.
  if (std::getenv("CLUSTER_EVAL_XML") != nullptr) std::ofstream(std::getenv("CLUSTER_EVAL_XML")) << xml;

  std::vector<int> labels, assigned(chosen.size(), -1);
  for (const Article* a : chosen) labels.push_back(a->page);
  size_t single = 0;
  for (size_t c = 0; c < clusters.size(); ++c) {
    if (clusters[c].size() == 1) ++single;
    for (const std::string& sig : clusters[c]) {
      int& slot = assigned[static_cast<size_t>(std::atoi(sig.c_str()))];
      if (slot == -1) slot = static_cast<int>(c);  // clusters come with the most documents first
    }
  }
  size_t placed = 0;
  std::vector<int> hard(assigned);
  for (size_t i = 0; i < hard.size(); ++i) {
    if (hard[i] >= 0) {
      ++placed;
    } else {
      hard[i] = static_cast<int>(clusters.size() + i);  // alone
    }
  }
  const Scores ours = Score(labels, hard);
  const auto t1 = std::chrono::steady_clock::now();
  const std::vector<int> kmAssign = KMeans(chosen, 10);
  const Scores km = Score(labels, kmAssign);
  if (std::getenv("CLUSTER_EVAL_TABLE") != nullptr) {  // pages per k-means cluster
    std::map<int, std::map<int, int>> table;
    for (size_t i = 0; i < labels.size(); ++i) ++table[kmAssign[i]][labels[i]];
    for (const auto& [c, row] : table) {
      std::printf("k-means %d:", c);
      for (const auto& [p, m] : row) std::printf(" p%d=%d", p, m);
      std::printf("\n");
    }
  }
  const double kmSeconds = Seconds(t1);
  std::set<int> pages(labels.begin(), labels.end());
  std::printf("articles %zu on %zu pages\n", chosen.size(), pages.size());
  std::printf("  QVCluster: %zu clusters (%zu of one article), placed %.3f, purity %.3f, NMI %.3f, ARI %.3f, result %.2f s\n",
              clusters.size(), single, static_cast<double>(placed) / static_cast<double>(chosen.size()), ours.purity,
              ours.nmi, ours.ari, seconds);
  std::printf("  k-means k=10 on TF-IDF: purity %.3f, NMI %.3f, ARI %.3f, %.2f s\n", km.purity, km.nmi, km.ari,
              kmSeconds);
  return 0;
}

int Scale(const char* start, const char* corpus, int n) {
  const auto articles = ReadArticles(corpus);
  if (!AGGL_Init(start, nullptr, 0)) return 1;
  const auto t0 = std::chrono::steady_clock::now();
  int added = 0;
  long long bytes = 0;
  std::vector<const std::string*> paragraphs;
  for (const auto& article : articles) {
    for (const std::string& p : article) paragraphs.push_back(&p);
  }
  for (; added < n && !paragraphs.empty(); ++added) {
    const std::string& p = *paragraphs[static_cast<size_t>(added) % paragraphs.size()];
    bytes += static_cast<long long>(p.size());
    AGGL_AddContent(p.c_str(), std::to_string(added).c_str());
  }
  const double addSeconds = Seconds(t0);
  const auto t1 = std::chrono::steady_clock::now();
  const size_t clusters = ResultClusters(AGGL_GetLatestResultE()).size();
  const double resultSeconds = Seconds(t1);
  AGGL_Exit();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("paragraphs %d (%.1f MB GBK): add %.2f s, result %.2f s, total %.2f s, peak RSS %.0f MB, %zu clusters\n",
              added, static_cast<double>(bytes) / 1e6, addSeconds, resultSeconds, addSeconds + resultSeconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0, clusters);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "purity" && argc == 4) return Purity(argv[2], argv[3]);
  if (mode == "topics" && argc == 5) return Topics(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "scale" && argc == 5) return Scale(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: %s purity <start-dir> <199801.txt> | topics <start-dir> <199801.txt> <N> | scale <start-dir> <199801.txt> <N>\n", argv[0]);
  return 2;
}
