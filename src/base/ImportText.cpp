/*
 * Reads tables kept as text: a line is taken from the stream, then cut into words through a cursor
 * that the caller keeps in *pPos between calls. Brackets let a word hold blanks; NextImportWord
 * takes them off and ImportCopyForm puts them on.
 */
#include "base/ImportText.h"

bool ReadImportLine(FILE* fp, std::string& sLine, size_t nMax) {
  sLine.clear();
  int ch = std::fgetc(fp);
  if (ch == EOF) return false;
  for (; ch != EOF && ch != '\n'; ch = std::fgetc(fp)) {
    // Bytes past nMax are still read, only not kept, so the next call starts at the next line and
    // not in the middle of this one.
    if (sLine.size() < nMax) sLine.push_back(static_cast<char>(ch));
  }
  while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == '\n')) sLine.pop_back();
  return true;
}

void SkipUtf8Bom(std::string& sText) {
  if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0) sText.erase(0, 3);
}

bool NextImportWord(const std::string& sLine, size_t* pPos, std::string& sWord, bool* pBracketed) {
  static const char kSpace[] = " \t\r\n\v\f";
  const size_t begin = sLine.find_first_not_of(kSpace, *pPos);
  sWord.clear();
  if (pBracketed) *pBracketed = false;
  if (begin == std::string::npos) {
    *pPos = sLine.size();
    return false;
  }
  if (sLine[begin] == '[') {
    const size_t close = sLine.find(']', begin + 1);
    // Without a closing bracket the word runs to the end of the line. "[a b]c" gives "a b" and
    // leaves *pPos on "c".
    const size_t end = close == std::string::npos ? sLine.size() : close;
    sWord = sLine.substr(begin + 1, end - begin - 1);
    *pPos = close == std::string::npos ? sLine.size() : close + 1;
    if (pBracketed) *pBracketed = true;
    return true;
  }
  const size_t end = sLine.find_first_of(kSpace, begin);
  sWord = sLine.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  *pPos = end == std::string::npos ? sLine.size() : end;
  return true;
}

void UnderscoreToBlank(std::string& sWord) {
  if (sWord.empty() || static_cast<unsigned char>(sWord[0]) >= 0x80) return;
  for (size_t i = 0; i < sWord.size();) {
    const auto c = static_cast<unsigned char>(sWord[i]);
    // The second byte of a GBK character can be 0x5F, the code of "_", so the pair is skipped
    // whole; replacing that byte would turn it into another character.
    if (c >= 0x80 && i + 1 < sWord.size()) {
      i += 2;
      continue;
    }
    if (c == '_') sWord[i] = ' ';
    ++i;
  }
}

std::string ImportCopyForm(const std::string& sWord) {
  if (!sWord.empty() && static_cast<unsigned char>(sWord[0]) < 0x80 &&
      sWord.find_first_of(" \t") != std::string::npos) {
    return "[" + sWord + "]";
  }
  return sWord;
}
