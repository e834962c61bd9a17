// The output rules: one left-to-right pass over the words of a line that applies the user and
// field dictionaries and the merge rules and writes the line's text and word records.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "EnglishParser.h"
#include "Globals.h"
#include "MainSystem.h"
#include "NumberString.h"
#include "PDAT.h"
#include "POS.h"
#include "POSmap.h"
#include "ProcessorGlobals.h"
#include "TagIds.h"
#include "UserDictAccess.h"

namespace {

const int kMaxAtRun = 139;  // words an '@' run may take after the '@'

// The test is a closed range, so it holds only while the punctuation tags stay contiguous between
// TAG_PUNCT and TAG_PUNCT_LAST.
bool IsPunctTag(unsigned char id) { return id >= TAG_PUNCT && id <= TAG_PUNCT_LAST; }

bool IsNumberType(unsigned char t) { return t == 5 || t == 7 || t == 29; }

// A word of digits: a number class, but not a time word (１月, ２８日), which stands alone.
bool IsNumberWord(const word_t& w) { return IsNumberType(w.type) && (w.handle < 0 || w.handle != gUnknown_t_ID); }

// The h >= 0 test comes first so that a word with a negative handle cannot match a class id that
// is itself negative.
bool IsClassHandle(int h) {
  return h >= 0 && (h == gUnknown_m_ID || h == gUnknown_x_ID || h == gUnknown_nr_ID || h == gUnknown_ns_ID ||
                    h == gUnknown_nt_ID || h == gUnknown_t_ID || h == gUnknown_nz_ID);
}

bool IsNameEnd(unsigned char id) { return id == 4 || id == 12 || id == 22 || id == 41 || id == 71; }

}  // namespace

// Edits pWords in place (type, handle, tag) and appends to m_sResult without clearing it. Each
// turn takes the word at i, lets a dictionary entry or a merge rule decide how many words it spans
// (step), then writes one text and one record. The return value is the size of m_vecResult, which
// also counts records already there before the call. nStartLen shifts the record offsets, so they
// can refer to a longer text than this line.
int CMainSystem::Output(const char* pLine, word_vector pWords, int nWordCount, int nStartLen, int bPOStagged,
                        bool bUserDict) {
  if (g_bPOSTagger && (m_nPOSmap < 0 || m_nPOSmap > 3)) return 0;
  const bool bTagged = g_bPOSTagger && bPOStagged;
  const CPOSmap* pMap = g_ppPOSmap != nullptr ? g_ppPOSmap[m_nPOSmap] : nullptr;
  const char cDelim = g_sPOSDelimiter.empty() ? 0 : g_sPOSDelimiter[0];
  const char cBound = g_sWordBoundary.empty() ? 0 : g_sWordBoundary[0];
  const bool bDicts = bUserDict && FieldOrUserDictExists();
  auto firstByte = [&](int k) { return pLine[pWords[k].start]; };
  // Gives the end of the last word for an index past it, so a run reaching the end of the line can
  // be measured the same way as others. Measuring to the next word's start takes in bytes lying
  // between two words, which measuring to an end does not.
  auto startOf = [&](int k) { return k < nWordCount ? pWords[k].start : pWords[nWordCount - 1].end; };

  int i = 0;
  while (i < nWordCount) {
    word_t& w = pWords[i];
    result_t rec;
    std::memset(&rec, 0, sizeof rec);
    rec.iPOS = -1;
    rec.word_ID = w.handle;
    const double prob = GetUniProb(w.handle);
    // Negative natural logarithm in thousandths, truncated: a probability of 0.001 gives 6907. A
    // probability of 0 or less skips the logarithm and leaves 0, the same weight as a probability
    // of 1.
    rec.weight = prob > 0 ? static_cast<int>(-1000.0 * std::log(prob)) : 0;
    rec.word_type = w.type == ATOM_PERSON ? 2 : 0;
    int step = 1;
    bool bBlank = false;
    bool bDictWord = false;
    bool bDictTag = false;
    char sDictPOS[40] = "";
    const int wordLen = w.end - w.start;

    // Field and user dictionaries: a longer entry that ends where a word starts replaces the words.
    if (bDicts) {
      // Both dictionaries are read in one reader section: an import may replace the field
      // dictionary meanwhile, and the tag texts are copies.
      DictMatch match;
      DictMaxWords(pLine + w.start, match);
      const int hField = match.hField;
      const bool bFieldBlank = match.bFieldBlank;
      int lField = match.nFieldLen;
      // A field entry shorter than the word would cut it, and one just as long as a punctuation
      // word would replace its punctuation tag, so both are dropped before the lengths are
      // compared.
      if (lField < 0 || (lField > 0 && lField < wordLen) || (lField == wordLen && IsPunctTag(w.POS_id))) lField = 0;
      const int hUser = match.hUser;
      int lUser = match.nUserLen;
      if (lUser == wordLen && IsPunctTag(w.POS_id)) lUser = 0;
      // The longer entry wins and a tie goes to the user dictionary: field 6 and user 4 picks the
      // field entry, 6 and 6 the user entry. A match of a single byte is ignored in both.
      const bool bField = lField > lUser && lField > 1;
      const bool bUser = !bField && lUser >= lField && lUser > 1;
      if (bField || bUser) {
        const int end = w.start + (bField ? lField : lUser);
        while (i + step < nWordCount && pWords[i + step].start < end) ++step;
        // With words starting at 0, 2 and 4 and the last ending at 6, an entry of 4 bytes gives
        // step 2 and startOf(2) is 4, so it is accepted. An entry of 5 bytes gives step 3 and
        // startOf(3) is 6, so the word is left to the merge rules.
        if (startOf(i + step) != end) {
          step = 1;  // the entry ends inside a word (the last one included)
        } else {
          bDictWord = true;
          bBlank = bField && bFieldBlank;
          w.type = ATOM_PRIORITY_WORD;
          w.handle = 0;
          if (bTagged) {
            w.handle = bField ? hField : hUser;
            bDictTag = true;
          }
          CopyTagName(sDictPOS, bField ? match.sFieldPOS : match.sUserPOS);
          // The copy takes sizeof rec.sPOS bytes, so sDictPOS must stay at least as large as that
          // field.
          std::memcpy(rec.sPOS, sDictPOS, sizeof rec.sPOS);
          rec.iPOS = pMap != nullptr ? pMap->GetID(sDictPOS) : static_cast<int>(TAG_NONE);
          // Only a user entry hands its tag id to the word; a field entry leaves the word's own.
          // The TAG_NONE test has to follow, because it replaces an id the map does not know with
          // TAG_DEFAULT for both kinds.
          if (bUser) w.POS_id = static_cast<unsigned char>(rec.iPOS);
          if (rec.iPOS == TAG_NONE) w.POS_id = TAG_DEFAULT;
          rec.word_ID = -1;
          rec.word_type = 1;
        }
      }
    }

    int len = startOf(i + step) - w.start;

    // Merge rules, first match wins. A dictionary word is kept as the dictionary gave it.
    if (!bDictWord) {
      // The two words after 一 must have the same handle, and only the first needs its length
      // checked. The three two-byte words become one of 6 bytes, and the new handle, being a class
      // handle, makes the record's word_ID -1 further down.
      if (gOneID >= 0 && w.handle == gOneID && i + 2 < nWordCount &&
          pWords[i + 1].end - pWords[i + 1].start == 2 && pWords[i + 1].handle == pWords[i + 2].handle) {
        step = 3;  // 一 + a repeated one-character word
        len = pWords[i + 2].end - w.start;
        w.handle = gUnknown_m_ID;
        if (bTagged) w.POS_id = TAG_NUMERAL;
      } else if (firstByte(i) == '@') {
        step = 1;
        // The bound stops before the last word of the line, so pWords[i + step] still exists when
        // the length is taken from its start. '-' and '_' carry the run on even when their word
        // type would end it.
        while (i + step < nWordCount - 1 && step <= kMaxAtRun) {
          const word_t& n = pWords[i + step];
          const char c = pLine[n.start];
          const bool bEnds = n.type == ATOM_SENT_END || n.type == 1 || n.type == 2 || n.type == 4 || n.type == 28;
          if (c != '-' && c != '_' && bEnds) break;
          ++step;
        }
        if (step > 1) {
          len = pWords[i + step].start - w.start;
          w.POS_id = TAG_PERSON;
        }
      } else if (w.type == 8 || IsNumberType(w.type)) {
        // A URL or path first: letters, digits, slashes and dots, with a dot somewhere.
        step = 1;
        int dots = 0;
        while (i + step <= nWordCount - 1) {
          const word_t& n = pWords[i + step];
          const char c = pLine[n.start];
          bool bTake = n.type == 8 || n.type == 7 || n.type == 5 || n.type == 29 || c == '/' || c == '\\' ||
                       c == '_' || c == '.' || c == '@';
          // A colon joins the run only if what follows looks like more of an address or number, as
          // the '/' after "http:" does. The word after the colon must also not be the last of the
          // line.
          if (!bTake && c == ':' && i + step + 1 < nWordCount - 1) {
            const unsigned char t2 = pWords[i + step + 1].type;
            const char after = pLine[n.start + 1];
            bTake = t2 == 8 || t2 == 7 || after == '/' || after == '\\';
          }
          if (!bTake) break;
          if (c == '@') w.POS_id = TAG_EMAIL;
          if (c == '.') ++dots;
          ++step;
        }
        // At least three words with a word starting with '.' among them are needed: "www", ".",
        // "com" gives step 3 and one dot. A number followed by a full stop has step 2 and goes on
        // to the number rule below.
        if (step > 2 && dots >= 1) {
          len = startOf(i + step) - w.start;
          if (w.POS_id != TAG_EMAIL) w.POS_id = TAG_URL;
        } else {
          step = 1;
          len = startOf(i + 1) - w.start;
          const char c0 = firstByte(i);
          if (IsNumberWord(w) && (w.type != 5 || (c0 != '+' && c0 != '-' && c0 != '='))) {
            // The run ends on its last number (or closing bracket or percent sign): separators and
            // blanks after it are words of their own.
            int keep = 1;
            int blanksSeen = 0;
            int blanksKept = 0;
            // step runs ahead while keep remembers the last place where the run may end. For the
            // words "100", " ", "-", " ", "200", " " the scan reaches step 6, but keep is 5 and
            // blanksKept is 2, so "[100 - 200]" is written and the last blank is handled as its
            // own word.
            while (i + step <= nWordCount - 1) {
              const word_t& n = pWords[i + step];
              const char c = pLine[n.start];
              const bool bNumber = IsNumberWord(n);
              const bool bTake = bNumber || n.POS_id == TAG_PUNCT_COLON || n.POS_id == TAG_PUNCT_PERCENT ||
                                 n.POS_id == TAG_PUNCT_MATH || c == '(' || c == ')' || c == '+' || c == '-' ||
                                 c == '.' || c == ' ';
              if (!bTake) break;
              if (c == ' ') ++blanksSeen;
              ++step;
              if (bNumber || c == ')' || n.POS_id == TAG_PUNCT_PERCENT) {
                keep = step;
                blanksKept = blanksSeen;
              }
            }
            step = keep;
            len = pWords[i + step - 1].end - w.start;
            bBlank = blanksKept > 0;  // brackets only for blanks inside the run
          }
          // The tag is judged on the joined text, so this must come after len is final. A result
          // of 0 or less leaves the tag as it was.
          const int type = GetNumType(pLine + w.start, static_cast<unsigned long>(len));
          if (type > 0) w.POS_id = static_cast<unsigned char>(type);
        }
      } else if (i < nWordCount - 2 && firstByte(i) == '/' && firstByte(i + 1) == '/') {
        step = 2;
        len = pWords[i + 2].start - w.start;
        w.POS_id = TAG_DOUBLE_SLASH;
      } else if (bTagged && g_bLearnPersonNames && i < nWordCount - 1 &&
                 (w.POS_id == TAG_PERSON || w.POS_id == TAG_PERSON_TRANSLIT) && wordLen == 4 &&
                 pWords[i + 1].end - pWords[i + 1].start == 2 && IsNameEnd(pWords[i + 1].POS_id)) {
        // Two characters of a name and a third: learned as a name. Only part-of-speech tags count
        // (bTagged): without the tagger the ids are person roles, which mean something else.
        step = 2;
        len = pWords[i + 1].end - w.start;
        std::string sName(pLine + w.start, static_cast<size_t>(len));
        sName += " nr";
        AddUserWordO(sName.c_str());
      }
    }

    // Text.
    const size_t textStart = m_sResult.size() + (bBlank ? 1 : 0);
    if (bBlank) m_sResult += '[';
    m_sResult.append(pLine + w.start, static_cast<size_t>(len));
    if (bBlank) m_sResult += ']';

    // Record.
    rec.start = w.start + nStartLen;
    // Offset and length describe the source line; the brackets, delimiter and tag added to
    // m_sResult are not counted.
    rec.length = len;
    if (IsClassHandle(w.handle)) rec.word_ID = -1;
    if (w.type == 28 || w.type == ATOM_SENT_BEGIN || w.type == ATOM_SENT_END) {
      rec.word_ID = -1;
    } else if (bTagged) {
      // Bracketed text gets its tag directly after the ']', with no delimiter between.
      if (!bBlank && cDelim != 0) m_sResult += cDelim;
      // The parser is asked before the tag name is looked up, so both the text and the record
      // carry the refined tag. When it answers TAG_NONE the word stays TAG_LATIN.
      if (w.POS_id == TAG_LATIN && m_pEnglishParser != nullptr) {
        int h = 0;
        const unsigned char id = m_pEnglishParser->GetWordPos(pLine + w.start, static_cast<unsigned>(len), h);
        w.POS_id = id == TAG_NONE ? static_cast<unsigned char>(TAG_LATIN) : id;
      }
      if (bDictTag) {
        CopyTagName(rec.sPOS, sDictPOS);
      } else {
        CopyTagName(rec.sPOS, pMap != nullptr ? pMap->GetPOS(w.POS_id) : "");
      }
      m_sResult += rec.sPOS;
      if (rec.word_type != 1) rec.iPOS = w.POS_id;
    }
    if (cBound != 0) m_sResult += cBound;
    AddRecord(rec);

    // Finer sub-words of a long word, after it.
    if (g_bFinerSegCombined && len > 6 && g_pCoreDict != nullptr) {
      const std::string sWord = m_sResult.substr(textStart, static_cast<size_t>(len));
      g_pCoreDict->MMSegment(sWord.c_str(), nullptr, nullptr, &m_pFinerBuf, &m_nFinerBufSize, false, false, 6, '\t');
      if (m_pFinerBuf != nullptr && m_pFinerBuf[0] != 0) {
        int offset = 0;
        // Splits the buffer at tabs and skips empty pieces. Offsets are summed from the piece
        // lengths, so they are right only if the pieces follow each other in the word without
        // gaps: pieces of 4 and 4 bytes start at 0 and 4.
        for (const char* p = m_pFinerBuf; *p != 0;) {
          const char* tab = std::strchr(p, '\t');
          const size_t n = tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p);
          if (n > 0) {
            m_sResult.append(p, n);
            if (bTagged) {
              if (cDelim != 0) m_sResult += cDelim;
              m_sResult += "seg";
            }
            if (cBound != 0) m_sResult += cBound;
            result_t sub;
            std::memset(&sub, 0, sizeof sub);
            sub.start = rec.start + offset;
            sub.length = static_cast<int>(n);
            sub.word_ID = g_pCoreDict->Find(p, static_cast<unsigned>(n));
            sub.iPOS = -1;
            CopyTagName(sub.sPOS, "seg");
            AddRecord(sub);
            offset += static_cast<int>(n);
          }
          if (tab == nullptr) break;
          p = tab + 1;
        }
      }
    }
    i += step;
  }
  return static_cast<int>(m_vecResult.size());
}

// Copies the words to pWordsDest, joining those that make up one dictionary entry. The first and
// last words are not looked up. For two or more words the destination needs room for nWordCount
// entries, since nothing may be joined.
int CMainSystem::FieldDic(const char* pLine, word_vector pWords, int nWordCount, word_vector pWordsDest,
                          int& nWordCountDest, CPDAT* pDict, CPOS* pPOS, int nDictType) {
  nWordCountDest = 1;  // position 0 is left as it is
  int i = 1;
  while (i < nWordCount - 1) {
    int step = 1;
    int handle = -1;
    bool bBlank = false;
    const int len = pDict != nullptr ? pDict->GetMaxWord(pLine + pWords[i].start, &handle, &bBlank) : 0;
    if (len > 0) {
      const int end = pWords[i].start + len;
      while (i + step < nWordCount && pWords[i + step].start < end) ++step;
      // An entry must end exactly where a word starts, otherwise the word is copied alone. This
      // also keeps i + step a valid index for the end taken below, and the last word out of any
      // join.
      if (i + step >= nWordCount || pWords[i + step].start != end) step = 1;
    }
    word_t w = pWords[i];
    if (step > 1 || (len > 0 && pWords[i].start + len == pWords[i + 1].start)) {
      unsigned char tag = TAG_DEFAULT;
      int nPOS = 0;
      const POS_info* recs = pPOS != nullptr ? pPOS->GetPOS(handle, &nPOS) : nullptr;
      if (recs != nullptr && nPOS > 0) tag = recs[0].POS_id;
      w.type = static_cast<unsigned char>(nDictType);
      w.handle = handle;
      if (g_bPOSTagger) w.POS_id = tag;
      // The first source word gets the same type, handle and tag as the copy, but its end is
      // unchanged, so pWords keeps the old word limits.
      pWords[i].type = w.type;
      pWords[i].handle = w.handle;
      pWords[i].POS_id = w.POS_id;
    }
    w.end = pWords[i + step].start;
    pWordsDest[nWordCountDest++] = w;
    i += step;
  }
  if (nWordCount > 0) pWordsDest[nWordCountDest++] = pWords[nWordCount - 1];
  return nWordCountDest;
}
