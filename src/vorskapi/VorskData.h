// The compiled keyword dictionary of one filter index: keywords with their classes and signed
// weights, the complex rules built from the same keyword list and the map from pinyin spellings to
// keywords. It is stored in eleven files under "<data>/Vorskner/Filter<n>_", loaded at
// construction, rebuilt as a whole by every import and deletion, and written out as text.
//
// Keywords are matched in their scan form (ASCII letters in lower case) and reported as written:
// "keycase.wordlist" beside the eleven holds, for the keywords whose letters were written in upper
// case, the written form (its first writing in the list). Dictionaries without that file load,
// their keywords reported in the scan form.
//
// Keyword ids follow the order in which a build first adds each keyword, class ids the order in
// which it first meets each class name (at most 255 classes). A keyword has one record per class
// (class id, weight), ordered by class id. Keywords that only occur in rules carried over from an
// earlier build have the one record ("complex", -1); other rule keywords have no record.
//
// Imports, deletions and exports lock the dictionary (GetLock): scans of the same filter index
// hold it shared while they read the parts.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ComplexFilter.h"
#include "dict/PDAT.h"
#include "lexicon/POS.h"
#include "StrTran.h"
#include "dict/WordList.h"

class CPinyin;

// The pinyin tables the library loaded at start (read from the library's state, VorskLibrary.h);
// null when it works without pinyin matching.
const CPinyin* VorskPinyin();

class CVorskData {
 public:
  // Sets g_sDefaultDir to sInitDirPath (the current directory when null or empty) and loads the
  // dictionary of filter index nHandle (m_bLoadSuccess tells the outcome).
  CVorskData(const char* sInitDirPath, int nHandle);
  ~CVorskData();
  CVorskData(const CVorskData&) = delete;
  CVorskData& operator=(const CVorskData&) = delete;

  // Loads the eleven files; every one is required, and their counts must agree with one another.
  // On failure no part is held, the last-error text names the file, and the answer is false.
  bool Load(int nHandle);
  void Destroy();

  // Compiles a keyword list into the dictionary: with bOverwrite the file's content alone, else
  // the current content plus the file's. Pinyin pairs are made for keywords with the pinyin flag 1
  // (their initials too when bAbbrevNeeded). Returns the number of lines imported; 0 on failure,
  // with the dictionary in memory and on disk as it was.
  int ImportUserDict(const char* sFilename, bool bAbbrevNeeded, bool bOverwrite);
  // Removes the keywords listed in a file (one a line) and rebuilds; returns how many listed
  // keywords were found (a keyword listed twice counts twice), 0 on failure.
  int DeleteUserDict(const char* sFilename);
  // Writes "Word\tClass\tWeight\n" and one "%s\t%s\t%d\n" line per record (GBK, the keyword as
  // written); returns the number of records, 0 when the file cannot be written.
  int ExportKeyDict(const char* sFilename);

  bool IsLoaded() const { return m_bLoadSuccess; }
  const std::string& GetCommFile() const { return m_sCommFile; }
  // Raised by every successful import and deletion: hit tables sized for an older generation
  // must be cleared and resized.
  unsigned GetGeneration() const { return m_nGeneration; }
  std::shared_mutex& GetLock() { return m_lock; }

  // The parts (null when not loaded), read by the scans under a shared lock.
  const CPDAT* KeyDict() const { return m_pKeyDict.get(); }
  const CWordList* KeyWordList() const { return m_pKeyWordList.get(); }
  const CPOS* KeyPOS() const { return m_pKeyPOS.get(); }
  const CPDAT* ClassDict() const { return m_pClassDict.get(); }
  const CWordList* ClassWordList() const { return m_pClassWordList.get(); }
  const CComplexFilter* ComplexFilter() const { return m_pComplexFilter.get(); }
  const CStrTran* PY2Word() const { return m_pPY2Word.get(); }
  // The keyword of an id as written in the keyword list (its scan form when no other form is kept;
  // "" for ids outside the dictionary). Valid while the parts are.
  const char* KeyText(int nKeyID) const;

 private:
  struct Entry {
    std::string keyword;
    std::string sClass;
    int weight;
    std::string written;  // as reported; "" for the keyword itself
  };
  // A complete set of parts, built or loaded before it replaces the set in use.
  struct Parts {
    std::unique_ptr<CPDAT> keyDict;
    std::unique_ptr<CWordList> keyList;
    std::unique_ptr<CPOS> keyPOS;
    std::unique_ptr<CPDAT> classDict;
    std::unique_ptr<CWordList> classList;
    std::unique_ptr<CComplexFilter> rules;
    std::unique_ptr<CStrTran> py2word;
    std::unique_ptr<CWordList> written;  // may be null: keywords reported in their scan form
  };
  // Puts the parts in place of those in use (deleting these) and marks the dictionary loaded.
  void Install(Parts& parts);
  // The rules in use, as text, for a new rule set.
  void CarryRules(CComplexFilter& rules);

  // The records held now, without the "complex" records of rule keywords (made again by Build);
  // keywords whose ids are listed in vecDeleted are left out.
  void CollectEntries(std::vector<Entry>& vecEntries, const std::vector<int>& vecDeleted) const;
  // Builds all parts from entries and rules, stages their files and, when every file was written,
  // replaces the files and the parts. False (nothing changed) otherwise. Keywords of rules carried
  // from the earlier build (vecCarried) that have no record get the record ("complex", -1).
  bool Rebuild(const std::vector<Entry>& vecEntries, std::unique_ptr<CComplexFilter> pRules,
               const std::vector<std::string>& vecCarried, const std::vector<map_str>& vecPinyinPairs);
  std::string PrefixOf(int nHandle) const;
  // The written forms stored in sFilename when they belong to keyList; null otherwise.
  static std::unique_ptr<CWordList> LoadWritten(const std::string& sFilename, const CWordList& keyList);

  std::unique_ptr<CPDAT> m_pKeyDict;
  std::unique_ptr<CWordList> m_pKeyWordList;
  std::unique_ptr<CPOS> m_pKeyPOS;
  std::unique_ptr<CPDAT> m_pClassDict;
  std::unique_ptr<CWordList> m_pClassWordList;
  std::unique_ptr<CComplexFilter> m_pComplexFilter;
  std::string m_sCommFile;
  bool m_bLoadSuccess = false;
  std::unique_ptr<CStrTran> m_pPY2Word;
  std::unique_ptr<CWordList> m_pWrittenList;
  std::string m_sDataDir;
  unsigned m_nGeneration = 0;
  std::shared_mutex m_lock;
};
