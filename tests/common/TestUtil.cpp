/*
 * Paths are built on two directory macros, files are read and written in binary mode so bytes stay
 * unchanged, and text is converted by a single iconv call.
 */
#include "TestUtil.h"

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <sstream>

namespace testutil {

std::string Fixture(const std::string& name) { return std::string(TEST_FIXTURES_DIR) + "/" + name; }

std::string SharedData(const std::string& name) { return std::string(SHARED_DATA_DIR) + "/" + name; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Iconv(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  // Room for four bytes per input byte plus 16: two Chinese characters in UTF-8 (6 bytes) get 40,
  // CP936 fills 4, outLeft ends at 36 and the resize keeps 4.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  // Closed before rc is checked, so a failed conversion releases the descriptor too.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace testutil
