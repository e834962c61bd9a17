// Memory of the keyword-scan library as a client meets it (libVorskAPI.so loaded with dlopen, or
// the build named by VORSK_LIB, started in GBK on a private copy of build/Data with the 2,000 most
// frequent nouns of the 1998 corpus month as keywords):
//   VorskMemoryBench long [MB]     a text of MB megabytes (default 16: the month repeated, as one
//                                  text with its line breaks and as a single line) through VK_Scan
//                                  and VK_ScanDetail; prints the growth of the peak resident size
//                                  over the text's size and the seconds taken.
//   VorskMemoryBench soak [secs]   eight threads of mixed calls (text scans, detailed scans, file
//                                  scans, keyword imports) for secs seconds (default 240); prints
//                                  the resident size every ten seconds, to see whether it levels
//                                  off.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "docextract/ZipPackage.h"

namespace {

namespace fs = std::filesystem;

// Calls the library through function pointers found at run time and measures the memory of its own
// process, library included. Start must succeed first: it prepares the data folder, fills the Api
// and the paragraph list, and loads the keywords that the scans look for. Long and Soak then call
// through those pointers without checking them again. The library is not closed, so the pointers
// stay valid until the process ends.
struct Api {
  int (*init)(const char*, int, const char*) = nullptr;
  int (*import)(const char*, bool, bool, int) = nullptr;
  int (*newInstance)(int) = nullptr;
  const char* (*scan)(const char*, int) = nullptr;
  const char* (*scanDetail)(const char*, int, int) = nullptr;
  const char* (*scanFileDetail)(const char*, int) = nullptr;
};

// The second number of statm counts resident pages: 25600 pages of 4096 bytes give 100 MB. An
// unreadable file gives 0.
double ResidentMB() {
  long pages = 0, resident = 0;
  if (FILE* fp = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(fp, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(fp);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// freed, so a later measurement starts from the peak of an earlier one.
double PeakMB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// F is deduced from the Api field passed in, so the field's declared signature is the one used for
// the call; nothing checks it against the export.
template <typename F>
bool Find(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// Starts the library; the month's paragraphs (GBK) in paragraphs. Empty answer on success.
std::string Start(const std::string& root, Api& api, std::vector<std::string>& paragraphs) {
  const std::string data = root + "/start/Data";
  benchutil::LinkBuildData(data);
  CZipPackage pack;
  std::string corpus;
  if (!pack.Open(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip") || !pack.ReadPart("199801.txt", corpus))
    return "the 1998 corpus is missing";
  std::map<std::string, int> nouns;
  std::istringstream in(corpus);
  for (std::string line; std::getline(in, line);) {
    const std::string plain = benchutil::CorpusPlainLine(line, [&](const std::string& w, const std::string& tag) {
      // A Chinese character takes two bytes in GBK, so 4 bytes means two characters. Nouns are
      // counted here even when their line is then too short to be kept as a paragraph.
      if (tag == "n" && w.size() >= 4) ++nouns[w];
    });
    if (plain.size() > 20) paragraphs.push_back(plain);
  }
  const char* sLib = std::getenv("VORSK_LIB");
  // An empty VORSK_LIB counts as unset. The temporary path string lives until dlopen returns.
  void* lib = dlopen(sLib != nullptr && sLib[0] != 0 ? sLib : (benchutil::BuildDir() + "/libs/libVorskAPI.so").c_str(),
                     RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return "libVorskAPI.so does not load";
  if (!Find(lib, "VK_Init", api.init) || !Find(lib, "VK_ImportUserDict", api.import) ||
      !Find(lib, "VK_NewInstance", api.newInstance) || !Find(lib, "VK_Scan", api.scan) ||
      !Find(lib, "VK_ScanDetail", api.scanDetail) || !Find(lib, "VK_ScanFileDetail", api.scanFileDetail))
    return "an export is missing";
  if (api.init((root + "/start").c_str(), 0, nullptr) != 1) return "VK_Init failed";
  std::vector<std::pair<int, std::string>> ranked;
  // Counts are negated so that an ascending sort puts the most frequent first: 50 and 7 become -50
  // and -7. Equal counts fall back to the byte order of the word.
  for (const auto& noun : nouns) ranked.emplace_back(-noun.second, noun.first);
  std::sort(ranked.begin(), ranked.end());
  // Without the min, a shorter list would be padded with empty words.
  ranked.resize(std::min<size_t>(ranked.size(), 2000));
  const std::string list = root + "/keywords.txt";
  if (FILE* fp = std::fopen(list.c_str(), "wb")) {
    // Rank i sets class and weight: i = 23 gives class c3 and weight 4.
    for (size_t i = 0; i < ranked.size(); ++i) std::fprintf(fp, "%s c%zu %zu 0\n", ranked[i].second.c_str(), i % 20, 1 + i % 5);
    std::fclose(fp);
  }
  if (api.import(list.c_str(), true, false, 0) <= 0) return "the keyword list did not import";
  return "";
}

int Long(const Api& api, const std::vector<std::string>& paragraphs, size_t nMB) {
  for (const bool bOneLine : {false, true}) {
    std::string text;
    while (text.size() < nMB * 1048576) {
      for (const std::string& p : paragraphs) {
        text += p;
        text += bOneLine ? "" : "\n";
        // Paragraphs are added whole, so the text ends at the target size or less than one
        // paragraph (with its line break) beyond it.
        if (text.size() >= nMB * 1048576) break;
      }
    }
    const double fBefore = PeakMB();
    const double fResident = ResidentMB();
    const auto t0 = std::chrono::steady_clock::now();
    const char* sClasses = api.scan(text.c_str(), 0);
    // Measured before the next library call, so the count does not depend on the first answer
    // outliving it.
    const size_t nClasses = sClasses != nullptr ? std::strlen(sClasses) : 0;
    const char* sDetail = api.scanDetail(text.c_str(), 0, 0);
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double fTextMB = static_cast<double>(text.size()) / 1048576.0;
    // Growth is counted from the larger of the old peak and the resident size plus one text. With
    // an old peak of 120, 110 resident, a 16 MB text and a new peak of 190, it is (190 - 126) / 16
    // = 4.0.
    std::printf("%s %.1f MB text: VK_Scan + VK_ScanDetail %.1f s; peak resident %.0f -> %.0f MB (resident before %.0f): "
                "growth %.1fx the text; answers %zu and %zu bytes\n",
                bOneLine ? "one-line" : "lined", fTextMB, fSeconds, fBefore, PeakMB(), fResident,
                (PeakMB() - std::max(fBefore, fResident + fTextMB)) / fTextMB, nClasses,
                sDetail != nullptr ? std::strlen(sDetail) : 0);
  }
  return 0;
}

int Soak(const Api& api, const std::string& root, const std::vector<std::string>& paragraphs, int nSeconds) {
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0};
  const std::string extra = root + "/extra.txt";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop changes it; the rest is captured by reference and must outlive
    // the threads, which the joins below ensure.
    threads.emplace_back([&, t] {
      const int handle = api.newInstance(0);
      const std::string file = root + "/soak" + std::to_string(t) + ".txt";
      // Staggered starts keep the threads on different paragraphs: thread 2 begins at index 1994,
      // modulo the list size.
      size_t k = static_cast<size_t>(t) * 997;
      while (!stop) {
        const std::string& p = paragraphs[k++ % paragraphs.size()];
        // k has already moved past the paragraph in p. Of eight rounds, one scans a file, one
        // scans text and six ask for detail; k = 12 passes 2 as the second argument, k = 13 passes
        // 0.
        switch (k % 8) {
          case 0: {
            if (FILE* fp = std::fopen(file.c_str(), "wb")) {
              for (int i = 0; i < 20; ++i) std::fprintf(fp, "%s\n", paragraphs[(k + static_cast<size_t>(i)) % paragraphs.size()].c_str());
              std::fclose(fp);
            }
            api.scanFileDetail(file.c_str(), handle);
            break;
          }
          case 1:
            // Thread 0 alone writes the shared extra.txt, so no two threads write it at once. It
            // does so on its first round and every 64th after that.
            if (t == 0 && k % 64 == 1) {
              if (FILE* fp = std::fopen(extra.c_str(), "wb")) {
                std::fprintf(fp, "%s extra 1 0\n", p.substr(0, 4).c_str());
                std::fclose(fp);
              }
              api.import(extra.c_str(), false, false, handle);
            }
            api.scan(p.c_str(), handle);
            break;
          default:
            api.scanDetail(p.c_str(), static_cast<int>(k % 4 == 0 ? 2 : 0), handle);
        }
        // Counts rounds, so an import and the scan after it add one together.
        ++calls;
      }
    });
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 10; s <= nSeconds; s += 10) {
    // Waiting for fixed points after t0 keeps the time spent printing from adding up. With 25
    // seconds asked for, lines appear at 10 and 20 and the run then stops.
    std::this_thread::sleep_until(t0 + std::chrono::seconds(s));
    std::printf("%4d s  resident %.0f MB  calls %ld\n", s, ResidentMB(), calls.load());
    std::fflush(stdout);
  }
  stop = true;
  for (std::thread& th : threads) th.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Any word other than soak runs the long measurement.
  const std::string mode = argc > 1 ? argv[1] : "long";
  char sRoot[] = "/tmp/vorskmemXXXXXX";
  if (mkdtemp(sRoot) == nullptr) return 1;
  Api api;
  std::vector<std::string> paragraphs;
  std::string error;
  {
    // The inner block ends this object's life before results are printed.
    benchutil::QuietStdout quiet;
    error = Start(sRoot, api, paragraphs);
  }
  // Stays 1 when Start fails; that path still reaches the removal of the temporary folder.
  int rc = 1;
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
  } else if (mode == "soak") {
    rc = Soak(api, sRoot, paragraphs, argc > 2 ? std::atoi(argv[2]) : 240);
  } else {
    rc = Long(api, paragraphs, argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 16);
  }
  fs::remove_all(sRoot);
  return rc;
}
