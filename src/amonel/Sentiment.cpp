#include "Sentiment.h"

#include "GbkConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "core/TAVRO.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Curly quotes, deleted from texts: “ ” ‘ ’.
const char* const kQuotesGbk[] = {"\xA1\xB0", "\xA1\xB1", "\xA1\xAE", "\xA1\xAF"};
// Sentence delimiters; every one of them ends a sentence like the first.
const char* const kDelimitersGbk[] = {".", "!", "?", ";", "\xA1\xA3", "\xA3\xA1", "\xA3\xBF", "\xA3\xBB", "\xA1\xAD"};
// Clause ends inside a sentence, where a pending negation ends: ，,、；;：: in GBK and in BIG5.
const char* const kClauseEndsGbk[] = {"\xA3\xAC", ",", "\xA1\xA2", "\xA3\xBB", ";", "\xA3\xBA", ":"};
const char* const kClauseEndsBig5[] = {"\xA1\x41", ",", "\xA1\x42", "\xA1\x46", ";", "\xA1\x47", ":"};
// A negation reaches over at most this many words without a value before a content word ends it.
constexpr int kNegationReach = 3;

std::string InEncoding(const char* gbk, SentimentText text) {
  char out[12] = {0};
  if (text == SentimentText::Utf8 && buffer_gbk2utf8(gbk, sizeof out - 1, out) > 0) return out;
  // BIG5 output is never longer than the GBK input (at most 2 bytes here).
  if (text == SentimentText::Big5 && buffer_gbk2big5(gbk, out) > 0) return out;
  return gbk;
}

// Length of the character starting at text[pos]; GBK and BIG5 double-byte characters have a
// lead byte of 0x81 or more followed by a trail byte.
size_t CharLength(const std::string& text, size_t pos, SentimentText enc) {
  unsigned char c = static_cast<unsigned char>(text[pos]);
  size_t n = 1;
  if (enc == SentimentText::Utf8) {
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
  } else if (c >= 0x81) {
    n = 2;
  }
  return pos + n <= text.size() ? n : text.size() - pos;
}

bool MatchesAt(const std::string& text, size_t pos, size_t len, const std::vector<std::string>& set) {
  for (const std::string& s : set)
    if (s.size() == len && text.compare(pos, len, s) == 0) return true;
  return false;
}

std::string FormatValue(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Nouns, verbs, adjectives, idioms, fixed expressions and abbreviations carry content of their
// own; adverbs, particles, pronouns, numbers and the like do not.
bool IsContentTag(const std::string& tag) {
  if (tag.empty()) return false;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(tag[0])));
  return c == 'n' || c == 'v' || c == 'a' || c == 'i' || c == 'l' || c == 'j';
}

bool IsNumericTag(const std::string& tag) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return digit(tag[0]) || (tag[0] == '-' && tag.size() > 1 && digit(tag[1]));
}

}  // namespace

SentimentText SentimentTextOf(int encode) {
  switch (encode) {
    case -1: case 1: case 4: case 5: return SentimentText::Utf8;
    case 2: return SentimentText::Big5;
    default: return SentimentText::Gbk;
  }
}

// Whether a last-error text is one of the trace notes the core's segmentation leaves on success
// ("\n after convert result=... bytes", "\nAfter convert=... bytes").
bool IsCoreTraceNote(const std::string& s) {
  return s.rfind("\n after convert result=", 0) == 0 || s.rfind("\nAfter convert=", 0) == 0;
}

Sentiment::Sentiment(const char* dataPath, int encode)
    : m_dataPath(dataPath ? dataPath : ""), m_encode(encode) {
  m_segment = [](const std::string& text) {
    const std::string sBefore = GetLastErrorMessage();
    const char* r = TAVRO_ParagraphProcess(text.c_str(), 1);
    std::string sResult(r ? r : "");
    // A successful segmentation leaves the caller's last-error text as it was.
    if (IsCoreTraceNote(GetLastErrorMessage())) SetLastErrorMessage(sBefore);
    return sResult;
  };
}

Sentiment::~Sentiment() { Exit(); }

int Sentiment::Init(const std::string& sDataPath, int encode, const std::string& /*unused*/) {
  int r = TAVRO_Init(sDataPath.c_str(), encode, nullptr);
  if (r == 0) {
    AppendLastErrorMessage(" TAVRO Segment init failed! In Data Path=" + sDataPath);
    WriteError(GetLastErrorMessage());
  }
  return r;
}

void Sentiment::Exit() { TAVRO_Exit(); }

int Sentiment::ImportUserDict(const std::string& filePath, bool bSaveDict) {
  return static_cast<int>(TAVRO_ImportUserDict(filePath.c_str(), bSaveDict));
}

const char* Sentiment::GetLastErrorMsg() { return ::GetLastErrorMsg(); }

int Sentiment::DelUsrWord(std::string& sWord, bool bSaveDict) {
  int r = TAVRO_DelUsrWord(sWord.c_str());
  if (r >= 0 && bSaveDict && TAVRO_SaveTheUsrDic() != 1) return -1;
  return r;
}

int Sentiment::DelUsrWord(std::vector<std::string>& sWords, bool bSaveDict) {
  for (const std::string& w : sWords)
    if (TAVRO_DelUsrWord(w.c_str()) < 0) return -1;
  if (bSaveDict && TAVRO_SaveTheUsrDic() != 1) return -1;
  return static_cast<int>(sWords.size());
}

std::vector<std::string> Sentiment::CutContentToSentences(const std::string& sContent) const {
  std::vector<std::string> sentences;
  if (sContent.empty()) return sentences;
  SentimentText enc = SentimentTextOf(m_encode);
  std::vector<std::string> quotes, delimiters;
  for (const char* q : kQuotesGbk) quotes.push_back(InEncoding(q, enc));
  for (const char* d : kDelimitersGbk) delimiters.push_back(InEncoding(d, enc));

  // Quotes and delimiters are single characters, so matching them at character starts only
  // gives the result of deleting the quotes and then cutting at the delimiters, without ever
  // matching across two characters of a double-byte text.
  std::string current;
  for (size_t pos = 0; pos < sContent.size();) {
    size_t len = CharLength(sContent, pos, enc);
    if (MatchesAt(sContent, pos, len, delimiters)) {
      if (!current.empty()) sentences.push_back(current);
      current.clear();
    } else if (!MatchesAt(sContent, pos, len, quotes)) {
      current.append(sContent, pos, len);
    }
    pos += len;
  }
  if (!current.empty()) sentences.push_back(current);
  return sentences;
}

ProcSentResult Sentiment::ProcessSentence(const std::string& sentence, bool bContainAllSentence) const {
  ProcSentResult result;
  if (sentence.empty()) return result;
  const SentimentText enc = SentimentTextOf(m_encode);
  std::vector<std::string> clauseEnds;
  if (enc == SentimentText::Big5) {
    clauseEnds.assign(std::begin(kClauseEndsBig5), std::end(kClauseEndsBig5));
  } else {
    for (const char* d : kClauseEndsGbk) clauseEnds.push_back(InEncoding(d, enc));
  }
  std::vector<std::string> tokens = Split(m_segment(sentence), " ", false);
  bool wanted = false;
  bool removed = false;
  // A negation is pending from its negator to the next value of the same clause; it ends at a
  // clause end and at a content word without a value more than kNegationReach words after it.
  bool negation = false;
  int wordsSinceNegator = 0;
  for (std::string& token : tokens) {
    std::vector<std::string> parts = Split(token, "/", false);
    if (parts.size() != 2) continue;
    const std::string& word = parts[0];
    const std::string& tag = parts[1];
    if (IsNumericTag(tag)) {
      double value = ConvertFromString<double>(tag);
      if (negation) {
        value = -value;
        negation = false;
      }
      if (value > 0) {
        result.posPoint += value;
        token = "<pos value=\"" + FormatValue(value) + "\">" + word + "</pos>";
      } else {
        result.negPoint += value;
        token = "<neg value=\"" + FormatValue(value) + "\">" + word + "</neg>";
      }
      continue;
    }
    if (tag == m_negationName) {
      negation = true;
      wordsSinceNegator = 0;
      token = "<neg_word>" + word + "</neg_word>";
      continue;
    }
    if (negation) {
      ++wordsSinceNegator;
      if (std::find(clauseEnds.begin(), clauseEnds.end(), word) != clauseEnds.end() ||
          (wordsSinceNegator > kNegationReach && IsContentTag(tag)))
        negation = false;
    }
    if (tag == m_removeSentenceName) {
      removed = true;
      token = word;
    } else if (tag == m_objectName) {
      wanted = true;
      result.objects.insert(word);
      token = "<object>" + word + "</object>";
    } else {
      token = word;
    }
  }
  // In the object results a sentence holding a sentence-removal word is dropped whole: it names
  // no object and adds no value. A text scored whole keeps the word as plain text.
  if (removed && !bContainAllSentence) return ProcSentResult();
  if (bContainAllSentence || wanted)
    for (const std::string& token : tokens) result.str += token;
  return result;
}

std::vector<std::string> Split(const std::string& s, const std::string& delim, bool keep_empty) {
  std::vector<std::string> pieces;
  if (delim.empty()) {
    pieces.push_back(s);
    return pieces;
  }
  size_t start = 0;
  while (true) {
    size_t at = s.find(delim, start);
    std::string piece = s.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (keep_empty || !piece.empty()) pieces.push_back(piece);
    if (at == std::string::npos) break;
    start = at + delim.size();
  }
  return pieces;
}

std::string& ReplaceAll(std::string& str, const std::string& old_value, const std::string& new_value) {
  if (old_value.empty()) return str;
  for (size_t at; (at = str.find(old_value)) != std::string::npos;) str.replace(at, old_value.size(), new_value);
  return str;
}

std::string& ReplaceAllDistinct(std::string& str, const std::string& old_value, const std::string& new_value) {
  if (old_value.empty()) return str;
  for (size_t at = 0; (at = str.find(old_value, at)) != std::string::npos; at += new_value.size())
    str.replace(at, old_value.size(), new_value);
  return str;
}
