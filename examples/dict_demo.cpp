// Example client of the double-array dictionary: builds a dictionary from a GBK word list
// ("word freq tag" lines), saves it as a .pdat file, loads it into a fresh object and looks words
// up. Text inside the library is GBK; this program prints UTF-8.
//
//   dict_demo <word list> [work folder]     (work folder: build/dict_demo)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "dict/PDAT.h"

namespace {

std::string Utf8(const std::string& gbk) {
  std::string out;
  return ConvertCodeSet(gbk, "CP936", "UTF-8", out) ? out : gbk;
}

std::string Gbk(const std::string& utf8) {
  std::string out;
  return ConvertCodeSet(utf8, "UTF-8", "CP936", out) ? out : utf8;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <GBK word list> [work folder]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path work = argc > 2 ? argv[2] : "build/dict_demo";
  std::error_code ec;
  fs::create_directories(work, ec);
  // The import writes a normalised copy beside its input, and the library logs into the log
  // folder: keep both inside the work folder.
  const fs::path list = work / "words.txt";
  fs::copy_file(argv[1], list, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  g_sLogPath = fs::absolute(work).string();

  CPDAT builder(0);
  const int count = builder.Import(list.string().c_str(), nullptr);
  std::printf("\nimported %d words from %s\n", count, argv[1]);
  const std::string pdat = (work / "sample.pdat").string();
  if (!builder.Save(pdat.c_str())) {
    std::fprintf(stderr, "save failed: %s\n", Utf8(GetLastErrorMessage()).c_str());
    return 1;
  }
  std::printf("saved %s (%ju bytes, %d cells)\n", pdat.c_str(), static_cast<uintmax_t>(fs::file_size(pdat, ec)),
              builder.GetLowerBound() + 1);

  CPDAT dict(1);  // the mode stored in the file wins
  if (!dict.Load(pdat.c_str())) {
    std::fprintf(stderr, "load failed: %s\n", Utf8(GetLastErrorMessage()).c_str());
    return 1;
  }
  std::printf("loaded it again: %zu words, mode %d\n\n", dict.GetItemCount(), dict.GetMode());

  std::printf("lookups (handle, -1 = not a word):\n");
  const std::vector<std::string> queries = {"北京大学", "北京", "北京大", "自然语言", "中文", "HELLO",
                                            "new york", "New   York", "\"World\"", "词典学"};
  for (const std::string& q : queries) {
    std::printf("  %s -> %d\n", q.c_str(), dict.Find(Gbk(q).c_str()));
  }

  std::printf("\nforward maximum matching:\n");
  for (const std::string& text : {std::string("我在北京大学学习自然语言处理"), std::string("Hello world, 中文分词词典!")}) {
    std::printf("  %s\n  -> %s\n", text.c_str(), Utf8(dict.MMSegment(Gbk(text).c_str(), -1, '/')).c_str());
  }

  std::printf("\nevery dictionary word starting the text 北京大学生:\n");
  unsigned* handles = nullptr;
  unsigned* ends = nullptr;
  unsigned capacity = 0;
  unsigned found = 0;
  const std::string text = Gbk("北京大学生");
  dict.GetWords(text.c_str(), &handles, &ends, &capacity, &found, 0);
  for (unsigned k = 0; k < found; ++k) {
    std::printf("  %s (handle %u)\n", Utf8(text.substr(0, ends[k])).c_str(), handles[k]);
  }
  std::free(handles);
  std::free(ends);
  return 0;
}
