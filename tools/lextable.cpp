// Builds and inspects the lexicon tables of the data directory.
//
//   lextable [-u] [-w dir] import dict    <words.txt> <out.pdat>
//   lextable [-u] [-w dir] import unigram <dict.pdat> <words freq.txt> <out.unig> [model 0|1|2, default 2]
//   lextable [-u] [-w dir] import bigram  <dict.pdat> <pairs.txt> <out.big> [at]
//   lextable [-u] [-w dir] import pos     <dict.pdat> <word tag freq.txt> <out.pos> [tag map]
//   lextable [-u] [-w dir] import ctx     <tag map> <prev cur freq.txt> <out.ctx>
//   lextable [-u] [-w dir] import fsa     <automaton.txt> <out.fsa>
//   lextable [-u] [-w dir] import charset <char class.txt> <out.type>
//   lextable [-u] [-w dir] import wordlist <dict.pdat> <words.txt> <out.wordlist>
//   lextable [-u] [-w dir] import idmap    <dict.pdat> <pairs.txt> <out.map>   (both sides in one dictionary)
//   lextable [-u] export unigram <dict.pdat> <words.txt> <table.unig> <out.txt>
//   lextable [-u] export bigram  <dict.pdat> <words.txt> <table.big> <out.txt>
//   lextable [-u] export pos     <dict.pdat> <words.txt> <table.pos> <out.txt> [tag map]
// (the word list gives the words' texts: the one the dictionary was built from; -u: it is UTF-8)
//   lextable export ctx     <table.ctx> <out.txt> [tag map]
//   lextable export fsa     <table.fsa> <out.txt>
//   lextable export charset <charset.type> <out.txt>
//   lextable build tagmaps   <tags.tsv> <out dir>
//   lextable build charset   <charset.txt> <out charset.type>
//   lextable build corewords <entries.txt> <charset.type> <out words.txt>
//
// Text inputs are GBK; with -u they are UTF-8 and converted first ("#" lines are comments then).
// -w <dir> names a work folder for the converted inputs and the imports' companion files
// (default: the output's folder).
// The design sources (tags.tsv, charset.txt, entries) are always UTF-8.
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "ToolUtil.h"
#include "dict/IDMaps.h"
#include "dict/WordList.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"

namespace {

using tool::Fail;

// Set by -u in main and read by Input alone, so it covers the text files of import and the word
// list of export; the build verbs do not go through Input.
bool g_bUtf8 = false;
// Empty unless -w is given. It is joined to file names with a "/" and holds Input's converted
// copies and BuildCharset's import text; the results themselves keep the path from the command
// line.
std::string g_sWorkDir;

// The input to import: the file itself, or its GBK copy beside the output.
bool Input(const std::string& sFile, const std::string& sOut, std::string& sUse) {
  sUse = sFile;
  if (!g_bUtf8) return true;
  // find_last_of gives npos for a path without a slash, and npos + 1 wraps to 0, so the whole path
  // is then the name. For out/core.pdat the copy is out/core.pdat.gbk.txt, or
  // tmp/core.pdat.gbk.txt with -w tmp.
  std::string sName = sOut.substr(sOut.find_last_of('/') + 1);
  sUse = (g_sWorkDir.empty() ? sOut : g_sWorkDir + "/" + sName) + ".gbk.txt";
  return tool::Utf8FileToGbk(sFile, sUse);
}

// Prints its own message, so callers return 1 after a false instead of adding a second message
// through Fail. LoadMap follows the same rule.
bool LoadDict(CPDAT& dict, const std::string& sFile) {
  if (dict.Load(sFile.c_str())) return true;
  fprintf(stderr, "error: cannot load dictionary %s\n", sFile.c_str());
  return false;
}

bool LoadMap(CPOSmap& map, const std::string& sFile) {
  if (map.Load(sFile.c_str())) return true;
  fprintf(stderr, "error: cannot load tag map %s: %s\n", sFile.c_str(), GetLastErrorMessage().c_str());
  return false;
}

// a[0] is the kind and the rest its arguments; main makes sure that there are at least two
// elements. Each branch tests the count together with the kind before it reads further elements,
// so a known kind with a wrong count drops through to the last Fail.
int Import(const std::vector<std::string>& a) {
  const std::string& sKind = a[0];
  std::string sIn;
  if (sKind == "dict" && a.size() == 3) {
    if (!Input(a[1], a[2], sIn)) return 1;
    CPDAT dict(0);
    int n = dict.Import(sIn.c_str(), nullptr);
    // Zero words count as a failure, and the || then skips Save, so an empty import does not
    // replace an existing dictionary.
    if (n <= 0 || !dict.Save(a[2].c_str())) return Fail("dictionary import failed: " + a[1]);
    fprintf(stderr, "%s: %d words\n", a[2].c_str(), n);
    return 0;
  }
  if ((sKind == "unigram" || sKind == "bigram" || sKind == "pos") && (a.size() == 4 || a.size() == 5)) {
    CPDAT dict(0);
    // The dictionary comes first: if it cannot be loaded, no converted copy is made.
    if (!LoadDict(dict, a[1]) || !Input(a[2], a[3], sIn)) return 1;
    if (sKind == "unigram") {
      CUnigram table;
      int nModel = a.size() == 5 ? atoi(a[4].c_str()) : 2;
      int n = table.Import(sIn.c_str(), &dict, nModel);
      if (n <= 0 || !table.Save(a[3].c_str())) return Fail("unigram import failed: " + a[2]);
      fprintf(stderr, "%s: %d items, total %d\n", a[3].c_str(), n, table.GetTotalFreq());
    } else if (sKind == "bigram") {
      CBigram table(true, 0);
      int n = table.Import(sIn.c_str(), &dict, a.size() == 5 && a[4] == "at");
      // Unlike in the unigram branch the count is not a condition, here or for the tag table
      // below: an import that yields 0 pairs still saves a table and succeeds.
      if (!table.Save(a[3].c_str())) return Fail("bigram save failed: " + a[3]);
      fprintf(stderr, "%s: %d pairs\n", a[3].c_str(), n);
    } else {
      CPOSmap map;
      if (a.size() == 5 && !LoadMap(map, a[4])) return 1;
      CPOS table;
      // Without a tag map argument Import gets null, not the empty map object.
      int n = table.Import(sIn.c_str(), &dict, a.size() == 5 ? &map : nullptr);
      if (!table.Save(a[3].c_str())) return Fail("tag table save failed: " + a[3]);
      fprintf(stderr, "%s: %d records\n", a[3].c_str(), n);
    }
    return 0;
  }
  if (sKind == "ctx" && a.size() == 4) {
    CPOSmap map;
    if (!LoadMap(map, a[1]) || !Input(a[2], a[3], sIn)) return 1;
    CContextStat table;
    table.SetSymbol(map.GetItemCount());
    std::vector<std::string> vecLines;
    tool::ReadLines(sIn, vecLines);
    for (size_t i = 0; i < vecLines.size(); i++) {
      std::vector<std::string> f = SplitFields(vecLines[i]);
      if (f.empty()) continue;
      int nFreq = 0;
      // f[0] and f[1] may be read only when there are three fields. Otherwise 255 fills the id,
      // and the size test below rejects the line before Add is called.
      unsigned char nPrev = f.size() == 3 ? map.GetID(f[0].c_str()) : 255;
      unsigned char nCur = f.size() == 3 ? map.GetID(f[1].c_str()) : 255;
      // The order of the tests matters: the size guards f[2], and ParseInt must fill nFreq before
      // Add takes it. The first bad line ends the import, before anything is saved.
      if (f.size() != 3 || !ParseInt(f[2], nFreq) || !table.Add(nPrev, nCur, nFreq)) {
        return Fail(a[2] + ":" + std::to_string(i + 1) + ": unknown tag or bad line: " + vecLines[i]);
      }
    }
    if (!table.Save(a[3].c_str(), map)) return Fail("context save failed: " + a[3]);
    fprintf(stderr, "%s: %d tags, total %d\n", a[3].c_str(), table.GetTableLen(), table.GetTotalFrequency());
    return 0;
  }
  if (sKind == "fsa" && a.size() == 3) {
    CFSA fsa;
    if (!Input(a[1], a[2], sIn)) return 1;
    if (!fsa.Import(sIn.c_str()) || !fsa.Save(a[2].c_str())) return Fail("automaton import failed: " + GetLastErrorMessage());
    fprintf(stderr, "%s: %d states, %d inputs\n", a[2].c_str(), fsa.GetStateCount(), fsa.GetInputSetSize());
    return 0;
  }
  if (sKind == "charset" && a.size() == 3) {
    CCharset charset;
    if (!Input(a[1], a[2], sIn)) return 1;
    if (charset.Import(sIn.c_str()) <= 0 || !charset.Save(a[2].c_str())) return Fail("class import failed: " + a[1]);
    return 0;
  }
  if (sKind == "wordlist" && a.size() == 4) {
    CPDAT dict(0);
    if (!LoadDict(dict, a[1]) || !Input(a[2], a[3], sIn)) return 1;
    CWordList list(false, &dict);
    int n = list.Import(sIn.c_str(), &dict);
    if (n <= 0 || !list.Save(a[3].c_str())) return Fail("word list import failed: " + a[2]);
    fprintf(stderr, "%s: %d words\n", a[3].c_str(), n);
    return 0;
  }
  if (sKind == "idmap" && a.size() == 4) {
    CPDAT dict(0);
    if (!LoadDict(dict, a[1]) || !Input(a[2], a[3], sIn)) return 1;
    CIDMaps map;
    int n = map.Import(sIn.c_str(), &dict, &dict);
    if (n <= 0 || !map.Save(a[3].c_str())) return Fail("id map import failed: " + a[2]);
    fprintf(stderr, "%s: %d pairs\n", a[3].c_str(), n);
    return 0;
  }
  return Fail("bad import arguments (see the comment at the top of lextable.cpp)");
}

// The tables know words by handle, so the three word tables need the dictionary and its word list
// to print texts; the other kinds are exported without them. As in Import, a wrong count ends at
// the last Fail.
int Export(const std::vector<std::string>& a) {
  const std::string& sKind = a[0];
  if ((sKind == "unigram" || sKind == "bigram" || sKind == "pos") && (a.size() == 5 || a.size() == 6)) {
    CPDAT dict(0);
    std::string sWordList;
    // The converted word list is named after the output a[4], since a[3] is the table being read.
    if (!LoadDict(dict, a[1]) || !Input(a[2], a[4], sWordList)) return 1;
    std::vector<std::string> vecWords = tool::WordsByHandle(dict, sWordList);
    // The result points into vecWords, which is captured by reference and so must stay unchanged
    // until the export is done. A handle outside the list, negative ones included, gives an empty
    // text and not null: with 3 words, 2 is the last handle with a text and 3 gives "".
    WordTextFn wordOf = [&vecWords](int h) -> const char* {
      return h >= 0 && static_cast<size_t>(h) < vecWords.size() ? vecWords[static_cast<size_t>(h)].c_str() : "";
    };
    bool bOk = false;
    if (sKind == "unigram") {
      CUnigram table;
      // This Export reports success as exactly 1, so the result is compared and not just tested
      // for nonzero.
      bOk = table.Load(a[3].c_str()) && table.Export(a[4].c_str(), wordOf) == 1;
    } else if (sKind == "bigram") {
      CBigram table(true, 0);
      bOk = table.Load(a[3].c_str()) && table.Export(a[4].c_str(), wordOf);
    } else {
      CPOSmap map;
      if (a.size() == 6 && !LoadMap(map, a[5])) return 1;
      CPOS table;
      bOk = table.Load(a[3].c_str()) && table.Export(a[4].c_str(), a.size() == 6 ? &map : nullptr, wordOf);
    }
    return bOk ? 0 : Fail("export failed: " + GetLastErrorMessage());
  }
  if (sKind == "ctx" && (a.size() == 3 || a.size() == 4)) {
    CPOSmap map;
    if (a.size() == 4 && !LoadMap(map, a[3])) return 1;
    CContextStat table;
    bool bOk = table.Load(a[1].c_str(), true) && table.Export(a[2].c_str(), a.size() == 4 ? &map : nullptr);
    return bOk ? 0 : Fail("export failed: " + GetLastErrorMessage());
  }
  if (sKind == "fsa" && a.size() == 3) {
    CFSA fsa;
    return fsa.Load(a[1].c_str()) && fsa.Export(a[2].c_str()) ? 0 : Fail("export failed: " + GetLastErrorMessage());
  }
  if (sKind == "charset" && a.size() == 3) {
    CCharset charset;
    // Both && and > bind tighter than ?:, so the whole chain is the condition. An export of 0
    // characters counts as a failure.
    return charset.Load(a[1].c_str()) && charset.Export(a[2].c_str()) > 0 ? 0 : Fail("export failed: " + GetLastErrorMessage());
  }
  return Fail("bad export arguments (see the comment at the top of lextable.cpp)");
}

// ---- tags.tsv: the four parallel tag maps ----

int BuildTagMaps(const std::string& sTable, const std::string& sDir) {
  // A row holds an id and four names. The ids must run without gaps, so the maps need no ids of
  // their own: the name of id n is simply line n + 1 of each map.
  std::vector<std::string> vecLines;
  if (!tool::ReadLines(sTable, vecLines)) return Fail("cannot read " + sTable);
  // In column order: field k of a row, 1 to 4, goes to kFiles[k - 1] through sMaps[k - 1].
  static const char* kFiles[4] = {"TAVRO.map", "TAVRO_First.map", "PKU.map", "PKU_First.map"};
  std::string sMaps[4];
  // Lower-cased names of the first name column. Names may repeat in the other three columns, where
  // several ids can share one tag.
  std::set<std::string> setSlot0;
  int nNext = 0;
  for (size_t i = 0; i < vecLines.size(); i++) {
    const std::string& sLine = vecLines[i];
    if (sLine.empty() || sLine[0] == '#') continue;
    std::vector<std::string> f;
    size_t nPos = 0;
    // Cuts at single tabs so that an empty column stays in place as an empty string: "5", "a", "",
    // "c", "d" is still five fields, and the name check rejects the empty one. Text after a fifth
    // tab is ignored.
    for (int k = 0; k < 5; k++) {
      size_t nTab = sLine.find('\t', nPos);
      f.push_back(sLine.substr(nPos, nTab == std::string::npos ? std::string::npos : nTab - nPos));
      if (nTab == std::string::npos) break;
      nPos = nTab + 1;
    }
    std::string sWhere = sTable + ":" + std::to_string(i + 1);
    int nId = -1;
    // nNext counts the accepted rows, so blank lines and comments leave no gap. After ids 0 and 1
    // the next row must have id 2; a repeated 1 or a 3 stops the build.
    if (f.size() < 5 || !ParseInt(f[0], nId) || nId != nNext) return Fail(sWhere + ": ids must run 0, 1, 2 ... with five names");
    for (int k = 1; k <= 4; k++) {
      if (f[k].empty() || f[k].size() > CPOSmap::kMaxNameLen || f[k].find_first_of(" \t") != std::string::npos) {
        return Fail(sWhere + ": bad tag name");
      }
      sMaps[k - 1] += f[k] + "\n";
    }
    std::string sLower = f[1];
    // tolower is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char.
    for (char& c : sLower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (!setSlot0.insert(sLower).second) return Fail(sWhere + ": name " + f[1] + " repeats (letter case ignored)");
    bool bPunct = nId >= TAG_PUNCT && nId <= TAG_PUNCT_LAST;
    // f[1] is known to be non-empty here. The test uses the name as written, not sLower, so a
    // capital W is refused.
    if (bPunct && f[1][0] != 'w') return Fail(sWhere + ": punctuation names begin with w");
    nNext++;
  }
  // nNext is a count, one more than the highest id: 255 rows give ids 0 to 254, and 255 remains
  // free as a value that is no tag.
  if (nNext <= TAG_SENTENCE_END || nNext > 255) return Fail(sTable + ": the table must name ids 0 to 103 at least and 254 at most");
  for (int k = 0; k < 4; k++) {
    std::string sFile = sDir + "/" + kFiles[k];
    // The files are opened after the whole table has passed its checks, so a bad row leaves the
    // existing maps as they were.
    CTableWriter writer;
    if (!writer.Open(sFile.c_str()) || !writer.WriteBytes(sMaps[k].data(), sMaps[k].size()) || !writer.Commit()) {
      return Fail("cannot write " + sFile);
    }
  }
  fprintf(stderr, "%s: %d tags in 4 maps\n", sDir.c_str(), nNext);
  return 0;
}

// ---- charset.txt: the character classes ----

bool ValidGbkCode(int nCode) {
  // A one-byte code has lead 0 and is refused here, so callers test c < 0x80 separately. 0x8140
  // passes the range test, while 0x8130 and 0x817F fail on the trail byte.
  int nLead = nCode >> 8, nTrail = nCode & 0xFF;
  if (nLead < 0x81 || nLead > 0xFE || nTrail < 0x40 || nTrail > 0xFE || nTrail == 0x7F) return false;
  std::string sBytes{static_cast<char>(nLead), static_cast<char>(nTrail)}, sOut;
  // A code within the byte ranges can still be unassigned in CP936, which the conversion shows.
  return ConvertCodeSet(sBytes, "CP936", "UTF-8", sOut);
}

// GBK codes of the characters of a UTF-8 text.
bool Codes(const std::string& sUtf8, std::vector<int>& vecCodes, const std::string& sWhere) {
  // Codes are appended and vecCodes is not cleared; BuildCharset relies on this to collect both
  // ends of a range in one vector.
  std::string sGbk;
  if (!tool::ToGbk(sUtf8, sGbk, sWhere)) return false;
  for (size_t i = 0; i < sGbk.size();) {
    unsigned char c = static_cast<unsigned char>(sGbk[i]);
    // A byte from 0x80 up takes the next one as its trail: D6 D0 becomes 0xD6D0. The length test
    // keeps the read of i + 1 inside the text.
    if (c >= 0x80 && i + 1 < sGbk.size()) {
      vecCodes.push_back((c << 8) | static_cast<unsigned char>(sGbk[i + 1]));
      i += 2;
    } else {
      vecCodes.push_back(c);
      i++;
    }
  }
  return true;
}

// Expands the items of the design into one class per code, writes these as text in the import's
// form, then imports that text and saves the result. The text stays on disk beside the output or
// in the work folder.
int BuildCharset(const std::string& sDesign, const std::string& sOut) {
  std::vector<std::string> vecLines;
  if (!tool::ReadLines(sDesign, vecLines)) return Fail("cannot read " + sDesign);
  // Indexed by code. -1 marks a code that no item named; it differs from class 0, which is written
  // to the import text like other classes.
  std::vector<int> vecClass(CCharset::kCodeCount, -1);
  for (size_t i = 0; i < vecLines.size(); i++) {
    std::vector<std::string> f = SplitFields(vecLines[i]);
    if (f.empty() || f[0][0] == '#') continue;
    std::string sWhere = sDesign + ":" + std::to_string(i + 1);
    int nClass = -1;
    if (!ParseInt(f[0], nClass) || nClass < 0 || nClass > 255 || f.size() < 2) return Fail(sWhere + ": class and items expected");
    for (size_t k = 1; k < f.size(); k++) {
      const std::string& sItem = f[k];
      std::vector<int> vecCodes;
      unsigned nFrom = 0, nTo = 0;
      size_t nDots = sItem.find("..");
      // The hex forms are tried first and need both numbers. ascii:30-39 gives the ten codes 0x30
      // to 0x39; the prefix decides which codes of the range are kept.
      if (sscanf(sItem.c_str(), "gbk:%x-%x", &nFrom, &nTo) == 2 || sscanf(sItem.c_str(), "ascii:%x-%x", &nFrom, &nTo) == 2) {
        bool bGbk = sItem.compare(0, 4, "gbk:") == 0;
        // The limit of 0x10000 ends the loop even for an upper end of FFFFFFFF, which c <= nTo
        // alone would never leave. The range runs over plain numbers, so codes that are no
        // characters are dropped one by one.
        for (unsigned c = nFrom; c <= nTo && c < 0x10000; c++) {
          if (bGbk ? ValidGbkCode(static_cast<int>(c)) : c < 0x80) vecCodes.push_back(static_cast<int>(c));
        }
      } else if (nDots != std::string::npos && nDots > 0 && nDots + 2 < sItem.size()) {
        // Exactly two codes means one character on each side: "a..z" is accepted, "ab..z" gives
        // three and is refused. Items with nothing before or after the dots, such as "..", do not
        // get here and are read as plain characters.
        std::vector<int> vecEnds;
        if (!Codes(sItem.substr(0, nDots), vecEnds, sWhere) || !Codes(sItem.substr(nDots + 2), vecEnds, sWhere) ||
            vecEnds.size() != 2 || vecEnds[0] > vecEnds[1]) {
          return Fail(sWhere + ": bad range " + sItem);
        }
        // The range follows the GBK code order, not Unicode. "a..z" covers 0x61 to 0x7A, 26 codes.
        for (int c = vecEnds[0]; c <= vecEnds[1]; c++) {
          if (c < 0x80 || ValidGbkCode(c)) vecCodes.push_back(c);
        }
      } else if (!Codes(sItem, vecCodes, sWhere)) {
        return 1;
      }
      // A later item overwrites an earlier one, so a broad range can come first and its exceptions
      // after it.
      for (int c : vecCodes) vecClass[static_cast<size_t>(c)] = nClass;
    }
  }
  // The class import's own text form: one "char class" line per classed code.
  std::string sText;
  // Code 0 and the blanks and line ends are left out, as they would read as separators or as an
  // end of text in a "char class" line.
  for (int c = 1; c < CCharset::kCodeCount; c++) {
    if (vecClass[static_cast<size_t>(c)] < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Codes from 0x100 up take two bytes, lead first: 0xB0A1 with class 5 becomes the bytes B0 A1,
    // a space, "5" and a newline.
    if (c >= 0x100) sText.push_back(static_cast<char>(c >> 8));
    sText.push_back(static_cast<char>(c & 0xFF));
    sText += " " + std::to_string(vecClass[static_cast<size_t>(c)]) + "\n";
  }
  // In the work folder the name is fixed and does not follow sOut, unlike the names Input makes.
  std::string sImport = (g_sWorkDir.empty() ? sOut : g_sWorkDir + "/charset.type") + ".import.txt";
  CTableWriter writer;
  if (!writer.Open(sImport.c_str()) || !writer.WriteBytes(sText.data(), sText.size()) || !writer.Commit()) {
    return Fail("cannot write " + sImport);
  }
  CCharset charset;
  // Reads back the file just committed. Its text is GBK already, so it does not pass through Input
  // and -u has no effect on it.
  int n = charset.Import(sImport.c_str());
  if (n <= 0 || !charset.Save(sOut.c_str())) return Fail("cannot build " + sOut);
  fprintf(stderr, "%s: %d classed characters\n", sOut.c_str(), n);
  return 0;
}

// ---- the core word list: the design's entries, then every classed GBK character ----

int BuildCoreWords(const std::string& sEntries, const std::string& sCharset, const std::string& sOut) {
  std::vector<std::string> vecLines;
  if (!tool::ReadLines(sEntries, vecLines)) return Fail("cannot read " + sEntries);
  CCharset charset;
  if (!charset.Load(sCharset.c_str())) return Fail("cannot load " + sCharset);
  std::string sText, sGbk;
  // GBK bytes of the words written so far, shared by both loops: an entry that is a single
  // character is not written again by the character loop.
  std::set<std::string> setSeen;
  for (size_t i = 0; i < vecLines.size(); i++) {
    std::vector<std::string> f = SplitFields(vecLines[i]);
    if (f.empty() || f[0][0] == '#') continue;
    if (!tool::ToGbk(f[0], sGbk, sEntries + ":" + std::to_string(i + 1))) return 1;
    // Just the first field of a line is a word. The first occurrence keeps its place, so the
    // design's order is kept.
    if (setSeen.insert(sGbk).second) sText += sGbk + "\n";
  }
  int nChars = 0;
  // 0x8140 is the lowest code ValidGbkCode accepts, so this loop adds no ASCII characters.
  for (int c = 0x8140; c < CCharset::kCodeCount; c++) {
    int nClass = charset.GetType(c);
    // The class tests come before ValidGbkCode, which runs a conversion for each code it is given.
    if (nClass <= 0 || nClass == CCharset::kBlankClass || !ValidGbkCode(c)) continue;
    std::string sChar{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    if (setSeen.insert(sChar).second) {
      sText += sChar + "\n";
      // Counts the characters added by this loop. With 3 distinct entries, one of them a classed
      // character, and 10 classed characters, 9 are added here and the total is 12.
      nChars++;
    }
  }
  CTableWriter writer;
  if (!writer.Open(sOut.c_str()) || !writer.WriteBytes(sText.data(), sText.size()) || !writer.Commit()) {
    return Fail("cannot write " + sOut);
  }
  fprintf(stderr, "%s: %zu words, %d of them single characters\n", sOut.c_str(), setSeen.size(), nChars);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> vecArgs(argv + 1, argv + argc);
  // Options are taken from the front, in either order, until the first other word; after the verb,
  // -u and -w are ordinary arguments.
  while (!vecArgs.empty() && (vecArgs[0] == "-u" || vecArgs[0] == "-w")) {
    if (vecArgs[0] == "-u") {
      g_bUtf8 = true;
      vecArgs.erase(vecArgs.begin());
    } else if (vecArgs.size() > 1) {
      // The folder must exist, since freopen creates the log file but no directories. Mode "a"
      // keeps the lines of earlier runs.
      g_sWorkDir = vecArgs[1];
      // The imports' progress lines go to the work folder; results are reported on stderr.
      if (freopen((g_sWorkDir + "/progress.log").c_str(), "a", stdout) == nullptr) return Fail("cannot write into " + g_sWorkDir);
      vecArgs.erase(vecArgs.begin(), vecArgs.begin() + 2);
    } else {
      return Fail("-w needs a folder");
    }
  }
  // Three words leave at least two in vecRest, which is what lets Import, Export and the tests
  // below read element 0 unchecked.
  if (vecArgs.size() < 3) return Fail("usage: see the comment at the top of lextable.cpp");
  std::string sVerb = vecArgs[0];
  std::vector<std::string> vecRest(vecArgs.begin() + 1, vecArgs.end());
  if (sVerb == "import") return Import(vecRest);
  if (sVerb == "export") return Export(vecRest);
  if (sVerb == "build" && vecRest[0] == "tagmaps" && vecRest.size() == 3) return BuildTagMaps(vecRest[1], vecRest[2]);
  if (sVerb == "build" && vecRest[0] == "charset" && vecRest.size() == 3) return BuildCharset(vecRest[1], vecRest[2]);
  if (sVerb == "build" && vecRest[0] == "corewords" && vecRest.size() == 4) {
    return BuildCoreWords(vecRest[1], vecRest[2], vecRest[3]);
  }
  return Fail("usage: see the comment at the top of lextable.cpp");
}
