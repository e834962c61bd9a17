// Builds "CodeTrans.model", the encoding detector's model, from the People's Daily corpus in GBK,
// UTF-8, UCS-2 and BIG5 (tools/codetrans_corpus.h).
//
// Design. The detector walks an Aho-Corasick automaton over bytes and, at every byte, adds the
// four score deltas of the state it is in. The states are the byte n-grams (up to --maxlen bytes)
// that occur often enough in the training text of all four encodings together; the state after a
// byte is the longest n-gram that ends there. So the walk is a variable-order Markov model over
// bytes shared by the four encodings, and a state's delta for encoding k is its log-likelihood
// ratio log P_k(byte | context) - log mean_j P_j(byte | context), scaled and rounded to the -9..+10
// that a score digit holds. The context probabilities are smoothed towards the shorter context
// (interpolation with weight --alpha), so that n-grams an encoding never produced still score by
// their shorter suffix. A leaf whose deltas equal those of its fail state adds nothing and is
// dropped. The detector answers UCS-2 only when nearly every scored state has a positive UCS-2
// delta, so a state where UCS-2 lies at most --ucs2margin (in scaled units) below the mean counts
// one point for it. The machine is compiled into a double array (child of s for byte b at
// base(s) + b). Defaults were chosen on the --dev split (2 MB; at least 99.8% right in every cell).
//
//   codetrans_model CORPUS.zip OUTPUT.model [--maxlen N] [--scale X] [--alpha X] [--min N]
//                   [--ucs2margin X] [--wordnet DIR]   (English glosses mixed in; "" for none)
//                   [--dev]   (train on 90% of the training days, print accuracy on the rest)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Globals.h"
#include "encoding/EncodingDetector.h"
#include "codetrans_corpus.h"

using namespace codetrans_corpus;

namespace {

struct Options {
  int maxLen = 4;
  double scale = 2.0;
  double alpha = 4.0;
  int minCount = 8;  // for n-grams of 2 bytes; doubled for each further byte
  double ucs2Margin = 9.0;
  std::string wordnet = "/usr/share/wordnet";
  bool dev = false;
};

struct Node {
  uint64_t key = 0;  // bytes, first byte highest
  int len = 0;
  double count[kClassCount] = {0, 0, 0, 0};
  int parent = -1;   // node of the n-gram without its last byte (-1: the root)
  int suffix = -1;   // node of the n-gram without its first byte (-1: the root)
  int fail = -1;     // longest proper suffix still in the machine
  int deltas[kClassCount] = {0, 0, 0, 0};
  bool kept = true;
  int failUsers = 0;
  std::vector<int> children;
  int cell = -1;
};

class ModelBuilder {
 public:
  explicit ModelBuilder(const Options& opt) : m_opt(opt) {}

  void Count(const std::string* texts) {
    for (int k = 0; k < kClassCount; ++k) m_total[k] = static_cast<double>(texts[k].size());
    m_index.assign(m_opt.maxLen + 1, {});
    for (int len = 1; len <= m_opt.maxLen; ++len) {
      std::vector<uint64_t> keys;
      for (int k = 0; k < kClassCount; ++k) {
        const std::string& t = texts[k];
        uint64_t key = 0;
        const uint64_t mask = len == 8 ? ~0ULL : ((1ULL << (8 * len)) - 1);
        for (size_t i = 0; i < t.size(); ++i) {
          key = ((key << 8) | static_cast<unsigned char>(t[i])) & mask;
          if (i + 1 < static_cast<size_t>(len)) continue;
          if (len > 1 && !m_index[len - 1].count(key >> 8)) continue;  // its prefix was dropped
          keys.push_back(key << 2 | static_cast<uint64_t>(k));
        }
      }
      std::sort(keys.begin(), keys.end());
      const double minimum = len == 1 ? 0 : m_opt.minCount * std::pow(2.0, len - 2);
      for (size_t i = 0; i < keys.size();) {
        const uint64_t key = keys[i] >> 2;
        double count[kClassCount] = {0, 0, 0, 0};
        size_t j = i;
        for (; j < keys.size() && (keys[j] >> 2) == key; ++j) count[keys[j] & 3] += 1;
        i = j;
        if (count[0] + count[1] + count[2] + count[3] < minimum) continue;
        Node n;
        n.key = key;
        n.len = len;
        std::copy(count, count + kClassCount, n.count);
        m_index[len][key] = static_cast<int>(m_nodes.size());
        m_nodes.push_back(n);
      }
      // Every byte value is a state, so that no byte is passed over unscored.
      if (len == 1) {
        for (uint64_t b = 0; b < 256; ++b) {
          if (m_index[1].count(b)) continue;
          Node n;
          n.key = b;
          n.len = 1;
          m_index[1][b] = static_cast<int>(m_nodes.size());
          m_nodes.push_back(n);
        }
      }
      printf("n-grams of %d bytes: %zu states so far\n", len, m_nodes.size());
    }
    for (Node& n : m_nodes) {
      if (n.len > 1) {
        n.parent = m_index[n.len - 1].at(n.key >> 8);
        // Every occurrence of the n-gram contains its suffix, so the suffix is as frequent and
        // has passed the (smaller) threshold of its length.
        n.suffix = m_index[n.len - 1].at(n.key & ((1ULL << (8 * (n.len - 1))) - 1));
      }
    }
  }

  void Score() {
    std::vector<double> prob(m_nodes.size() * kClassCount);
    // Nodes are in order of length, so the suffix and parent are scored first.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
      Node& n = m_nodes[i];
      double logp[kClassCount];
      double mean = 0;
      for (int k = 0; k < kClassCount; ++k) {
        double p;
        if (n.len == 1) {
          p = (n.count[k] + 0.5) / (m_total[k] + 128.0);
        } else {
          const double back = prob[n.suffix * kClassCount + k];
          p = (n.count[k] + m_opt.alpha * back) / (m_nodes[n.parent].count[k] + m_opt.alpha);
        }
        prob[i * kClassCount + k] = p;
        logp[k] = std::log(p);
        mean += p / kClassCount;
      }
      for (int k = 0; k < kClassCount; ++k) {
        const double x = m_opt.scale * (logp[k] - std::log(mean));
        // UCS-2 is only answered when nearly every scored state favours it, so a state where it is
        // about as likely as the mean counts as a point for it.
        const double d = (k == kUCS2 && x > -m_opt.ucs2Margin) ? std::max(1.0, std::round(x)) : std::round(x);
        n.deltas[k] = static_cast<int>(std::max(-9.0, std::min(10.0, d)));
      }
    }
  }

  void Prune() {
    for (Node& n : m_nodes) {
      n.fail = n.suffix;
      if (n.fail >= 0) ++m_nodes[n.fail].failUsers;
      if (n.parent >= 0) m_nodes[n.parent].children.push_back(static_cast<int>(&n - m_nodes.data()));
    }
    size_t dropped = 0;
    for (size_t i = m_nodes.size(); i-- > 0;) {
      Node& n = m_nodes[i];
      if (n.len == 1 || n.failUsers > 0) continue;
      bool leaf = true;
      for (int c : n.children) leaf = leaf && !m_nodes[c].kept;
      if (!leaf) continue;
      if (!std::equal(n.deltas, n.deltas + kClassCount, m_nodes[n.fail].deltas)) continue;
      n.kept = false;
      --m_nodes[n.fail].failUsers;
      ++dropped;
    }
    printf("states: %zu, dropped as adding nothing: %zu\n", m_nodes.size(), dropped);
  }

  // Double array: the root is cell 0; children are placed first-fit at base + byte.
  std::vector<_stTrieElem_> Compile() {
    std::vector<_stTrieElem_> cells(1, _stTrieElem_{0, -1, 0, kCodeTransNoScore});
    std::vector<char> used(1, 1);
    auto ensure = [&](size_t n) {
      if (cells.size() < n) {
        cells.resize(n, _stTrieElem_{0, -1, 0, kCodeTransNoScore});
        used.resize(n, 0);
      }
    };
    std::vector<int> rootChildren;
    for (const auto& kv : m_index[1]) rootChildren.push_back(kv.second);
    std::vector<std::pair<int, std::vector<int>>> queue;  // (cell, child nodes)
    queue.push_back({0, rootChildren});
    size_t firstFree = 1;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int cell = queue[q].first;
      std::vector<int> kids;
      for (int c : queue[q].second) {
        if (m_nodes[c].kept) kids.push_back(c);
      }
      if (kids.empty()) continue;
      std::sort(kids.begin(), kids.end(), [&](int a, int b) { return LastByte(a) < LastByte(b); });
      while (firstFree < used.size() && used[firstFree]) ++firstFree;
      const int low = LastByte(kids.front());
      int64_t base = static_cast<int64_t>(firstFree) - low;
      if (base < 0) base = 0;
      for (;; ++base) {
        ensure(static_cast<size_t>(base) + 257);
        bool fits = true;
        for (int c : kids) fits = fits && !used[base + LastByte(c)];
        if (fits) break;
      }
      cells[cell].m_iBase = static_cast<int32_t>(base);
      for (int c : kids) {
        const size_t at = static_cast<size_t>(base) + LastByte(c);
        used[at] = 1;
        m_nodes[c].cell = static_cast<int>(at);
        cells[at].m_iCheck = cell;
        queue.push_back({static_cast<int>(at), m_nodes[c].children});
      }
    }
    // Trailing unused cells carry nothing.
    size_t last = cells.size();
    while (last > 1 && !used[last - 1]) --last;
    cells.resize(last);
    for (const Node& n : m_nodes) {
      if (!n.kept) continue;
      _stTrieElem_& e = cells[n.cell];
      e.m_iFail = n.fail >= 0 ? m_nodes[n.fail].cell : 0;
      e.m_iScore = Pack(n.deltas);
    }
    printf("automaton: %zu cells (%.1f MB)\n", cells.size(), cells.size() * 16.0 / 1e6);
    return cells;
  }

 private:
  int LastByte(int node) const { return static_cast<int>(m_nodes[node].key & 0xFF); }
  static int32_t Pack(const int* d) {
    return (d[0] + 9) + 20 * (d[1] + 9) + 400 * (d[2] + 9) + 8000 * (d[3] + 9);
  }

  Options m_opt;
  double m_total[kClassCount] = {0, 0, 0, 0};
  std::vector<Node> m_nodes;
  std::vector<std::unordered_map<uint64_t, int>> m_index;
};

bool WriteModel(const std::string& sFile, const std::vector<_stTrieElem_>& cells) {
  std::vector<uint16_t> tables[2] = {std::vector<uint16_t>(kCodeTransTableSize, 0),
                                     std::vector<uint16_t>(kCodeTransTableSize, 0)};
  const uint16_t* decode[2] = {GBKDecodeTable(), Big5DecodeTable()};
  for (int t = 0; t < 2; ++t) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        tables[t][(lead - 0x80) + 128 * (trail - 0x40)] = decode[t][lead << 8 | trail];
      }
    }
  }
  const std::string temp = sFile + ".tmp";
  FILE* fp = fopen(temp.c_str(), "wb");
  if (!fp) return false;
  const int32_t n = static_cast<int32_t>(cells.size());
  bool ok = fwrite(tables[0].data(), 2, kCodeTransTableSize, fp) == kCodeTransTableSize &&
            fwrite(tables[1].data(), 2, kCodeTransTableSize, fp) == kCodeTransTableSize &&
            fwrite(&n, 4, 1, fp) == 1 && fwrite(cells.data(), 16, cells.size(), fp) == cells.size();
  ok = (fclose(fp) == 0) && ok;
  if (!ok || rename(temp.c_str(), sFile.c_str()) != 0) {
    remove(temp.c_str());
    return false;
  }
  return true;
}

void PrintAccuracy(const std::vector<std::string>* held) {
  printf("%-6s", "bytes");
  for (int k = 0; k < kClassCount; ++k) printf(" %8s", ClassName(k));
  printf("\n");
  for (size_t len : {16, 64, 256}) {
    printf("%-6zu", len);
    for (int k = 0; k < kClassCount; ++k) {
      const std::vector<std::string> samples = Samples(Join(held[k], k), k, len, 2000, 7 + k);
      int good = 0;
      for (const std::string& s : samples) good += AnswerFits(CodeTrans_CodeDetect(s.data(), s.size()), k, s);
      printf(" %7.1f%%", 100.0 * good / samples.size());
    }
    printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_bLog = false;  // no log files from the unpacking and conversion programs run here
  if (argc < 3) {
    fprintf(stderr, "usage: codetrans_model CORPUS.zip OUTPUT.model [--maxlen N] [--scale X] [--alpha X] [--min N] [--ucs2margin X] [--wordnet DIR] [--dev]\n");
    return 2;
  }
  Options opt;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "0";
    if (a == "--maxlen") {
      opt.maxLen = std::max(1, std::min(7, atoi(v))), ++i;
    } else if (a == "--scale") {
      opt.scale = atof(v), ++i;
    } else if (a == "--alpha") {
      opt.alpha = atof(v), ++i;
    } else if (a == "--min") {
      opt.minCount = std::max(1, atoi(v)), ++i;
    } else if (a == "--ucs2margin") {
      opt.ucs2Margin = atof(v), ++i;
    } else if (a == "--wordnet") {
      opt.wordnet = v, ++i;
    } else if (a == "--dev") {
      opt.dev = true;
    } else {
      fprintf(stderr, "codetrans_model: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  Texts texts;
  if (!LoadTexts(argv[1], texts, opt.wordnet)) return 1;
  std::vector<std::string> dev[kClassCount];
  if (opt.dev) {  // the last tenth of the training paragraphs become the evaluation part
    for (int k = 0; k < kClassCount; ++k) {
      const size_t cut = texts.train[k].size() * 9 / 10;
      dev[k].assign(texts.train[k].begin() + cut, texts.train[k].end());
      texts.train[k].resize(cut);
    }
  }
  std::string joined[kClassCount];
  for (int k = 0; k < kClassCount; ++k) {
    joined[k] = Join(texts.train[k], k);
    printf("%s training text: %zu bytes\n", ClassName(k), joined[k].size());
  }
  ModelBuilder builder(opt);
  builder.Count(joined);
  builder.Score();
  builder.Prune();
  const std::vector<_stTrieElem_> cells = builder.Compile();
  if (!WriteModel(argv[2], cells)) {
    fprintf(stderr, "codetrans_model: cannot write %s\n", argv[2]);
    return 1;
  }
  const int loaded = CodeTrans_Initialize(argv[2]);
  if (loaded != 0) {
    fprintf(stderr, "codetrans_model: the model written does not load (%d)\n", loaded);
    return 1;
  }
  if (opt.dev) PrintAccuracy(dev);
  CodeTrans_Destroy();
  printf("written %s\n", argv[2]);
  return 0;
}
