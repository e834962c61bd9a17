// Character-to-pinyin tables: every Chinese character with its toneless readings (the most common
// first), built from an import list, stored in five files of a data folder, and used to transcribe
// a text into pinyin and pinyin initials with a map from every transcribed unit back to the source.
//
// Files in the folder: "pinyin.pdat", "pinyin.wordlist", "hanzi.pdat", "hanzi.wordlist" and
// "hanzi2pinyin.map" (the id-map layout; each character's pinyin ids are stored in the order the
// list gives its readings, so the first is the character's own most common reading).
//
// The tables are only read while texts are transcribed, so many threads may transcribe at once;
// Import, Load and Clear must not run meanwhile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dict/PDAT.h"
#include "StrTran.h"
#include "dict/WordList.h"

class CStagedFiles;

// One pair of the import list.
struct pinyin_hanzi {
  std::string pinyin;
  std::string hanzi;
};

class CPinyin {
 public:
  // The folder of the files: sInitDirPath, or the current directory when null or empty.
  explicit CPinyin(const char* sInitDirPath);
  ~CPinyin();
  CPinyin(const CPinyin&) = delete;
  CPinyin& operator=(const CPinyin&) = delete;

  // Drops every table.
  void Clear();
  // Loads the five files: 1, or -1 with the last-error text "Fail Open file " + path (no table is
  // held then).
  int Load();
  // Saves the five files as one set: 1, or -1 .. -5 by the place of the file that failed (nothing
  // on disk replaced), with the last-error text "Fail Open file " + path.
  int Save() const;
  // Builds every table from an import list ("character pinyin" per line, one line per reading, the
  // most common reading of a character first) and saves them. 1 on success; -1 with "Fail open
  // file " + name when the list cannot be read; 0 when it holds no pair; the answer of Save when
  // the files cannot be written (the tables stay built in memory).
  int ImportPinyin2Hanzi(const char* sFilename);
  // Writes "单音字.txt" (characters with one reading) and "多音字.txt" (one line per reading of
  // characters with several) into sOutDir, lines "character\tpinyin\n" in GBK. 1, or 0 when a file
  // cannot be written or nothing is loaded.
  int ExportHanzi2Pinyin(const char* sOutDir) const;

  bool IsLoaded() const { return m_pPinyinDict && m_pPinyinWordList && m_pHanziDict && m_pHanziWordList; }
  // The readings of a GBK character (2 bytes), the most common first; empty when it has none.
  std::vector<std::string> GetReadings(const char* sHanzi) const;

  // Transcribes a GBK text: each character with a reading becomes its most common toneless pinyin,
  // ASCII letters and digits are copied, blanks, tabs and characters without reading are left out,
  // and every run of other single bytes (line ends among them) and of punctuation and symbols (GBK
  // rows A1-A9) becomes one '|', across which no spelling runs. sInitialChar gets the first letter
  // of every unit. Pairs: per unit, its offset and length in sResult (first) and in the text (second).
  // Answers sResult's text.
  const char* Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar) const;
  const char* Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar,
                           std::vector<_TermPositionPair>& vecPairs) const;

 private:
  int SaveFiles(CStagedFiles& files) const;
  std::string FilePath(const char* sName) const { return m_sDataPath + sName; }

  std::unique_ptr<CPDAT> m_pPinyinDict;
  std::unique_ptr<CWordList> m_pPinyinWordList;
  std::unique_ptr<CPDAT> m_pHanziDict;
  std::unique_ptr<CWordList> m_pHanziWordList;
  // Character id -> its pinyin ids, the most common first (the content of hanzi2pinyin.map).
  std::vector<std::vector<int>> m_vecReadings;
  std::string m_sDataPath;
};

// Whether a short pinyin hit stands as a Latin word of its own in the text: its first occurrence
// in the lower-cased text starts the text or follows a byte of 0x80 or above, TAB, CR, LF or a
// blank, and is followed by the end, such a blank, or a byte of 0x80 or above. False for null.
bool IsValidPinyinAbbrev(const char* sContent, const char* sPinyinHit);
