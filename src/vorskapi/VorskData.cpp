/*
 * Compiles, stores and reloads one filter's keyword dictionary as a set of parts that are only
 * swapped together. A load fills a local set from disk and installs it once the counts match. An
 * import or deletion turns the set in use back into text entries and rules, applies the list file,
 * and has Rebuild compile new parts, write their files and install them. Ids are given out anew by
 * each rebuild, so content passes from one build to the next as text. Load, import and deletion
 * hold m_lock exclusively and export holds it shared; the private helpers take no lock and rely on
 * their caller's.
 */
#include "VorskData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "base/Globals.h"
#include "KeyListLine.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "Pinyin.h"
#include "base/StagedFiles.h"
#include "VorskText.h"
#include "base/DataDirs.h"
#include "base/TableIO.h"

namespace {

// With weight -1 this class marks a record made for a rule keyword. CollectEntries tests both, so
// a "complex" record with another weight is carried over like any other.
const char kComplexClass[] = "complex";
const char kWrittenFile[] = "keycase.wordlist";
// A class id is stored in an unsigned char; 255 classes take the ids 0 to 254.
const int kMaxClasses = 255;

// The set spots repeats while the vector keeps first-seen order, which decides the class ids: "a",
// "b", "a" gives a, b.
void AddClass(std::vector<std::string>& vecClasses, std::unordered_set<std::string>& seen, const std::string& sClass) {
  if (seen.insert(sClass).second) vecClasses.push_back(sClass);
}

}  // namespace

CVorskData::CVorskData(const char* sInitDirPath, int nHandle) {
  GetDefaultPath(sInitDirPath);
  // Kept as a copy because g_sDefaultDir is global: another dictionary's start folder must not
  // move this one's files.
  m_sDataDir = g_sDefaultDir;
  m_bLoadSuccess = Load(nHandle);
}

CVorskData::~CVorskData() { Destroy(); }

// Takes no lock: Load calls it with m_lock already held, and a std::shared_mutex must not be
// locked twice by one thread. The file prefix and the generation stay as they are.
void CVorskData::Destroy() {
  m_pKeyDict.reset();
  m_pKeyWordList.reset();
  m_pKeyPOS.reset();
  m_pClassDict.reset();
  m_pClassWordList.reset();
  m_pComplexFilter.reset();
  m_pPY2Word.reset();
  m_pWrittenList.reset();
  m_bLoadSuccess = false;
}

// nHandle is a filter index here, not an instance handle. Data folder "/d" and index 2 give
// "/d/Vorskner/Filter2_", to which the file names are appended.
std::string CVorskData::PrefixOf(int nHandle) const {
  return m_sDataDir + "/Vorskner/Filter" + std::to_string(nHandle) + "_";
}

// The old parts go first, so a failed load leaves the dictionary empty rather than on its previous
// content. New parts stay in a local set until every check has passed; an early return frees them.
bool CVorskData::Load(int nHandle) {
  std::unique_lock<std::shared_mutex> lock(m_lock);
  Destroy();
  m_sCommFile = PrefixOf(nHandle);
  const std::string& p = m_sCommFile;
  // Filled by position, in the order of the members of Parts. Key and class parts share their
  // types, so a swapped pair would still compile.
  Parts parts{std::make_unique<CPDAT>(0),      std::make_unique<CWordList>(true),
              std::make_unique<CPOS>(),        std::make_unique<CPDAT>(0),
              std::make_unique<CWordList>(true), std::make_unique<CComplexFilter>(p.c_str()),
              std::make_unique<CStrTran>(p.c_str(), "py", "word", ""), nullptr};
  CPDAT* keyDict = parts.keyDict.get();
  CWordList* keyList = parts.keyList.get();
  CPOS* keyPOS = parts.keyPOS.get();
  CPDAT* classDict = parts.classDict.get();
  CWordList* classList = parts.classList.get();
  CComplexFilter* rules = parts.rules.get();
  CStrTran* py2word = parts.py2word.get();
  auto fail = [](const std::string& sText) {
    ReportError(sText);
    return false;
  };
  if (!keyDict->Load((p + "key.pdat").c_str())) return fail("Cannot open key dictionary file " + p + "key.pdat");
  if (!keyList->Load((p + "key.wordlist").c_str())) {
    return fail("Cannot open key dictionary wordlist file " + p + "key.wordlist");
  }
  if (!keyPOS->Load((p + "key.pos").c_str())) return fail("Cannot open key dictionary pos file " + p + "key.pos");
  if (!classDict->Load((p + "class.pdat").c_str())) return fail("Cannot open key dictionary file " + p + "class.pdat");
  if (!classList->Load((p + "class.wordlist").c_str())) {
    return fail("Cannot open key dictionary wordlist file " + p + "class.wordlist");
  }
  if (!py2word->Load()) return false;
  if (!rules->Load()) return false;
  // Files of one build agree in their counts; a set mixed from two builds does not load.
  const int keywords = static_cast<int>(keyDict->GetItemCount());
  // Keyword ids index the word list, the records and the rules alike, and class ids index the
  // class list. With differing counts an id would name the wrong text or none.
  if (keyList->GetBound() != keywords || keyPOS->GetBound() != keywords || rules->GetIDCount() != keywords ||
      classList->GetBound() != static_cast<int>(classDict->GetItemCount())) {
    return fail("Key dictionary files of " + p + " do not belong together");
  }
  parts.written = LoadWritten(p + kWrittenFile, *keyList);
  Install(parts);
  return true;
}

// A null answer is not a load failure: Load goes on, and KeyText falls back to the scan form.
std::unique_ptr<CWordList> CVorskData::LoadWritten(const std::string& sFilename, const CWordList& keyList) {
  // Optional: without it (or with a list of another build) keywords are reported in their scan form.
  if (access(sFilename.c_str(), F_OK) != 0) return nullptr;
  auto written = std::make_unique<CWordList>(true);
  // The list may be shorter than the keyword list, since only keywords with a form of their own
  // are added to it; a longer one must come from another build.
  bool ok = written->Load(sFilename.c_str()) && written->GetBound() <= keyList.GetBound();
  for (int id = 0; ok && id < written->GetBound(); ++id) {
    const char* sWritten = written->GetWord(id);
    // A blank means that the id has no written form. Any other text must reduce to the keyword of
    // the same id, as "ABC" does to "abc"; the first mismatch ends the loop and rejects the whole
    // list.
    ok = *sWritten == 0 || ScanStandardKeyword(sWritten) == keyList.GetWord(id);
  }
  if (ok) return written;
  WriteLog("Keyword forms " + sFilename + " do not belong to the dictionary: keywords reported in scan form");
  return nullptr;
}

// The pointer leads into a word list that the next rebuild frees, so use it under the lock or copy
// it, as CollectEntries does.
const char* CVorskData::KeyText(int nKeyID) const {
  if (m_pWrittenList != nullptr) {
    const char* sWritten = m_pWrittenList->GetWord(nKeyID);
    if (*sWritten != 0) return sWritten;
  }
  return m_pKeyWordList != nullptr ? m_pKeyWordList->GetWord(nKeyID) : "";
}

// Needs the exclusive lock. Only pointers move, so nothing can fail halfway and leave parts of two
// builds mixed.
void CVorskData::Install(Parts& parts) {
  m_pWrittenList = std::move(parts.written);
  m_pPY2Word = std::move(parts.py2word);
  m_pKeyDict = std::move(parts.keyDict);
  m_pKeyWordList = std::move(parts.keyList);
  m_pKeyPOS = std::move(parts.keyPOS);
  m_pClassDict = std::move(parts.classDict);
  m_pClassWordList = std::move(parts.classList);
  m_pComplexFilter = std::move(parts.rules);
  m_bLoadSuccess = true;
}

// Call only while loaded, as the parts are used without a null check. The compiled rules are
// turned back into text with the word lists of their own build, so this must happen before Install
// replaces them.
void CVorskData::CarryRules(CComplexFilter& rules) {
  m_pComplexFilter->Export(m_pKeyWordList.get(), m_pClassWordList.get());
  rules.AddOrg(m_pComplexFilter->GetOrg());
}

void CVorskData::CollectEntries(std::vector<Entry>& vecEntries, const std::vector<int>& vecDeleted) const {
  if (!m_pKeyPOS || !m_pKeyWordList || !m_pClassWordList) return;
  const std::unordered_set<int> deleted(vecDeleted.begin(), vecDeleted.end());
  for (int id = 0; id < m_pKeyPOS->GetBound(); ++id) {
    if (deleted.count(id)) continue;
    int count = 0;
    // A rule keyword without a record gives count 0 and no entry here; Rebuild gets it again from
    // the rules' own keywords.
    const POS_info* records = m_pKeyPOS->GetPOS(id, &count);
    for (int k = 0; k < count; ++k) {
      Entry e{m_pKeyWordList->GetWord(id), m_pClassWordList->GetWord(records[k].POS_id), records[k].freq, KeyText(id)};
      // The records of rule keywords are made again from the rules by every build.
      if (e.sClass == kComplexClass && e.weight == -1) continue;
      vecEntries.push_back(std::move(e));
    }
  }
}

// Needs the exclusive lock. Everything is compiled beside the parts in use, which stay untouched
// until the files are committed. The rule set is owned here: it ends up in the new parts or is
// freed on failure.
bool CVorskData::Rebuild(const std::vector<Entry>& vecEntriesIn, std::unique_ptr<CComplexFilter> pRules,
                         const std::vector<std::string>& vecCarried, const std::vector<map_str>& vecPinyinPairs) {
  std::vector<Entry> entries = vecEntriesIn;
  // Classes in first-seen order: the records', the rules', then the class of carried rule keywords.
  std::vector<std::string> classes;
  std::unordered_set<std::string> seenClass;
  for (const Entry& e : entries) AddClass(classes, seenClass, e.sClass);
  for (const _tComplexFilterOrig& rule : pRules->GetOrg()) AddClass(classes, seenClass, rule.sClass);
  // Carried rule keywords without a record of their own get the record ("complex", -1); a keyword
  // that has real records gets none, so its first record stays its own.
  std::unordered_set<std::string> withRecord;
  for (const Entry& e : entries) withRecord.insert(e.keyword);
  for (const std::string& kw : vecCarried) {
    // With a record for "abc" and carried keywords "abc", "def", "def", only one record is added,
    // for "def": insert is true just the first time.
    if (withRecord.insert(kw).second) entries.push_back(Entry{kw, kComplexClass, -1, ""});
  }
  // Adds "complex" at the end if a record made above needs it and no earlier entry or rule named
  // it; classes already seen are passed over.
  for (const Entry& e : entries) AddClass(classes, seenClass, e.sClass);
  try {
    auto classDict = std::make_unique<CPDAT>(0);
    classDict->AddWordInit();
    for (const std::string& c : classes) classDict->AddWord(c.c_str());
    classDict->AddWordComplete();
    // Checked before any id is narrowed to an unsigned char below, where an id of 256 would turn
    // into 0.
    if (static_cast<int>(classDict->GetItemCount()) > kMaxClasses) {
      ReportError("Class count cannot over 255");
      return false;
    }
    auto keyDict = std::make_unique<CPDAT>(0);
    keyDict->AddWordInit();
    // Entries go in before rule keywords, and a repeated keyword keeps its first id: entries a, b,
    // a and rule keyword c get the ids 0, 1, 2.
    for (const Entry& e : entries) keyDict->AddWord(e.keyword.c_str());
    for (const std::string& kw : pRules->GetKeywords()) keyDict->AddWord(kw.c_str());
    keyDict->AddWordComplete();
    auto keyList = std::make_unique<CWordList>(true, keyDict.get());
    keyList->AddWordInit();
    // The id comes from the finished dictionary, so each text lands at the place its id points to.
    // These two loops must add the same keywords as the two above, or ids would be left without
    // text.
    for (const Entry& e : entries) keyList->AddWord(e.keyword.c_str(), keyDict->Find(e.keyword.c_str()));
    for (const std::string& kw : pRules->GetKeywords()) keyList->AddWord(kw.c_str(), keyDict->Find(kw.c_str()));
    keyList->AddWordComplete();
    auto classList = std::make_unique<CWordList>(true, classDict.get());
    classList->AddWordInit();
    for (const std::string& c : classes) classList->AddWord(c.c_str(), classDict->Find(c.c_str()));
    classList->AddWordComplete();
    std::vector<POS_elem> records;
    for (const Entry& e : entries) {
      POS_elem r;
      // Entries of one keyword share its id, which is how a keyword comes to have several records.
      r.handle = keyDict->Find(e.keyword.c_str());
      r.POS_id = static_cast<unsigned char>(classDict->Find(e.sClass.c_str()));
      r.freq = e.weight;
      records.push_back(r);
    }
    // The written form of each keyword whose first entry is written otherwise than its scan form.
    auto written = std::make_unique<CWordList>(true);
    written->AddWordInit();
    {
      std::unordered_set<std::string> named;
      for (const Entry& e : entries) {
        // The insert must stand first: it marks the keyword as seen even when its first entry has
        // no other form, so a later entry cannot supply one. "ABC" followed by "Abc" keeps "ABC".
        if (named.insert(e.keyword).second && !e.written.empty() && e.written != e.keyword) {
          written->AddWord(e.written.c_str(), keyDict->Find(e.keyword.c_str()));
        }
      }
    }
    written->AddWordComplete();
    auto keyPOS = std::make_unique<CPOS>();
    // The full keyword count is passed, not the number of records, so that rule keywords without a
    // record are covered and the bound agrees with what Load checks.
    keyPOS->Import(records, static_cast<int>(keyDict->GetItemCount()));
    auto py2word = std::make_unique<CStrTran>(m_sCommFile.c_str(), "py", "word", "");
    if (!py2word->Build(vecPinyinPairs)) return false;
    // Comes after both dictionaries are complete, because the rule texts are resolved against
    // their keywords and classes.
    pRules->Org2Data(keyDict.get(), classDict.get());

    // Cuts the prefix at its last slash: "/d/Vorskner/Filter2_" gives "/d/Vorskner".
    const std::string folder = m_sCommFile.substr(0, m_sCommFile.rfind('/'));
    CStagedFiles files;
    const std::string& p = m_sCommFile;
    // Cleared so that an error number left by an earlier call is not taken for the cause of a
    // folder failure.
    errno = 0;
    const bool bFolder = MakeFolders(folder);
    if (!bFolder) SetLastErrorMessage(WriteFailure(folder + "/"));
    // The first failed save skips the rest and the commit, so a partly written set never replaces
    // the files in use.
    bool ok = bFolder && keyDict->Save(files.Stage(p + "key.pdat").c_str()) &&
              classDict->Save(files.Stage(p + "class.pdat").c_str()) &&
              keyList->Save(files.Stage(p + "key.wordlist").c_str()) &&
              classList->Save(files.Stage(p + "class.wordlist").c_str()) &&
              keyPOS->Save(files.Stage(p + "key.pos").c_str()) && py2word->Save(files) && pRules->Save(files) &&
              written->Save(files.Stage(p + kWrittenFile).c_str());
    ok = ok && files.Commit();
    if (!ok) {
      // Taken before anything else is reported, so that the final message still carries the
      // original cause.
      const std::string why = GetLastErrorMessage();
      WriteError("Cannot Save user dictionary  ");
      WriteError(m_sCommFile);
      SetLastErrorMessage("Cannot Save user dictionary " + m_sCommFile + ": " + why);
      return false;
    }
    Parts parts{std::move(keyDict), std::move(keyList),  std::move(keyPOS),  std::move(classDict),
                std::move(classList), std::move(pRules), std::move(py2word), std::move(written)};
    // Follows the commit, so memory changes only once the new files are in place.
    Install(parts);
    ++m_nGeneration;
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory building the key dictionary " + m_sCommFile);
    return false;
  }
  WriteLog("Save user dictionary wordlist");
  return true;
}

// The list is opened before the lock is taken, so a missing file fails without waiting for running
// scans. Lines are then sorted into entries, rules and pinyin pairs for a single rebuild.
int CVorskData::ImportUserDict(const char* sFilename, bool bAbbrevNeeded, bool bOverwrite) {
  CTextLineReader reader;
  if (sFilename == nullptr || !reader.Open(sFilename)) {
    WriteError(std::string("Failed Open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::unique_lock<std::shared_mutex> lock(m_lock);
  std::vector<Entry> entries;
  std::vector<map_str> pinyinPairs;
  auto rules = std::make_unique<CComplexFilter>(m_sCommFile.c_str());
  // When nothing is loaded, an adding import starts from an empty set, just as an overwriting one
  // does.
  if (!bOverwrite && m_bLoadSuccess) {
    // Current entries go before the file's, so their keywords come first in the id order and their
    // written form wins: a stored "abc" stays "abc" when the list brings "ABC".
    CollectEntries(entries, {});
    CarryRules(*rules);
    m_pPY2Word->Export(pinyinPairs);
  }
  // Copied before the file is read, while the set holds carried rules only. Taken later, it would
  // include the file's own rules, whose keywords would then get "complex" records too.
  const std::vector<std::string> carried = rules->GetKeywords();
  int imported = 0;
  std::string line;
  while (reader.Next(line)) {
    const _tKeyListLine item = ReadKeyListLine(line);
    switch (item.kind) {
      case _tKeyListLine::kEmpty:
        WriteLog(line + " Not Imported!");
        break;
      case _tKeyListLine::kTooShort:
        WriteLog(line + " Not Imported (too short)!");
        break;
      case _tKeyListLine::kRule:
        // A rule counts as imported but makes no entry; its keywords reach the dictionary through
        // the rule set.
        rules->ImportLine(item.keyword.c_str(), item.sClass.c_str(), item.weight);
        ++imported;
        break;
      case _tKeyListLine::kKeyword: {
        entries.push_back(Entry{item.keyword, item.sClass, item.weight, item.written});
        ++imported;
        // Leaves only the switch: the keyword stays imported and counted, just without pinyin
        // pairs.
        if (item.pinyinFlag != 1 || VorskPinyin() == nullptr || !VorskPinyin()->IsLoaded()) break;
        std::string pinyin, initials;
        VorskPinyin()->Hanzi2Pinyin(item.keyword.c_str(), pinyin, initials);
        if (!pinyin.empty()) pinyinPairs.push_back(map_str{pinyin, item.keyword});
        if (bAbbrevNeeded && !initials.empty()) pinyinPairs.push_back(map_str{initials, item.keyword});
        break;
      }
    }
  }
  // A result of 0 can also mean that no line was importable; the rebuild runs even then.
  if (!Rebuild(entries, std::move(rules), carried, pinyinPairs)) return 0;
  return imported;
}

// Listed keywords are looked up as ids of the current build, so this must come before the rebuild.
// Rules are not removed: a deleted keyword that a carried rule uses loses its own records and gets
// ("complex", -1) instead.
int CVorskData::DeleteUserDict(const char* sFilename) {
  CTextLineReader reader;
  if (sFilename == nullptr || !reader.Open(sFilename)) {
    WriteError(std::string("Failed Open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::unique_lock<std::shared_mutex> lock(m_lock);
  std::vector<int> deleted;
  std::string line;
  while (reader.Next(line)) {
    const std::string keyword = ReadDeleteListLine(line);
    if (keyword.empty() || !m_pKeyDict) continue;
    const int id = m_pKeyDict->Find(keyword.c_str());
    if (id >= 0) deleted.push_back(id);
  }
  std::vector<Entry> entries;
  std::vector<map_str> pinyinPairs;
  auto rules = std::make_unique<CComplexFilter>(m_sCommFile.c_str());
  if (m_bLoadSuccess) {
    CollectEntries(entries, deleted);
    CarryRules(*rules);
    // Pinyin pairs of deleted keywords go too, so that they are not found by sound.
    std::vector<map_str> old;
    m_pPY2Word->Export(old);
    std::unordered_set<std::string> gone;
    // Pinyin pairs name their keyword by its scan-form text, not by id, so the deleted ids are
    // turned into that form for the comparison.
    for (const int id : deleted) gone.insert(m_pKeyWordList->GetWord(id));
    for (map_str& pair : old) {
      if (!gone.count(pair.dsn)) pinyinPairs.push_back(std::move(pair));
    }
  }
  const std::vector<std::string> carried = rules->GetKeywords();
  if (!Rebuild(entries, std::move(rules), carried, pinyinPairs)) return 0;
  return static_cast<int>(deleted.size());
}

// The shared lock lets scans go on during an export but keeps imports and deletions out.
int CVorskData::ExportKeyDict(const char* sFilename) {
  std::shared_lock<std::shared_mutex> lock(m_lock);
  CTableWriter writer;
  if (sFilename == nullptr || !writer.Open(sFilename, false)) {
    WriteError(std::string("Failed Open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  // Written even when no dictionary is loaded; the file then holds this line alone and the answer
  // is 0.
  writer.Printf("Word\tClass\tWeight\n");
  int written = 0;
  if (m_bLoadSuccess) {
    for (int id = 0; id < m_pKeyPOS->GetBound(); ++id) {
      int count = 0;
      const POS_info* records = m_pKeyPOS->GetPOS(id, &count);
      for (int k = 0; k < count; ++k) {
        // A keyword with the records (sports, 3) and (news, -2) gives two lines and counts twice.
        // The "complex" records of rule keywords are written as well, unlike in CollectEntries.
        writer.Printf("%s\t%s\t%d\n", KeyText(id), m_pClassWordList->GetWord(records[k].POS_id),
                      records[k].freq);
        ++written;
      }
    }
  }
  // Until the commit succeeds the export does not count as done, so a failure here answers 0
  // however many lines were printed.
  if (!writer.Commit()) {
    WriteError(std::string("Failed Open file ") + sFilename);
    return 0;
  }
  return written;
}
