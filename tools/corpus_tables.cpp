// Corpus pipeline: derives the count tables of the segmenter from a segmented and tagged corpus in
// the PKU 1998 form (GBK, one paragraph a line, "19980101-01-001-001/m  word/tag  [word/tag ...]nt"),
// and writes the evaluation files of the accuracy harness.
//
//   corpus_tables counts --data DIR --days A-B [--punct FILE] [--extra FILE] [--places FILE] CORPUS OUTDIR
//       words.txt, CoreDict.unig.txt, BiWord.big.txt, CoreDict.pos.txt, TAVRO.ctx.txt (UTF-8).
//       DIR holds charset.type, TAVRO.map and a core dictionary with the class entries; tokens are
//       normalised by the atom stage over it. --punct: "char tagname freq" lines giving each
//       punctuation character its subtype (the corpus tags all punctuation w). --extra: a word
//       list "word freq tag" whose words join the dictionary and the unigram counts (its rare
//       two-character words excepted); --places: another such list, of place names, taken whole.
//   corpus_tables roles --data DIR --days A-B [--names SHAREDDIR] CORPUS OUTDIR
//       nr.role.txt, nr.ctx.txt (UTF-8): person roles of the words the segmenter produces with the
//       path tables of DIR, aligned with the corpus's person names.
//   corpus_tables orgroles --data DIR --days A-B CORPUS OUTDIR
//       nt.role.txt, nt.ctx.txt (UTF-8): organisation roles of the words the segmenter produces with
//       the path and person tables of DIR, aligned with the corpus's organisation names.
//   corpus_tables gold --days A-B [--split-names | --entities] CORPUS RAW GOLD
//       RAW: the paragraphs as plain UTF-8 text; GOLD: their words as word/tag with person names
//       merged into one word, or with --split-names as the corpus writes them (surname, given name);
//       with --entities also each organisation or place compound joined into one word tagged nt or
//       ns (the entities of the scores below).
//   corpus_tables score --days A-B [--split-names] [--entities] CORPUS GOLD OUT
//       word precision, recall, F1 and out-of-vocabulary recall (vocabulary: the words of days
//       A-B, names split with --split-names), tagging accuracy on correctly segmented words,
//       person-name precision and recall (tokens tagged nr: whole names unless --split-names);
//       with --entities also of places (ns), organisations (nt) and times (t).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/Charset.h"
#include "lexicon/LexText.h"
#include "lexicon/POSmap.h"
#include "segmenter/SegPipeline.h"
#include "text/CharClass.h"

namespace {

int Fail(const std::string& s) {
  fprintf(stderr, "corpus_tables: %s\n", s.c_str());
  return 1;
}

// ---- GBK texts of the class entries and role names -------------------------------------------
const char kStart[] = "\xCA\xBC##\xCA\xBC";
const char kEnd[] = "\xC4\xA9##\xC4\xA9";
const char kString[] = "\xCE\xB4##\xB4\xAE";
const char kPerson[] = "\xCE\xB4##\xC8\xCB";
const char kTime[] = "\xCE\xB4##\xCA\xB1";
const char kNumber[] = "\xCE\xB4##\xCA\xFD";
const char kDashRun[] = "\xA1\xAA\xA1\xAA\xA1\xAA";  // ———

// Person roles (data/person/roles.map).
enum Role { S = 0, G1 = 1, G2 = 2, G = 3, GG = 4, P = 5, T = 6, L = 7, R = 8, M = 9, SG = 10, GR = 11, LS = 12,
            FF = 13, JJ = 14, RBOS = 20, REOS = 21, O = 22 };
const char* const kRoleNames[23] = {"S", "G1", "G2", "G", "GG", "P", "T", "L", "R", "M", "SG", "GR",
                                    "LS", "FF", "JJ", "_15", "_16", "_17", "_18", "_19", "BOS", "EOS", "O"};

// ---- Corpus reading --------------------------------------------------------------------------
struct Token {
  std::string word;  // GBK
  std::string tag;
  // The bracketed compound ("[中国/ns 人民/n 银行/n]nt") the token belongs to: its tag ("" outside
  // one) and whether the token opens it.
  std::string group;
  bool groupStart = false;
};
struct Paragraph {
  int day = 0;
  std::vector<Token> tokens;  // compounds unwrapped
};

bool ReadFileBytes(const std::string& sFile, std::string& sText) {
  FILE* fp = fopen(sFile.c_str(), "rb");
  if (fp == nullptr) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) sText.append(buf, n);
  fclose(fp);
  return true;
}

bool WriteUtf8(const std::string& sFile, const std::string& sGbk) {
  std::string sUtf8;
  if (!ConvertCodeSet(sGbk, "CP936", "UTF-8", sUtf8)) {
    fprintf(stderr, "corpus_tables: text of %s not convertible\n", sFile.c_str());
    return false;
  }
  CTableWriter writer;
  return writer.Open(sFile.c_str()) && writer.WriteBytes(sUtf8.data(), sUtf8.size()) && writer.Commit();
}

// Lines of a text, line ends (LF, CR LF) removed.
std::vector<std::string> SplitLines(const std::string& sText) {
  std::vector<std::string> v;
  size_t nPos = 0;
  while (nPos < sText.size()) {
    size_t nEol = sText.find('\n', nPos);
    if (nEol == std::string::npos) nEol = sText.size();
    v.push_back(sText.substr(nPos, nEol - nPos));
    if (!v.back().empty() && v.back().back() == '\r') v.back().pop_back();
    nPos = nEol + 1;
  }
  return v;
}

// Paragraphs of the days nFirst..nLast.
bool ReadCorpus(const std::string& sFile, int nFirst, int nLast, std::vector<Paragraph>& vecOut) {
  std::string sText;
  if (!ReadFileBytes(sFile, sText)) return false;
  for (const std::string& sLine : SplitLines(sText)) {
    std::vector<std::string> vecFields = SplitFields(sLine);
    if (vecFields.size() < 2 || vecFields[0].size() < 8) continue;
    Paragraph para;
    para.day = std::atoi(vecFields[0].substr(6, 2).c_str());
    if (para.day < nFirst || para.day > nLast) continue;
    size_t nGroupFirst = std::string::npos;  // first token of the open compound
    for (size_t f = 1; f < vecFields.size(); f++) {
      std::string s = vecFields[f];
      const bool bOpen = s[0] == '[' && s.size() > 1;
      if (bOpen) s = s.substr(1);
      const size_t nClose = s.rfind(']');
      std::string sGroup;
      if (nClose != std::string::npos && nClose > 0 && s.find('/') < nClose) {
        sGroup = s.substr(nClose + 1);
        s = s.substr(0, nClose);
      }
      const size_t nSlash = s.rfind('/');
      if (nSlash == std::string::npos || nSlash == 0) continue;
      if (bOpen) nGroupFirst = para.tokens.size();
      para.tokens.push_back({s.substr(0, nSlash), s.substr(nSlash + 1), std::string(), false});
      if (!sGroup.empty() && nGroupFirst != std::string::npos) {
        for (size_t t = nGroupFirst; t < para.tokens.size(); t++) para.tokens[t].group = sGroup;
        para.tokens[nGroupFirst].groupStart = true;
        nGroupFirst = std::string::npos;
      }
    }
    if (!para.tokens.empty()) vecOut.push_back(std::move(para));
  }
  return true;
}

bool ParseDays(const std::string& s, int& a, int& b) {
  const size_t d = s.find('-');
  if (d == std::string::npos) return false;
  a = std::atoi(s.substr(0, d).c_str());
  b = std::atoi(s.substr(d + 1).c_str());
  return a >= 1 && b >= a && b <= 31;
}

bool IsNameTag(const std::string& t) { return t == "nr"; }

// Person names of a paragraph. The corpus tags surname and given name apart ("江/nr 泽民/nr") and
// writes neighbouring names without a separator ("朱/nr 建安/nr 汤/nr 民/nr"): within a run of nr
// tokens, a token of at most two characters followed by another such token forms a name with it;
// any other token is a name of its own. Per token: 0 no name, 1 first and 2 second token of a
// two-token name, 3 a one-token name.
enum NameMark { NAME_NONE = 0, NAME_FIRST = 1, NAME_SECOND = 2, NAME_SINGLE = 3 };
std::vector<int> MarkNames(const std::vector<Token>& vecTokens) {
  std::vector<int> v(vecTokens.size(), NAME_NONE);
  for (size_t i = 0; i < vecTokens.size();) {
    if (!IsNameTag(vecTokens[i].tag)) {
      i++;
      continue;
    }
    if (i + 1 < vecTokens.size() && IsNameTag(vecTokens[i + 1].tag) && vecTokens[i].word.size() <= 4 &&
        vecTokens[i + 1].word.size() <= 4) {
      v[i] = NAME_FIRST;
      v[i + 1] = NAME_SECOND;
      i += 2;
    } else {
      v[i++] = NAME_SINGLE;
    }
  }
  return v;
}

// ---- The atom stage over single tokens ---------------------------------------------------------
class CTokenAtoms : public CPreProcess {
 public:
  using CPreProcess::CPreProcess;
  // Atoms of a text (markers excluded) as (start, end, handle, type).
  void Atoms(const std::string& sText, std::vector<word_t>& vecAtoms) {
    vecAtoms.clear();
    AtomSegment(sText.c_str(), 0);
    for (int a = 1; a + 1 < m_nAtomSize; a++) vecAtoms.push_back(m_pAtom[a]);
  }
};

// A unit the runtime can produce: its text (a class entry's name for numbers, times and strings),
// its tag and its number of atoms.
struct Unit {
  std::string text;
  std::string tag;
  int atoms = 1;
  bool name = false;       // part of a two-token person name
  bool nameStart = false;  // its first unit
  bool sentenceEnd = false;  // a single character of class 2
  bool oneCharName = false;  // a person name of one character (江 for 江泽民)
};

struct Normaliser {
  CTokenAtoms* atoms;
  std::vector<word_t> vecAtoms;

  const char* ClassEntry(int handle) const {
    if (handle == gUnknown_m_ID) return kNumber;
    if (handle == gUnknown_t_ID) return kTime;
    if (handle == gUnknown_x_ID) return kString;
    if (handle == gPunctation_WP_ID) return kDashRun;
    return nullptr;
  }
  // Appends the units of one token: the class entry for a token that is one number, time or
  // string atom; the token itself when its first atom can start a dictionary word; else its atoms.
  void Add(const Token& tok, bool bName, bool bNameStart, std::vector<Unit>& vecUnits) {
    atoms->Atoms(tok.word, vecAtoms);
    if (vecAtoms.empty()) return;
    const size_t nFirstUnit = vecUnits.size();
    const word_t& a0 = vecAtoms[0];
    const int t = a0.type;
    const bool bClassAtom = a0.handle == gUnknown_t_ID || a0.handle == gUnknown_x_ID ||
                            (a0.handle == gUnknown_m_ID && t != 9);
    const bool bNoWords = t == C_PUNCT || t == C_SENT_END || t == C_JOINER || t == C_DASH || t == C_BLANK;
    if (vecAtoms.size() == 1 || !(bClassAtom || bNoWords)) {
      Unit u;
      const char* sClass = vecAtoms.size() == 1 ? ClassEntry(a0.handle) : nullptr;
      u.text = sClass != nullptr ? std::string(sClass) : tok.word;
      u.tag = tok.tag;
      u.atoms = static_cast<int>(vecAtoms.size());
      u.name = bName;
      u.sentenceEnd = vecAtoms.size() == 1 && t == 2;
      u.nameStart = bNameStart;
      vecUnits.push_back(u);
      return;
    }
    for (const word_t& a : vecAtoms) {
      Unit u;
      const char* sClass = ClassEntry(a.handle);
      u.text = sClass != nullptr ? std::string(sClass)
                                 : tok.word.substr(static_cast<size_t>(a.start), static_cast<size_t>(a.end - a.start));
      u.tag = tok.tag;
      u.name = bName;
      u.sentenceEnd = a.type == C_SENT_END;
      u.nameStart = bNameStart && vecUnits.size() == nFirstUnit;
      vecUnits.push_back(u);
    }
  }
};

// Splits a paragraph's units into the pieces the runtime makes: after a class-2 character with
// more than five atoms (the start marker included) before it in the piece.
void Pieces(const std::vector<Unit>& vecUnits, std::vector<std::pair<size_t, size_t>>& vecPieces) {
  vecPieces.clear();
  size_t nBegin = 0;
  int nAtoms = 1;
  for (size_t i = 0; i < vecUnits.size(); i++) {
    const bool bEnd = vecUnits[i].sentenceEnd && nAtoms > 5;
    nAtoms += vecUnits[i].atoms;
    if (bEnd) {
      vecPieces.push_back({nBegin, i + 1});
      nBegin = i + 1;
      nAtoms = 1;
    }
  }
  if (nBegin < vecUnits.size()) vecPieces.push_back({nBegin, vecUnits.size()});
}

// GBK characters of a text.
std::vector<std::string> Chars(const std::string& s) {
  std::vector<std::string> v;
  for (size_t i = 0; i < s.size();) {
    const size_t n = (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    v.push_back(s.substr(i, n));
    i += n;
  }
  return v;
}

struct Options {
  std::string data, days, punct, extra, places, names;
  bool splitNames = false;  // gold and vocabulary with person names as the corpus writes them
  bool entities = false;    // gold with compounds of organisations and places joined; entity scores
  std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) o.data = argv[++i];
    else if (a == "--days" && i + 1 < argc) o.days = argv[++i];
    else if (a == "--punct" && i + 1 < argc) o.punct = argv[++i];
    else if (a == "--extra" && i + 1 < argc) o.extra = argv[++i];
    else if (a == "--places" && i + 1 < argc) o.places = argv[++i];
    else if (a == "--names" && i + 1 < argc) o.names = argv[++i];
    else if (a == "--split-names") o.splitNames = true;
    else if (a == "--entities") o.entities = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-') return false;
    else o.files.push_back(a);
  }
  return true;
}

// Paragraphs of the --days range of the corpus (the first file argument); false, with a message,
// when the arguments do not fit the command or the corpus cannot be read.
bool ReadDays(const Options& o, size_t nFiles, bool bData, const char* sCommand, std::vector<Paragraph>& vecParas) {
  int nFirst, nLast;
  if (o.files.size() != nFiles || !ParseDays(o.days, nFirst, nLast) || (bData && o.data.empty())) {
    Fail(std::string("usage: ") + sCommand);
    return false;
  }
  if (!ReadCorpus(o.files[0], nFirst, nLast, vecParas)) {
    Fail("cannot read " + o.files[0]);
    return false;
  }
  return true;
}

// Reads a UTF-8 file's lines as GBK (lines that do not convert are skipped).
std::vector<std::string> ReadUtf8Lines(const std::string& sFile) {
  std::vector<std::string> vecLines;
  std::string sText, sGbk;
  if (!ReadFileBytes(sFile, sText)) return vecLines;
  for (const std::string& sLine : SplitLines(sText)) {
    if (ConvertCodeSet(sLine, "UTF-8", "CP936", sGbk)) vecLines.push_back(sGbk);
  }
  return vecLines;
}

// A word usable as a key of the text imports: no blanks, no ASCII '@' (the pair separator), not a
// comment, not bracketed.
bool UsableKey(const std::string& s) {
  return !s.empty() && s[0] != '#' && s[0] != '[' && s.find_first_of(" \t@") == std::string::npos;
}

// Tag name of a unit: a class entry carries its class's tag, a punctuation mark its subtype (also
// the ％ cut off a number token tagged m), every other unit its corpus tag.
std::string TagName(const std::string& sCorpusTag, const std::string& sWord, const CPOSmap& map,
                    const std::unordered_map<std::string, std::string>& punct) {
  if (sWord == kNumber) return "m";
  if (sWord == kTime) return "t";
  if (sWord == kString) return "nx";
  auto it = punct.find(sWord);
  if (it != punct.end()) return it->second;
  if (sCorpusTag == "w") return "w";
  const unsigned char id = map.GetID(sCorpusTag.c_str());
  return id == 255 ? std::string("n") : sCorpusTag;
}

// Two-character words of the word list with a lower count than this stay out, except nouns (see
// kMinGivenNameUses). (Measured on 21-27 January with tables of 1-20: word F1 0.9564 with every
// word, 0.9589 from 4, 0.9588 from 5, 0.9583 from 10, 0.9562 from 30; on 1-7 with 8-27: 0.9656 to
// 0.9666 from 5. Later, with the rules below: every word 0.9677 to 0.9659, every noun and verb
// 0.9666, every noun 0.9677.)
const long kMinShortListCount = 5;
// A rarely counted two-character noun of the word list stays out when both its characters are
// given-name characters of the corpus's names, each used at least this often (志峰, 竹君, 冰岩: the
// list's nouns include given names). (Measured on 21-27 / 14-20 January with tables of 1-20 / 1-13,
// every noun admitted: OOV recall 0.7884 to 0.7963 / 0.7724 to 0.7809, person F 0.8599 to 0.8586 /
// 0.7996 to 0.7964; with this check from 3: OOV 0.7959 / 0.7806, person F 0.8595 / 0.7996.)
const long kMinGivenNameUses = 3;
// Compounds of the word list made of corpus words (航天飞机, 复合材料, 年富力强) join when the
// list counts them at least this often, by the list's tag; compounds of other tags stay out. The
// training days write list compounds of these tags and counts mostly whole, those of nt (人民代表大会
// 常务委员会, 文汇出版社) and ns nearly always in parts. (Measured on 21-27 / 14-20 January with
// tables of 1-20 / 1-13, from nouns from 30 only: OOV recall 0.7759 to 0.7830 / 0.7595 to 0.7670,
// word F1 0.9671 to 0.9674 / 0.9659 to 0.9663, tagging 0.9451 to 0.9449 / 0.9417 either way; every
// tag from 30: 0.7823 / 0.7651, F1 0.9670 / 0.9658; nt added: F1 -0.0004 on both; idioms from 0:
// F1 -0.0011 / -0.0018.)
struct CompoundMinimum {
  const char* tag;
  long count;
};
const CompoundMinimum kCompoundMinimums[] = {{"n", 30}, {"nz", 30}, {"l", 5}, {"i", 5}, {"m", 5}};
// The word list tags as person names many two-character words that are none (子宫, 王朝, 孙女, 韩元).
// Such a list "name" counted at least kMinListNameWordCount times joins as a noun even when it starts
// with a surname, unless its second character is a given-name character of the corpus's names used
// kMaxGivenNameUses times or more (孔明, 孙权, 张飞 stay names). (Measured on 21-27 / 14-20 January
// as above, after the compounds: without the check on the second character OOV recall 0.7830 to
// 0.7871 / 0.7670 to 0.7708, person F 0.8582 to 0.8608 / 0.8001 to 0.7968; from 100 or 300 less
// OOV recall and as low a person F. With the idioms below: no check 0.7895 / 0.7726, person F
// 0.8601 / 0.7978; the check from 10: 0.7884 / 0.7724, 0.8599 / 0.7996; from 3: 0.7868 / 0.7703,
// 0.8584 / 0.8009.)
const long kMinListNameWordCount = 30;
const long kMaxGivenNameUses = 10;
// Four-character list "names" counted at least this often are nearly all idioms (年富力强, 任重道远,
// 克己奉公) or transliterations (贝克汉姆, which the name recogniser handles): the former join as
// idioms. (Measured as above: OOV recall 0.7871 to 0.7895 / 0.7708 to 0.7726, word F1 +0.0001,
// tagging -0.0001; tagged l instead: tagging a further -0.0001.)
const long kMinListNameIdiomCount = 5;

// A character ends places when the corpus's words of three or more characters ending in it are
// places in this share of their records or more (村, 县, 镇; not 人, 水, 场). (Chosen on 21-27
// January with tables of 1-20 among 0.1, 0.2, 0.3 and 0.5 for the list "names" below: place F
// 0.9050 to 0.9055, 0.9057, 0.9059, 0.9057; organisation F 0.7868 to 0.7865.)
const double kMinLastCharPlaceShare = 0.3;

// The word without its place-type suffix (市, 县, 自治区...); false when it has none.
bool PlaceStem(const std::string& sWord, std::string& sStem) {
  std::vector<char> sRet(sWord.size() + 1), sSuffix(sWord.size() + 1);
  PostfixSplit(sWord.c_str(), sRet.data(), sSuffix.data());
  sStem = sRet.data();
  return sSuffix[0] != 0;
}

// A text of exactly n double-byte characters.
bool IsChineseChars(const std::string& s, size_t n) {
  if (s.size() != 2 * n) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    if (static_cast<unsigned char>(s[i]) < 0x80) return false;
  }
  return true;
}
bool IsTwoChineseChars(const std::string& s) { return IsChineseChars(s, 2); }

// Longest list word checked against the corpus's split strings (8 GBK characters).
const size_t kMaxSplitBytes = 16;

std::vector<Token> GoldWords(const Paragraph& para);

// Place names of the corpus and their one-character suffixes: per character, how often the corpus
// writes it as a token of its own after a place (长江/ns 口/n, 北京/ns 人/n) and how many of its
// places are another of its places and the character (北京市, 天津港).
struct PlaceSuffixes {
  std::unordered_set<std::string> places;
  std::unordered_map<std::string, long> apart, joined;
  static long Count(const std::unordered_map<std::string, long>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? 0L : it->second;
  }
  long Apart(const std::string& c) const { return Count(apart, c); }
  long Joined(const std::string& c) const { return Count(joined, c); }
};
PlaceSuffixes CountPlaceSuffixes(const std::vector<Paragraph>& vecParas) {
  PlaceSuffixes r;
  for (const Paragraph& para : vecParas) {
    for (size_t t = 0; t < para.tokens.size(); t++) {
      const Token& tok = para.tokens[t];
      if (tok.tag != "ns") continue;
      r.places.insert(tok.word);
      if (t + 1 < para.tokens.size() && Chars(para.tokens[t + 1].word).size() == 1) r.apart[para.tokens[t + 1].word]++;
    }
  }
  for (const std::string& w : r.places) {
    const std::vector<std::string> c = Chars(w);
    if (c.size() >= 3 && r.places.count(w.substr(0, w.size() - c.back().size()))) r.joined[c.back()]++;
  }
  return r;
}

// A name the corpus writes as one token is a person word in the tag records, so a word the corpus
// tags a name in most of its records and otherwise now and then a place or noun (内塔尼亚胡: 71 nr,
// 22 ns) would keep only its stray tags. Such a word's records become person records: the word is
// tagged a name as the corpus mostly tags it.
void RetagNameWords(const std::vector<Paragraph>& vecParas, std::map<std::pair<std::string, std::string>, long>& posRecords) {
  std::unordered_map<std::string, long> nameTokens;
  for (const Paragraph& para : vecParas) {
    const std::vector<int> vecMarks = MarkNames(para.tokens);
    for (size_t t = 0; t < para.tokens.size(); t++) {
      if (vecMarks[t] == NAME_SINGLE && Chars(para.tokens[t].word).size() >= 2) nameTokens[para.tokens[t].word]++;
    }
  }
  for (const auto& kv : nameTokens) {
    auto first = posRecords.lower_bound({kv.first, std::string()});
    long nOther = 0;
    auto it = first;
    for (; it != posRecords.end() && it->first.first == kv.first; ++it) nOther += it->second;
    if (nOther == 0 || nOther >= kv.second) continue;
    posRecords.erase(first, it);
    posRecords[{kv.first, "nr"}] += nOther;
  }
}

// ---- counts ---------------------------------------------------------------------------------------
int Counts(const Options& o) {
  std::vector<Paragraph> vecParas;
  if (!ReadDays(o, 2, true, "counts", vecParas)) return 1;
  CSegPipeline pipeline;
  std::string sError;
  if (!pipeline.Load(o.data, CSegPipeline::ATOMS, sError)) return Fail(sError);
  CPOSmap map;
  if (!map.Load((o.data + "/TAVRO.map").c_str())) return Fail("cannot load TAVRO.map");
  std::unordered_map<std::string, std::string> punct;
  std::vector<std::pair<std::string, std::string>> vecSeedRecords;
  if (!o.punct.empty()) {
    for (const std::string& sLine : ReadUtf8Lines(o.punct)) {
      std::vector<std::string> f = SplitFields(sLine);
      if (f.size() < 2 || f[0][0] == '#') continue;
      vecSeedRecords.push_back({f[0], f[1]});
      if (f[1].size() > 1 && f[1][0] == 'w') punct[f[0]] = f[1];
    }
  }
  CTokenAtoms atoms(pipeline.GetCharset(), pipeline.GetCoreDict());
  Normaliser norm{&atoms, {}};
  std::map<std::string, long> unigram;
  std::map<std::pair<std::string, std::string>, long> bigram;
  std::map<std::pair<std::string, std::string>, long> posRecords;
  std::map<std::pair<std::string, std::string>, long> context;
  std::set<std::string> setWords;
  std::vector<Unit> vecUnits;
  std::vector<std::pair<size_t, size_t>> vecPieces;
  for (const Paragraph& para : vecParas) {
    vecUnits.clear();
    const std::vector<int> vecMarks = MarkNames(para.tokens);
    for (size_t t = 0; t < para.tokens.size(); t++) {
      // Every name is one person word for the tags and stays in characters for the path, so that
      // the role tagger learns its parts (also of one-token names: 克林顿). A name of one character
      // (江 for 江泽民, 赵 in 赵家) is a word of its own at run time, so it is the character that
      // gets the person tag (measured: person recall 0.784 to 0.818, precision 0.886 to 0.854).
      const bool bName = vecMarks[t] != NAME_NONE;
      const size_t nBefore = vecUnits.size();
      norm.Add(para.tokens[t], bName, vecMarks[t] == NAME_FIRST || vecMarks[t] == NAME_SINGLE, vecUnits);
      if (vecMarks[t] == NAME_SINGLE && vecUnits.size() == nBefore + 1 && vecUnits.back().text.size() == 2) {
        vecUnits.back().oneCharName = true;
      }
    }
    Pieces(vecUnits, vecPieces);
    for (const auto& piece : vecPieces) {
      // Path statistics: names in characters; tag statistics: each name one person word.
      std::vector<std::string> vecPath{kStart};
      std::vector<std::pair<std::string, std::string>> vecTagged{{kStart, "bos"}};
      for (size_t i = piece.first; i < piece.second; i++) {
        const Unit& u = vecUnits[i];
        if (u.oneCharName) {
          vecPath.push_back(u.text);
          vecTagged.push_back({u.text, "nr"});
          continue;
        }
        if (u.name) {
          for (const std::string& c : Chars(u.text)) vecPath.push_back(c);
          if (u.nameStart || i == piece.first) vecTagged.push_back({kPerson, "nr"});
          continue;
        }
        vecPath.push_back(u.text);
        vecTagged.push_back({u.text, TagName(u.tag, u.text, map, punct)});
      }
      vecPath.push_back(kEnd);
      vecTagged.push_back({kEnd, "eos"});
      for (size_t i = 0; i < vecPath.size(); i++) {
        if (!UsableKey(vecPath[i])) continue;
        unigram[vecPath[i]]++;
        setWords.insert(vecPath[i]);
        if (i + 1 < vecPath.size() && UsableKey(vecPath[i + 1])) bigram[{vecPath[i], vecPath[i + 1]}]++;
      }
      for (size_t i = 0; i < vecTagged.size(); i++) {
        if (UsableKey(vecTagged[i].first)) posRecords[vecTagged[i]]++;
        if (i + 1 < vecTagged.size()) context[{vecTagged[i].second, vecTagged[i + 1].second}]++;
      }
    }
  }
  RetagNameWords(vecParas, posRecords);
  // The seed records (class entries, punctuation subtypes) of words the corpus did not tag.
  {
    std::set<std::string> setTagged;
    for (const auto& kv : posRecords) setTagged.insert(kv.first.first);
    for (const auto& rec : vecSeedRecords) {
      if (setTagged.count(rec.first) == 0) {
        posRecords[rec] += 1;
        if (unigram.count(rec.first) == 0) unigram[rec.first] = 1;
        setWords.insert(rec.first);
      }
    }
  }
  // Extra vocabulary: words and counts of another word list join the dictionary and the unigram.
  // Only words the corpus's standard would keep whole are taken: not person names, and not
  // compounds that split into corpus words of two or more characters each (中国人民 = 中国 人民),
  // except frequent ones of the tags in kCompoundMinimums.
  if (!o.extra.empty() || !o.places.empty()) {
    std::set<std::string> setCorpusWords = setWords;
    auto isCompound = [&](const std::string& w) {
      // reach[k]: the first k bytes split into corpus words of at least two characters.
      std::vector<char> reach(w.size() + 1, 0);
      reach[0] = 1;
      for (size_t a = 0; a < w.size(); a++) {
        if (!reach[a]) continue;
        for (size_t b = a + 4; b <= w.size(); b++) {
          if (b - a < w.size() && setCorpusWords.count(w.substr(a, b - a))) reach[b] = 1;
        }
      }
      return reach[w.size()] != 0;
    };
    // Strings the corpus writes as two or more tokens (回/v 应/v): a list word seen split is a word
    // the corpus's standard does not keep whole.
    // (Measured: excluding words seen split once beats twice, F1 0.957 to 0.956.)
    std::unordered_set<std::string> splitSeen;
    // Person names of the corpus: a list word that is one of them is a person word (内塔尼亚胡,
    // whatever the list's tag), also when the list tags it a name. (Measured: person F 0.836 to
    // 0.846; leaving such words out instead: 0.838.)
    std::unordered_set<std::string> setNames;
    for (const Paragraph& para : vecParas) {
      for (const Token& t : GoldWords(para)) {
        if (t.tag == "nr") setNames.insert(t.word);
      }
    }
    // The word list tags as person names many words that are none (桂花, 巧克力, 玉溪): a list
    // "name" of two or three characters is taken for one only when it starts with a surname of the
    // corpus's names (or is all transliteration characters, which the name recogniser handles);
    // the others join as ordinary words. Longer list "names" stay out. (Measured on 21-27 January
    // with tables of 1-20: word F1 0.9657 to 0.9668, OOV recall 0.7545 to 0.7713, person F 0.8548
    // to 0.8577; taking only surnames seen 2 or more times: person F 0.853; adding the
    // transliterations as person words: person precision 0.848 to 0.842.)
    std::unordered_set<std::string> setSurnames;
    for (const Paragraph& para : vecParas) {
      const std::vector<int> vecMarks = MarkNames(para.tokens);
      for (size_t t = 0; t < para.tokens.size(); t++) {
        if (vecMarks[t] == NAME_FIRST) setSurnames.insert(para.tokens[t].word);
      }
    }
    // Characters of the corpus's given names (the second token of a surname and given name) with
    // their number of uses.
    std::unordered_map<std::string, long> givenChars;
    for (const Paragraph& para : vecParas) {
      const std::vector<int> vecMarks = MarkNames(para.tokens);
      for (size_t t = 0; t < para.tokens.size(); t++) {
        if (vecMarks[t] != NAME_SECOND) continue;
        for (const std::string& c : Chars(para.tokens[t].word)) givenChars[c]++;
      }
    }
    auto givenUses = [&](const std::string& c) {
      auto it = givenChars.find(c);
      return it == givenChars.end() ? 0L : it->second;
    };
    auto compoundJoins = [](const std::string& sTag, long nCount) {
      for (const CompoundMinimum& m : kCompoundMinimums) {
        if (sTag == m.tag) return nCount >= m.count;
      }
      return false;
    };
    auto listNameStaysOut = [&](const std::string& w) {
      if (w.size() > 6 || IsAllForeign(w.c_str())) return true;
      return setSurnames.count(w.substr(0, 2)) > 0 || (w.size() == 6 && setSurnames.count(w.substr(0, 4)) > 0);
    };
    for (const Paragraph& para : vecParas) {
      for (size_t a = 0; a < para.tokens.size(); a++) {
        std::string s = para.tokens[a].word;
        for (size_t b = a + 1; b < para.tokens.size() && s.size() + para.tokens[b].word.size() <= kMaxSplitBytes; b++) {
          s += para.tokens[b].word;
          splitSeen.insert(s);
        }
      }
    }
    // A place name and a character after it: the corpus writes some such characters as a token of
    // their own after a place (长江/ns 口/n, 北京/ns 人/n), others as part of the name (北京市/ns,
    // 天津港/ns). A list word of a corpus place and a character the corpus writes apart more often
    // than joined is two tokens by its standard. (Measured on 21-27 January with tables of 1-20:
    // place F 0.8786 to 0.8791, word F1 unchanged; on 28-31 with tables of 1-27: place F 0.877 to
    // 0.886, word F1 0.9676 to 0.9680, mostly 长江口.)
    const PlaceSuffixes suffixes = CountPlaceSuffixes(vecParas);
    const std::unordered_set<std::string>& setCorpusPlaces = suffixes.places;
    auto placeSuffixSplit = [&](const std::string& w) {
      const std::vector<std::string> c = Chars(w);
      if (c.size() < 3 || !setCorpusPlaces.count(w.substr(0, w.size() - c.back().size()))) return false;
      return suffixes.Apart(c.back()) > suffixes.Joined(c.back());
    };
    // Per last character, the corpus's words of three or more characters ending in it: all, and
    // those tagged a place. A list "name" of three characters with a place-type suffix is a place
    // only when the corpus's words ending in that character are places in kMinLastCharPlaceShare
    // of their records or more (村, 县; not 人, 水: 家里人, 牧羊人, 凉开水 are nouns).
    std::unordered_map<std::string, std::pair<long, long>> lastChars;
    for (const Paragraph& para : vecParas) {
      for (const Token& t : para.tokens) {
        const std::vector<std::string> c = Chars(t.word);
        if (c.size() < 3) continue;
        auto& n = lastChars[c.back()];
        n.first++;
        if (t.tag == "ns") n.second++;
      }
    }
    auto endsPlaces = [&](const std::string& w) {
      auto it = lastChars.find(Chars(w).back());
      return it != lastChars.end() &&
             static_cast<double>(it->second.second) >= kMinLastCharPlaceShare * static_cast<double>(it->second.first);
    };
    // The place list's names and their stems (玉溪市, 玉溪).
    std::unordered_set<std::string> setPlaceList;
    for (const std::string& sLine : ReadUtf8Lines(o.places)) {
      std::vector<std::string> f = SplitFields(sLine);
      std::string sStem;
      if (!f.empty()) setPlaceList.insert(f[0]);
      if (!f.empty() && PlaceStem(f[0], sStem)) setPlaceList.insert(sStem);
    }
    // The word list's two-character words that it counts rarely are mostly phrases the corpus
    // writes in two tokens (录/v 下/v, 舞/v 龙/n); the place list has no counts and no minimum.
    for (const auto& list : {std::make_pair(o.places, 0L), std::make_pair(o.extra, kMinShortListCount)}) {
      if (list.first.empty()) continue;
      size_t nAdded = 0, nSplit = 0;
      std::vector<std::string> vecLines = ReadUtf8Lines(list.first);
      if (list.first == o.places) {
        // A place name without its type suffix (玉溪市 -> 玉溪, 灵寿县 -> 灵寿) is the name as
        // running text uses it. (Measured as above: OOV recall +0.004, word F1 +0.0003.)
        const size_t nNames = vecLines.size();
        for (size_t k = 0; k < nNames; k++) {
          std::vector<std::string> f = SplitFields(vecLines[k]);
          std::string sStem;
          if (f.size() >= 3 && PlaceStem(f[0], sStem) && sStem.size() >= 4) {
            vecLines.push_back(sStem + " " + f[1] + " " + f[2]);
          }
        }
      }
      for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 3 || !UsableKey(f[0]) || f[0].size() < 4) continue;
        const long nCount = atol(f[1].c_str());
        if (IsTwoChineseChars(f[0]) && nCount < list.second &&
            (f[2] != "n" || (givenUses(f[0].substr(0, 2)) >= kMinGivenNameUses &&
                             givenUses(f[0].substr(2)) >= kMinGivenNameUses))) {
          continue;
        }
        const bool bKnownName = setNames.count(f[0]) > 0;
        if ((f[2] == "nr" || f[2] == "nrfg" || f[2] == "nrt") && !bKnownName) {
          if (IsChineseChars(f[0], 4) && nCount >= kMinListNameIdiomCount && !IsAllForeign(f[0].c_str())) {
            f[2] = "i";
          } else if (IsTwoChineseChars(f[0]) && nCount >= kMinListNameWordCount && !IsAllForeign(f[0].c_str()) &&
                     givenUses(f[0].substr(2)) < kMaxGivenNameUses) {
            f[2] = "n";
          } else {
            if (listNameStaysOut(f[0])) continue;
            // Three characters ending in a place suffix (大涧村, 塔尔寺) are mostly places.
            std::string sStem;
            f[2] = f[0].size() >= 6 && PlaceStem(f[0], sStem) && endsPlaces(f[0]) ? "ns" : "n";
          }
        }
        if (setWords.count(f[0])) continue;
        // The word list's two-character "places" that the place list does not hold are mostly
        // ordinary words or pieces of names (山岭, 海鲜, 蓉蓉 of a given name): they join as
        // nouns. (Measured on 21-27 January with tables of 1-20: place F 0.868 to 0.879, person F and
        // word F1 unchanged; leaving them out: the same place F, word F1 0.9680 to 0.9675.)
        if (list.first == o.extra && f[2] == "ns" && IsTwoChineseChars(f[0]) && setPlaceList.count(f[0]) == 0) {
          f[2] = "n";
        }
        // So are its "places" of three or more characters that the place list does not hold when
        // the corpus's words ending in their last character are seldom places (上半场, 葡萄园,
        // 入海口). (Chosen on 21-27 January with tables of 1-20: place F 0.9059 to 0.9073,
        // organisation F 0.7865 to 0.7867, word F1 unchanged; three characters only: 0.9066.)
        if (list.first == o.extra && f[2] == "ns" && Chars(f[0]).size() >= 3 && setPlaceList.count(f[0]) == 0 &&
            !endsPlaces(f[0])) {
          f[2] = "n";
        }
        if (isCompound(f[0]) && !compoundJoins(f[2], nCount)) continue;
        if (bKnownName) f[2] = "nr";
        auto itSplit = splitSeen.find(f[0]);
        if (itSplit != splitSeen.end() || placeSuffixSplit(f[0])) {
          nSplit++;
          continue;
        }
        // Words that the atom stage turns into a class entry (一九九八年, 三十一日) or that it can
        // never produce as one word stay out, as the corpus's own tokens do.
        vecUnits.clear();
        Token tok{f[0], f[2], std::string(), false};
        norm.Add(tok, false, false, vecUnits);
        if (vecUnits.size() != 1 || vecUnits[0].text != f[0]) continue;
        setWords.insert(f[0]);
        // One count: the list's own counts come from other text and, scaled to the corpus, give
        // about 1 to nearly every word (measured: no better than a flat 1).
        unigram[f[0]] += 1;
        const std::string sTag = map.GetID(f[2].c_str()) != 255 ? f[2] : std::string("n");
        posRecords[{f[0], sTag}] += 1;
        nAdded++;
      }
      fprintf(stderr, "corpus_tables counts: %zu words of %s added, %zu seen split\n", nAdded, list.first.c_str(), nSplit);
    }
  }
  std::string sWords = "# Words of the core dictionary from the corpus (written by tools/corpus_tables.sh).\n";
  std::string sUnig, sBig, sPos, sCtx;
  for (const std::string& w : setWords) sWords += w + "\n";
  for (const auto& kv : unigram) sUnig += kv.first + " " + std::to_string(kv.second) + "\n";
  for (const auto& kv : bigram) sBig += kv.first.first + "@" + kv.first.second + " " + std::to_string(kv.second) + "\n";
  for (const auto& kv : posRecords) {
    sPos += kv.first.first + " " + kv.first.second + " " + std::to_string(kv.second) + "\n";
  }
  for (const auto& kv : context) {
    sCtx += kv.first.first + " " + kv.first.second + " " + std::to_string(kv.second) + "\n";
  }
  const std::string d = o.files[1] + "/";
  if (!WriteUtf8(d + "words.txt", sWords) || !WriteUtf8(d + "CoreDict.unig.txt", sUnig) ||
      !WriteUtf8(d + "BiWord.big.txt", sBig) || !WriteUtf8(d + "CoreDict.pos.txt", sPos) ||
      !WriteUtf8(d + "TAVRO.ctx.txt", sCtx)) {
    return Fail("cannot write into " + o.files[1]);
  }
  fprintf(stderr, "corpus_tables counts: %zu paragraphs, %zu words, %zu pairs, %zu tag records\n", vecParas.size(),
          setWords.size(), bigram.size(), posRecords.size());
  return 0;
}

// ---- roles ----------------------------------------------------------------------------------------
struct NameSpan {
  int start, end, surnameEnd;  // surnameEnd == start: no surname token
  bool japanese;
};

// Text of a path word in the role tables: the class entry of a marker, number, time, string or
// person word, else its text.
std::string PathWordText(const word_t& x, const std::string& sText) {
  if (x.type == ATOM_SENT_BEGIN) return kStart;
  if (x.type == ATOM_SENT_END) return kEnd;
  if (x.handle == gUnknown_m_ID) return kNumber;
  if (x.handle == gUnknown_t_ID) return kTime;
  if (x.handle == gUnknown_x_ID) return kString;
  if (x.handle == gUnknown_nr_ID) return kPerson;
  return sText.substr(static_cast<size_t>(x.start), static_cast<size_t>(x.end - x.start));
}

// Key of a path word in a role table: its text, or "" for a word the table cannot hold.
std::string RoleKey(const word_t& x, const std::string& sText) {
  const std::string sWord = PathWordText(x, sText);
  return UsableKey(sWord) && x.handle >= 0 ? sWord : std::string();
}

// The roles of a table's start marker, end marker and ordinary words.
struct MarkerRoles {
  int bos, eos, other;
};

// The path words of a paragraph's text with the pieces' markers (person names merged when
// bPerson), and their first roles: the markers', every other word ordinary.
void RoleWords(CSegPipeline& pipeline, const std::string& sText, bool bPerson, MarkerRoles roles,
               std::vector<word_t>& vecWords, std::vector<int>& vecRoles) {
  pipeline.Process(sText.c_str(), vecWords, bPerson, false, true);
  vecRoles.assign(vecWords.size(), roles.other);
  for (size_t i = 0; i < vecWords.size(); i++) {
    if (vecWords[i].type == ATOM_SENT_BEGIN) vecRoles[i] = roles.bos;
    if (vecWords[i].type == ATOM_SENT_END) vecRoles[i] = roles.eos;
  }
}

// Single characters of a UTF-8 list file (first field of each line, "#" lines skipped).
void ListChars(const std::string& sFile, size_t nSkip, std::vector<std::string>& vecOut) {
  std::vector<std::string> vecLines = ReadUtf8Lines(sFile);
  for (size_t i = nSkip; i < vecLines.size(); i++) {
    std::vector<std::string> f = SplitFields(vecLines[i]);
    if (!f.empty() && f[0][0] != '#') vecOut.push_back(f[0]);
  }
}

// Characters with fewer role records than this are rare: the name lists add to their roles.
const long kRareRoleCount = 3;

int Roles(const Options& o) {
  std::vector<Paragraph> vecParas;
  if (!ReadDays(o, 2, true, "roles", vecParas)) return 1;
  CSegPipeline pipeline;
  std::string sError;
  if (!pipeline.Load(o.data, CSegPipeline::PATH, sError)) return Fail(sError);
  std::unordered_set<std::string> setJapanese;
  if (!o.names.empty()) {
    std::vector<std::string> v;
    ListChars(o.names + "/names/japanese_names.txt", 2, v);
    setJapanese.insert(v.begin(), v.end());
  }
  // Name prefixes (老, 小): a name token 老张 is prefix and surname, the automaton's prefix pattern.
  // (Measured, person F: 21-27 January 0.841 to 0.839, 1-7 0.829 to 0.833, 28-31 0.850 to 0.853.)
  std::unordered_set<std::string> setPrefix;
  if (!o.names.empty()) {
    std::vector<std::string> v;
    ListChars(o.names + "/lexicons/friso/lex-ln-adorn.lex", 0, v);
    setPrefix.insert(v.begin(), v.end());
  }

  std::map<std::pair<std::string, int>, long> roleCount;
  std::map<std::pair<int, int>, long> roleContext;
  std::vector<word_t> vecWords;
  std::vector<int> vecRoles;
  // Every paragraph's words (empty: not a key) and roles; a role of -1 separates pieces.
  std::vector<std::pair<std::string, int>> vecSeq;
  std::unordered_map<std::string, long> contextSeen;
  for (const Paragraph& para : vecParas) {
    std::string sText;
    std::vector<NameSpan> vecNames;
    const std::vector<int> vecMarks = MarkNames(para.tokens);
    for (size_t t = 0; t < para.tokens.size(); t++) {
      const int nPos = static_cast<int>(sText.size());
      sText += para.tokens[t].word;
      const int nEnd = static_cast<int>(sText.size());
      if (vecMarks[t] == NAME_SECOND) {
        vecNames.back().end = nEnd;
      } else if (vecMarks[t] == NAME_FIRST) {
        vecNames.push_back({nPos, nEnd, nEnd, false});
      } else if (vecMarks[t] == NAME_SINGLE) {
        vecNames.push_back({nPos, nEnd, nPos, false});
      }
    }
    for (NameSpan& n : vecNames) {
      n.japanese = setJapanese.count(sText.substr(static_cast<size_t>(n.start), static_cast<size_t>(n.end - n.start))) > 0;
    }
    RoleWords(pipeline, sText, false, {RBOS, REOS, O}, vecWords, vecRoles);
    size_t w = 0;
    for (const NameSpan& n : vecNames) {
      while (w < vecWords.size() && vecWords[w].end <= n.start) w++;
      size_t nFirstWord = w;
      size_t k = w;
      for (; k < vecWords.size() && vecWords[k].start < n.end; k++) {
        const word_t& x = vecWords[k];
        if (x.type == ATOM_SENT_BEGIN || x.type == ATOM_SENT_END) continue;
        int r = O;
        if (x.start < n.start) {
          r = x.end <= n.end ? LS : O;
        } else if (x.end > n.end) {
          r = GR;
        } else if (x.start == n.start && x.end == n.end) {
          r = O;  // the whole name is one word: the part-of-speech tagger names it
        } else if (n.japanese) {
          r = JJ;
        } else if (n.surnameEnd == n.start && n.end - n.start == 4 &&
                   setPrefix.count(sText.substr(static_cast<size_t>(n.start), 2))) {
          r = x.start == n.start ? P : S;
        } else if (n.surnameEnd == n.start) {
          r = FF;
        } else if (x.start == n.start) {
          r = x.end == n.surnameEnd ? S : (x.end < n.surnameEnd ? S : SG);
        } else if (x.start < n.surnameEnd) {
          r = S;
        } else if (n.end - n.surnameEnd <= 2) {
          r = G;
        } else if (x.start == n.surnameEnd && x.end == n.end) {
          r = GG;
        } else if (x.start == n.surnameEnd) {
          r = G1;
        } else {
          r = G2;
        }
        vecRoles[k] = r;
      }
      // Context: the word before the name and the word after it.
      if (nFirstWord > 0 && nFirstWord < vecWords.size() && vecWords[nFirstWord].start == n.start) {
        int& r = vecRoles[nFirstWord - 1];
        if (r == O) r = L;
        else if (r == R) r = M;
      }
      if (k < vecWords.size() && k > nFirstWord && vecWords[k - 1].end == n.end && vecRoles[k] == O) vecRoles[k] = R;
      w = k;
    }
    for (size_t i = 0; i < vecWords.size(); i++) {
      const word_t& x = vecWords[i];
      const std::string sWord = PathWordText(x, sText);
      vecSeq.push_back({RoleKey(x, sText), vecRoles[i]});
      if (vecRoles[i] == L || vecRoles[i] == R || vecRoles[i] == M) contextSeen[sWord]++;
      if (x.type == ATOM_SENT_END) vecSeq.push_back({std::string(), -1});
    }
  }
  // Context roles only for words seen next to names more than once: a word seen there once stays
  // an ordinary word, so that the tables also let a name follow or precede an ordinary word (a
  // word has only the roles it has records of; measured: word F1 0.9576 to 0.9589, person F 0.846
  // to 0.848; at least 3: 0.847).
  for (size_t i = 0; i < vecSeq.size(); i++) {
    int& r = vecSeq[i].second;
    if ((r == L || r == R || r == M) && contextSeen[vecSeq[i].first] < 2) r = O;
  }
  for (size_t i = 0; i < vecSeq.size(); i++) {
    if (vecSeq[i].second < 0) continue;
    if (!vecSeq[i].first.empty()) roleCount[{vecSeq[i].first, vecSeq[i].second}]++;
    if (i + 1 < vecSeq.size() && vecSeq[i + 1].second >= 0) roleContext[{vecSeq[i].second, vecSeq[i + 1].second}]++;
  }
  // Name lists: rare characters (fewer than kRareRoleCount role records in the corpus) get one
  // record of each role a list gives them. (Measured: giving list roles also to frequent characters
  // costs person precision: 摄 of "徐烨摄" became a given-name character.)
  if (!o.names.empty()) {
    std::set<std::pair<std::string, int>> setSeen;
    std::unordered_map<std::string, long> total;
    for (const auto& kv : roleCount) {
      setSeen.insert(kv.first);
      total[kv.first.first] += kv.second;
    }
    auto addList = [&](const std::string& sFile, size_t nSkip, int nRole) {
      std::vector<std::string> v;
      ListChars(sFile, nSkip, v);
      for (const std::string& c : v) {
        if (c.size() != 2 || pipeline.GetCoreDict()->Find(c.c_str()) < 0) continue;
        if (total[c] >= kRareRoleCount) continue;
        if (setSeen.insert({c, nRole}).second) roleCount[{c, nRole}] = 1;
      }
    };
    const std::string f = o.names + "/lexicons/friso/";
    addList(o.names + "/names/Chinese_Family_Name_1k.tsv", 2, S);
    addList(f + "lex-lname.lex", 0, S);
    addList(f + "lex-dname-1.lex", 0, G1);
    addList(f + "lex-dname-2.lex", 0, G2);
    addList(f + "lex-sname.lex", 0, G);
  }
  // Given-name characters: a character seen in one given-name role may take the others (耀 seen
  // only first of two gives 林耀 too). (Measured on 21-27 January with tables of 1-20: person F
  // 0.810 to 0.841, word F1 0.9597 to 0.9615; on 1-7 with 8-27: 0.826 to 0.829.)
  {
    std::set<std::string> setGiven;
    for (const auto& kv : roleCount) {
      const int r = kv.first.second;
      if (kv.first.first.size() == 2 && (r == G1 || r == G2 || r == G)) setGiven.insert(kv.first.first);
    }
    for (const std::string& c : setGiven) {
      for (int r : {G1, G2, G}) roleCount.insert({{c, r}, 1});
    }
  }
  // Two-character words of two given-name characters (红旗 of 李红旗, 乐平 of 张乐平) may be a
  // whole given name. (Measured: person F 0.839 to 0.842 on 21-27 January with tables of 1-20, 0.833
  // to 0.838 on 1-7 with 8-27; on 28-31 unchanged, 0.853.)
  {
    auto has = [&](const std::string& w, int r) { return roleCount.count({w, r}) > 0; };
    std::vector<std::string> vecGiven;
    for (const auto& kv : roleCount) {
      const std::string& w = kv.first.first;
      if (kv.first.second == O && IsTwoChineseChars(w) && has(w.substr(0, 2), G1) && has(w.substr(2, 2), G2)) {
        vecGiven.push_back(w);
      }
    }
    for (const std::string& w : vecGiven) roleCount.insert({{w, GG}, 1});
  }
  // Two-character words of a surname and a given-name character (王国 of 王国栋, 张俊 of 张俊以)
  // may be a surname with the first given-name character. (Measured on 21-27 January with tables
  // of 1-20: person F 0.8577 to 0.8583, OOV recall 0.7713 to 0.7718; requiring 3 or 10 records of
  // each role: 0.8581, 0.8580.)
  {
    auto has = [&](const std::string& w, int r) { return roleCount.count({w, r}) > 0; };
    std::vector<std::string> vecSG;
    for (const auto& kv : roleCount) {
      const std::string& w = kv.first.first;
      if (kv.first.second == O && IsTwoChineseChars(w) && has(w.substr(0, 2), S) && has(w.substr(2, 2), G1)) {
        vecSG.push_back(w);
      }
    }
    for (const std::string& w : vecSG) roleCount.insert({{w, SG}, 1});
  }
  // GB2312 characters the corpus never showed as words of their own (瀛 of 关治瀛) are mostly rare
  // name characters: one record each of the given-name roles and of the ordinary role, so that the
  // role tagger decides by the context. (Measured as above: person F 0.7955 to 0.810, word F1 0.9588
  // to 0.9597; on 1-7: 0.821 to 0.826.)
  {
    std::unordered_set<std::string> setHas;
    for (const auto& kv : roleCount) setHas.insert(kv.first.first);
    for (int nLead = 0xB0; nLead <= 0xF7; nLead++) {
      for (int nTrail = 0xA1; nTrail <= 0xFE; nTrail++) {
        const std::string c{static_cast<char>(nLead), static_cast<char>(nTrail)};
        if (setHas.count(c) || pipeline.GetCoreDict()->Find(c.c_str()) < 0) continue;
        for (int r : {O, G1, G2, G}) roleCount[{c, r}] = 1;
      }
    }
  }
  std::string sRole, sCtx;
  for (const auto& kv : roleCount) {
    sRole += kv.first.first + " " + kRoleNames[kv.first.second] + " " + std::to_string(kv.second) + "\n";
  }
  for (const auto& kv : roleContext) {
    sCtx += std::string(kRoleNames[kv.first.first]) + " " + kRoleNames[kv.first.second] + " " + std::to_string(kv.second) + "\n";
  }
  const std::string d = o.files[1] + "/";
  if (!WriteUtf8(d + "nr.role.txt", sRole) || !WriteUtf8(d + "nr.ctx.txt", sCtx)) return Fail("cannot write into " + d);
  fprintf(stderr, "corpus_tables roles: %zu paragraphs, %zu role records\n", vecParas.size(), roleCount.size());
  return 0;
}

// ---- organisation roles ---------------------------------------------------------------------------
// Organisation roles (data/organization/roles.map).
enum OrgRole { OB = 0, OM = 1, OE = 2, OS = 3, PB = 4, PM = 5, PE = 6, OBOS = 20, OEOS = 21, OO = 22 };
const char* OrgRoleName(int r) {
  switch (r) {
    case OB: return "B";
    case OM: return "M";
    case OE: return "E";
    case OS: return "S";
    case PB: return "PB";
    case PM: return "PM";
    case PE: return "PE";
    case OBOS: return "BOS";
    case OEOS: return "EOS";
    default: return "O";
  }
}

// The compounds whose whole is an entity: organisations and places.
bool IsEntityGroup(const std::string& sGroup) { return sGroup == "nt" || sGroup == "ns"; }

// A span (byte offsets of the paragraph's text) of a name and whether it names a place.
struct NameRun {
  int start, end;
  bool place;
};

// The organisation names of a paragraph (each compound tagged nt, and each token tagged nt outside
// compounds) and its place names of several tokens (compounds tagged ns).
std::vector<NameRun> OrgSpans(const Paragraph& para) {
  std::vector<NameRun> v;
  int nPos = 0;
  bool bInGroup = false;
  for (const Token& t : para.tokens) {
    const int nEnd = nPos + static_cast<int>(t.word.size());
    const bool bGroup = IsEntityGroup(t.group);
    if (bGroup && bInGroup && !t.groupStart) {
      v.back().end = nEnd;
    } else if (bGroup || (t.group.empty() && t.tag == "nt")) {
      v.push_back({nPos, nEnd, t.group == "ns"});
    }
    bInGroup = bGroup;
    nPos = nEnd;
  }
  return v;
}

// The organisation roles of the words the segmenter produces (person names merged) with the
// tables of DIR, aligned with the corpus's organisation names: a name of one word is S; a name
// that starts and ends on word boundaries gives its words B, M..., E; every other word is O.
int OrgRoles(const Options& o) {
  std::vector<Paragraph> vecParas;
  if (!ReadDays(o, 2, true, "orgroles", vecParas)) return 1;
  CSegPipeline pipeline;
  std::string sError;
  if (!pipeline.Load(o.data, CSegPipeline::PERSON, sError)) return Fail(sError);
  std::map<std::pair<std::string, int>, long> roleCount;
  std::map<std::pair<int, int>, long> roleContext;
  std::vector<word_t> vecWords;
  std::vector<int> vecRoles;
  long nNames = 0, nAligned = 0;
  for (const Paragraph& para : vecParas) {
    std::string sText;
    for (const Token& t : para.tokens) sText += t.word;
    RoleWords(pipeline, sText, true, {OBOS, OEOS, OO}, vecWords, vecRoles);
    size_t w = 0;
    for (const NameRun& span : OrgSpans(para)) {
      nNames++;
      while (w < vecWords.size() && (vecWords[w].end <= span.start || vecWords[w].type == ATOM_SENT_BEGIN ||
                                     vecWords[w].type == ATOM_SENT_END)) {
        w++;
      }
      size_t k = w;
      while (k < vecWords.size() && vecWords[k].end < span.end && vecWords[k].type != ATOM_SENT_END) k++;
      if (w >= vecWords.size() || k >= vecWords.size() || vecWords[w].start != span.start ||
          vecWords[k].end != span.end) {
        continue;
      }
      nAligned++;
      if (k == w) {
        if (!span.place) vecRoles[w] = OS;  // a place of one word is the tagger's
      } else {
        const int nFirst = span.place ? PB : OB;
        vecRoles[w] = nFirst;
        for (size_t m = w + 1; m < k; m++) vecRoles[m] = nFirst + 1;
        vecRoles[k] = nFirst + 2;
      }
      w = k + 1;
    }
    for (size_t i = 0; i < vecWords.size(); i++) {
      const std::string sKey = RoleKey(vecWords[i], sText);
      if (!sKey.empty()) roleCount[{sKey, vecRoles[i]}]++;
      if (i + 1 < vecWords.size() && vecWords[i].type != ATOM_SENT_END) roleContext[{vecRoles[i], vecRoles[i + 1]}]++;
    }
  }
  // A character the corpus joins to its places more often than it writes apart after them (市, 县,
  // 村, 港, 城, 路) ends a place of two words where the segmenter makes it a word of its own (浔阳
  // 城, 吉首 市): one last-word record of a place for each place it ends. (Chosen on 21-27 January
  // with tables of 1-20 among 3 and 10 places: place F 0.8955 to 0.8979 from 3.)
  constexpr long kMinPlaceSuffixJoins = 3;
  const PlaceSuffixes suffixes = CountPlaceSuffixes(vecParas);
  for (const auto& kv : suffixes.joined) {
    if (kv.second >= kMinPlaceSuffixJoins && kv.second > suffixes.Apart(kv.first)) roleCount[{kv.first, PE}] += kv.second;
  }
  std::string sRole, sCtx;
  for (const auto& kv : roleCount) {
    sRole += kv.first.first + " " + OrgRoleName(kv.first.second) + " " + std::to_string(kv.second) + "\n";
  }
  for (const auto& kv : roleContext) {
    sCtx += std::string(OrgRoleName(kv.first.first)) + " " + OrgRoleName(kv.first.second) + " " +
            std::to_string(kv.second) + "\n";
  }
  const std::string d = o.files[1] + "/";
  if (!WriteUtf8(d + "nt.role.txt", sRole) || !WriteUtf8(d + "nt.ctx.txt", sCtx)) return Fail("cannot write into " + d);
  fprintf(stderr, "corpus_tables orgroles: %zu paragraphs, %ld organisation names (%ld on word boundaries), %zu role records\n",
          vecParas.size(), nNames, nAligned, roleCount.size());
  return 0;
}

// ---- gold and score -------------------------------------------------------------------------------
// Words of a paragraph with person names merged, as (word, tag).
std::vector<Token> GoldWords(const Paragraph& para) {
  std::vector<Token> v;
  const std::vector<int> vecMarks = MarkNames(para.tokens);
  for (size_t t = 0; t < para.tokens.size(); t++) {
    if (vecMarks[t] == NAME_SECOND) {
      v.back().word += para.tokens[t].word;
    } else {
      v.push_back(para.tokens[t]);
    }
  }
  return v;
}

// Entities of a paragraph as words: person names merged, and the tokens of an organisation or place
// compound joined into one word with the compound's tag ("[中国/ns 人民/n 银行/n]nt" becomes
// 中国人民银行/nt, and its 中国 is no place of its own).
std::vector<Token> EntityWords(const Paragraph& para) {
  std::vector<Token> v;
  const std::vector<int> vecMarks = MarkNames(para.tokens);
  bool bInGroup = false;
  for (size_t t = 0; t < para.tokens.size(); t++) {
    const Token& tok = para.tokens[t];
    const bool bGroup = IsEntityGroup(tok.group);
    if (bGroup && bInGroup && !tok.groupStart) {
      v.back().word += tok.word;
    } else if (bGroup) {
      v.push_back({tok.word, tok.group, tok.group, true});
    } else if (vecMarks[t] == NAME_SECOND && !v.empty()) {
      v.back().word += tok.word;
    } else {
      v.push_back(tok);
    }
    bInGroup = bGroup;
  }
  return v;
}

int Gold(const Options& o) {
  std::vector<Paragraph> vecParas;
  if (!ReadDays(o, 3, false, "gold", vecParas)) return 1;
  std::string sRaw, sGold;
  for (const Paragraph& para : vecParas) {
    const std::vector<Token> v = o.entities ? EntityWords(para) : o.splitNames ? para.tokens : GoldWords(para);
    for (size_t i = 0; i < v.size(); i++) {
      sRaw += v[i].word;
      sGold += (i ? "  " : "") + v[i].word + "/" + v[i].tag;
    }
    sRaw += "\n";
    sGold += "\n";
  }
  if (!WriteUtf8(o.files[1], sRaw) || !WriteUtf8(o.files[2], sGold)) return Fail("cannot write the gold files");
  return 0;
}

struct Span {
  size_t start, end;
  std::string word, tag;
};

// Words of an output or gold line "w/t  w/t" (or "w  w"): spans in bytes of the joined text.
std::vector<Span> LineSpans(const std::string& sLine) {
  std::vector<Span> v;
  size_t nPos = 0;
  for (const std::string& f : SplitFields(sLine)) {
    Span s;
    const size_t nSlash = f.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0 && nSlash + 1 < f.size()) {
      s.word = f.substr(0, nSlash);
      s.tag = f.substr(nSlash + 1);
    } else {
      s.word = f;
    }
    s.start = nPos;
    nPos += s.word.size();
    s.end = nPos;
    v.push_back(s);
  }
  return v;
}

int Score(const Options& o) {
  std::vector<Paragraph> vecTrain;
  if (!ReadDays(o, 3, false, "score", vecTrain)) return 1;
  std::unordered_set<std::string> setVocab;
  std::string sUtf8;
  for (const Paragraph& para : vecTrain) {
    for (const Token& t : o.entities ? EntityWords(para) : o.splitNames ? para.tokens : GoldWords(para)) {
      if (ConvertCodeSet(t.word, "CP936", "UTF-8", sUtf8)) setVocab.insert(sUtf8);
    }
  }
  std::string sGold, sOut;
  if (!ReadFileBytes(o.files[1], sGold) || !ReadFileBytes(o.files[2], sOut)) return Fail("cannot read gold or output");
  std::vector<std::string> vecGold = SplitLines(sGold), vecOut = SplitLines(sOut);
  if (vecGold.size() != vecOut.size()) return Fail("gold and output differ in line count");
  long nGold = 0, nOut = 0, nMatch = 0, nOov = 0, nOovMatch = 0, nTagged = 0, nTagRight = 0;
  long nBadLines = 0;
  // Entities by tag: person names, and with --entities places, organisations and times. An entity
  // counts as found when a word of the output has its span and its tag.
  struct EntityCount {
    const char* tag;
    const char* name;
    long gold = 0, out = 0, match = 0;
  };
  std::vector<EntityCount> vecEntities = {{"nr", "person names"}};
  if (o.entities) {
    vecEntities.push_back({"ns", "places"});
    vecEntities.push_back({"nt", "organisations"});
    vecEntities.push_back({"t", "times"});
  }
  for (size_t l = 0; l < vecGold.size(); l++) {
    std::vector<Span> g = LineSpans(vecGold[l]), s = LineSpans(vecOut[l]);
    if ((g.empty() ? 0 : g.back().end) != (s.empty() ? 0 : s.back().end)) {
      nBadLines++;
      continue;
    }
    nGold += static_cast<long>(g.size());
    nOut += static_cast<long>(s.size());
    size_t j = 0;
    for (EntityCount& e : vecEntities) {
      for (const Span& x : s) e.out += x.tag == e.tag;
      for (const Span& x : g) e.gold += x.tag == e.tag;
    }
    for (const Span& x : g) {
      const bool bOov = setVocab.count(x.word) == 0;
      nOov += bOov;
      while (j < s.size() && s[j].start < x.start) j++;
      if (j < s.size() && s[j].start == x.start && s[j].end == x.end) {
        nMatch++;
        nOovMatch += bOov;
        if (!s[j].tag.empty()) {
          nTagged++;
          nTagRight += s[j].tag == x.tag;
        }
        for (EntityCount& e : vecEntities) e.match += x.tag == e.tag && s[j].tag == e.tag;
      }
    }
  }
  auto ratio = [](long a, long b) { return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; };
  const double p = ratio(nMatch, nOut), r = ratio(nMatch, nGold);
  printf("words: gold %ld, output %ld, correct %ld (lines not comparable: %ld)\n", nGold, nOut, nMatch, nBadLines);
  printf("word precision %.4f recall %.4f F1 %.4f\n", p, r, p + r > 0 ? 2 * p * r / (p + r) : 0.0);
  printf("OOV rate %.4f, OOV recall %.4f\n", ratio(nOov, nGold), ratio(nOovMatch, nOov));
  printf("tagging accuracy %.4f (of %ld correctly segmented words)\n", ratio(nTagRight, nTagged), nTagged);
  for (const EntityCount& e : vecEntities) {
    const double ep = ratio(e.match, e.out), er = ratio(e.match, e.gold);
    printf("%s: gold %ld, output %ld, precision %.4f recall %.4f F %.4f\n", e.name, e.gold, e.out, ep, er,
           ep + er > 0 ? 2 * ep * er / (ep + er) : 0.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 2 || !ParseOptions(argc, argv, o)) return Fail("usage: see the comment at the top of corpus_tables.cpp");
  const std::string sVerb = argv[1];
  if (sVerb == "counts") return Counts(o);
  if (sVerb == "roles") return Roles(o);
  if (sVerb == "orgroles") return OrgRoles(o);
  if (sVerb == "gold") return Gold(o);
  if (sVerb == "score") return Score(o);
  return Fail("unknown command " + sVerb);
}
