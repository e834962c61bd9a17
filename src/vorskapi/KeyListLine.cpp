#include "KeyListLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "VorskText.h"
#include "text/TextNormalize.h"

namespace {

const char kWhite[] = " \t\r\n\f\v";

std::string SkipBom(const std::string& s) {
  return s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? s.substr(3) : s;
}

std::vector<std::string> Tokens(const std::string& s, size_t nMax) {
  std::vector<std::string> out;
  size_t i = 0;
  while (out.size() < nMax) {
    const size_t a = s.find_first_not_of(kWhite, i);
    if (a == std::string::npos) break;
    size_t b = s.find_first_of(kWhite, a);
    if (b == std::string::npos) b = s.size();
    out.push_back(s.substr(a, b - a));
    i = b;
  }
  return out;
}

// A whole integer token.
bool ReadInt(const std::string& s, int& value) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != 0 || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Class, weight and flag from the fields that follow the keyword.
void ReadFields(const std::vector<std::string>& fields, size_t first, _tKeyListLine& out) {
  if (fields.size() > first) out.sClass = fields[first];
  if (fields.size() > first + 1 && ReadInt(fields[first + 1], out.weight) && fields.size() > first + 2) {
    ReadInt(fields[first + 2], out.pinyinFlag);
  }
}

// The text between the first "[" and the first "]" after it, white space normalised; false when
// there is no "]". *pAfter is the position after the "]".
bool Bracketed(const std::string& s, std::string& text, size_t* pAfter) {
  const size_t open = s.find('[');
  const size_t close = open == std::string::npos ? open : s.find(']', open + 1);
  if (close == std::string::npos) return false;
  std::string inner = s.substr(open + 1, close - open - 1);
  StrNormalize(&inner[0]);
  text = inner.c_str();
  *pAfter = close + 1;
  return true;
}

std::string Standard(const std::string& word) { return ScanStandardKeyword(word); }

}  // namespace

_tKeyListLine ReadKeyListLine(const std::string& sLine) {
  _tKeyListLine out;
  const std::string line = SkipBom(sLine);
  const std::vector<std::string> fields = Tokens(line, 4);
  if (fields.empty()) return out;
  std::string keyword = fields[0];
  size_t after = 0;
  if (keyword[0] == '[' && Bracketed(line, keyword, &after)) {
    // The fields after the bracket, so a keyword with blanks keeps the weight and flag written.
    ReadFields(Tokens(line.substr(after), 3), 0, out);
  } else {
    // An opening bracket without its "]" is no part of the keyword.
    if (keyword[0] == '[') keyword.erase(0, 1);
    ReadFields(fields, 1, out);
  }
  out.keyword = Standard(keyword);
  out.written = ScanWrittenKeyword(keyword);
  if (out.keyword.empty() && keyword.empty()) {
    out.kind = _tKeyListLine::kEmpty;
  } else if (out.keyword.find_first_of("+-;") != std::string::npos) {
    out.kind = _tKeyListLine::kRule;
  } else if (out.keyword.size() < 2 || (static_cast<unsigned char>(out.keyword[0]) >= 0x80 && out.keyword.size() <= 2)) {
    out.kind = _tKeyListLine::kTooShort;
  } else {
    out.kind = _tKeyListLine::kKeyword;
  }
  return out;
}

std::string ReadDeleteListLine(const std::string& sLine) {
  const std::string line = SkipBom(sLine);
  const std::vector<std::string> fields = Tokens(line, 1);
  if (fields.empty()) return "";
  std::string keyword = fields[0];
  size_t after = 0;
  if (keyword[0] == '[') Bracketed(line, keyword, &after);
  return Standard(keyword);
}
