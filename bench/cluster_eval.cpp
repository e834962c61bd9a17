// Quality and scale of the clustering library on the 1998 corpus (a client of libQVCluster.so).
//
//   cluster_eval purity <start-dir> <199801.txt>
//     Articles (paragraphs between blank lines) that name exactly one of four topics by keyword
//     (weather, sports results, the NPC Standing Committee, the financial crisis) are clustered;
//     prints the purity of the clusters written (each cluster's largest topic share, weighted by
//     cluster size), the purity when each article counts only in its largest cluster, and the share
//     of articles placed in some cluster.
//   cluster_eval scale <start-dir> <199801.txt> <N>
//     Clusters the first N paragraphs, one document each (the month has 19,484: larger N start
//     over from the first, under new signatures); prints the seconds to add them, to build the
//     result, and the peak resident memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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

// The words of a corpus line without the paragraph id and the tags.
std::string LineText(const std::string& line) {
  std::string text;
  size_t pos = line.find("  ");  // after the paragraph id
  while (pos != std::string::npos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t end = line.find("  ", pos);
    std::string token = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!token.empty() && token[0] == '[') token.erase(0, 1);
    const size_t slash = token.rfind('/');
    if (slash != std::string::npos) text += token.substr(0, slash);
    pos = end;
  }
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
  std::fprintf(stderr, "\n");
  std::printf("paragraphs %d (%.1f MB GBK): add %.2f s, result %.2f s, total %.2f s, peak RSS %.0f MB, %zu clusters\n",
              added, static_cast<double>(bytes) / 1e6, addSeconds, resultSeconds, addSeconds + resultSeconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0, clusters);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "purity" && argc == 4) return Purity(argv[2], argv[3]);
  if (mode == "scale" && argc == 5) return Scale(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: %s purity <start-dir> <199801.txt> | scale <start-dir> <199801.txt> <N>\n", argv[0]);
  return 2;
}
