// A client of the keyword-scan library: imports a keyword list into filter 0, scans a text file (the
// classes hit and the detailed record), then scans a folder on two threads and prints the ranked
// table of the merged results.
// Usage: vorsk_demo <start-dir holding Data> <keyword list> <text file> <folder> <result-folder>
//        [encoding: 0 GBK, 1 UTF-8]
// The keyword list, the text and the printed answers are in the given encoding (UTF-8 by default).
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "VorskAPI.h"

namespace {

std::string Slurp(const char* sFile) {
  std::ifstream in(sFile, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The ranked table is GBK: shown in UTF-8 to a UTF-8 client.
std::string FromGbk(const std::string& s) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  std::string out(s.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(s.data());
  size_t inLeft = s.size();
  char* dst = &out[0];
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s <start-dir> <keyword-list> <text-file> <folder> <result-folder> [encoding]\n",
                 argv[0]);
    return 2;
  }
  const int encoding = argc > 6 ? std::atoi(argv[6]) : 1;
  if (!VK_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "VK_Init failed: %s\n", VK_GetLastErrorMsg());
    return 1;
  }
  std::printf("Keyword lines imported: %d\n", VK_ImportUserDict(argv[2], true, false, 0));

  const std::string text = Slurp(argv[3]);
  std::printf("\nClasses hit in %s: %s\n", argv[3], VK_Scan(text.c_str(), 0));
  std::printf("Detailed record:\n%s\n", VK_ScanDetail(text.c_str(), 0, 0));

  // The scan prints its progress; the table follows it.
  const int found = VK_ScanDir(argv[4], argv[5], nullptr, 2, 0, 0);
  std::fflush(stdout);
  std::printf("\nFolder %s: %d files scanned; ranked hit lines (Result.xls):\n", argv[4], found);
  const std::string table = Slurp((std::string(argv[5]) + "/Result.xls").c_str());
  std::printf("%s\n", encoding == 0 ? table.c_str() : FromGbk(table).c_str());
  VK_Exit();
  return 0;
}
