// The two dictionary imports: the field dictionary (three files) and the keyword blacklist.
//
// Both build the new tables completely, save them, and only then put them in place of the old
// ones: a failed import leaves the previous tables in force, in memory and on disk. The field
// dictionary's three files are first written beside their targets and renamed over them only when
// all three were written, so the files on disk always belong together.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/StagedFiles.h"
#include "core/TAVRO.h"
#include "core/UserDict.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "encoding/TableTranslator.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"
#include "text/TextNormalize.h"

namespace {

const char kBlanks[] = " \t\r\n";
const size_t kMaxImportLine = 3071;  // bytes read of one line of an import file
const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The first token at or after byte i of s, and the position after it.
std::string TokenAt(const std::string& s, size_t i, size_t* pEnd = nullptr) {
  const size_t begin = s.find_first_not_of(kBlanks, i);
  if (begin == std::string::npos) {
    if (pEnd != nullptr) *pEnd = s.size();
    return std::string();
  }
  size_t end = s.find_first_of(kBlanks, begin);
  if (end == std::string::npos) end = s.size();
  if (pEnd != nullptr) *pEnd = end;
  return s.substr(begin, end - begin);
}

// Reads the import file: the name as given (names are bytes here), then, when no file has that
// name, converted for callers with a code translator. Regular files of at most
// kMaxCallerFileBytes only; false, with the last-error text, otherwise.
bool ReadImportFile(const char* sFilenameO, std::string& sContent) {
  if (sFilenameO == nullptr) return false;
  struct stat st {};
  if (stat(sFilenameO, &st) != 0 && g_pCodeTranslator != nullptr) {
    const std::string sGbk = CallerToGbk(sFilenameO);
    if (stat(sGbk.c_str(), &st) == 0) return ReadCallerFile(sGbk.c_str(), sContent);
  }
  return ReadCallerFile(sFilenameO, sContent);
}

// A line of an import file in GBK, without its byte-order mark.
std::string LineToGbk(const std::string& sLine) {
  const size_t nBom = sLine.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
  return CallerToGbk(sLine.c_str() + nBom);
}

void ReportSaveFailure(const std::string& sPath) {
  DictCallLine("Cannot Save user dictionary  ", true);
  DictCallLine(sPath, true);
}

struct FieldEntry {
  std::string word;
  std::string tag;
};

// The entries of the previous import, read back from its files on disk (word texts by handle, tag
// texts by handle), so that they carry over whatever this run loaded.
void OldFieldEntries(const std::string& sWordFile, const std::string& sTagFile, std::vector<FieldEntry>& entries) {
  CWordList words(true);
  CWordList tags(false);
  if (!words.Load(sWordFile.c_str())) return;
  const bool bTags = tags.Load(sTagFile.c_str());
  for (int h = 0; h < words.GetBound(); ++h) {
    const char* sWord = words.GetWord(h);
    if (sWord == nullptr || *sWord == 0) continue;
    const char* sTag = bTags ? tags.GetWord(h) : "";
    entries.push_back({sWord, (sTag != nullptr && *sTag != 0) ? sTag : "n"});
  }
}

// Whether a word of the core dictionary is punctuation (its first tag one of the sentence and
// clause marks), which the field dictionary must not take over. Only with tagging on.
bool IsCorePunctuation(const std::string& sWord) {
  if (!g_bPOSTagger || g_pCoreDict == nullptr || g_pCorePOS == nullptr) return false;
  const int h = g_pCoreDict->Find(sWord.c_str());
  if (h < 0) return false;
  const unsigned char tag = g_pCorePOS->GetPOS(h);
  return tag >= TAG_PUNCT_FULL_STOP && tag <= TAG_PUNCT_CLOSE;
}

// Saves the new tables beside their targets, then replaces the targets together. False (every
// target as it was, staged files removed) when a save or a rename fails; the failing target's path
// in sFailed.
template <typename Save>
bool SaveTogether(const std::vector<std::string>& vecTargets, Save save, std::string& sFailed) {
  CStagedFiles files;
  for (size_t k = 0; k < vecTargets.size(); ++k) {
    if (!save(k, files.Stage(vecTargets[k]))) {
      sFailed = vecTargets[k];
      return false;
    }
  }
  if (files.Commit()) return true;
  const int nFailed = files.FailedIndex();
  sFailed = nFailed >= 0 ? vecTargets[static_cast<size_t>(nFailed)] : vecTargets.front();
  return false;
}

}  // namespace

std::vector<std::string> SplitImportLines(const std::string& sContent, size_t nMaxBytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < sContent.size()) {
    size_t eol = sContent.find('\n', pos);
    if (eol == std::string::npos) eol = sContent.size();
    size_t end = eol;
    if (end > pos && sContent[end - 1] == '\r') --end;
    lines.push_back(sContent.substr(pos, std::min(end - pos, nMaxBytes)));
    pos = eol + 1;
  }
  return lines;
}

bool ParseFieldDictLine(const std::string& sLineIn, std::string& sWord, std::string& sTag) {
  sWord.clear();
  sTag.clear();
  const size_t nBom = sLineIn.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
  const std::string sLine = sLineIn.substr(nBom);
  size_t i = sLine.find_first_not_of(kBlanks);
  if (i == std::string::npos) return false;
  size_t nAfterWord = std::string::npos;
  if (sLine[i] == '[') {
    // The closing bracket is looked for character by character: a GBK trail byte may be ']'.
    size_t j = i + 1;
    while (j < sLine.size() && sLine[j] != ']') j += (static_cast<unsigned char>(sLine[j]) >= 0x80) ? 2 : 1;
    if (j < sLine.size()) {
      std::vector<char> buf(sLine.begin() + static_cast<long>(i) + 1, sLine.begin() + static_cast<long>(j));
      buf.push_back('\0');
      StrNormalize(buf.data());
      sWord = buf.data();
      // A trailing blank the normaliser keeps is no part of the word either.
      while (!sWord.empty() && sWord.back() == ' ') sWord.pop_back();
      nAfterWord = j + 1;
    }
  }
  if (nAfterWord == std::string::npos) sWord = TokenAt(sLine, i, &nAfterWord);
  if (sWord.empty()) return false;
  sTag = TokenAt(sLine, nAfterWord);
  if (sTag.empty()) sTag = "n";
  return true;
}

unsigned int TAVRO_ImportUserDict(const char* sFilenameO, bool bOverwite) {
  if (!CoreIsActive()) return 0;
  try {
    std::string sContent;
    if (!ReadImportFile(sFilenameO, sContent)) {
      DictCallLine(std::string("Failed Open file ") + (sFilenameO != nullptr ? sFilenameO : ""), true);
      return 0;
    }
    const std::string sLastError = GetLastErrorMessage();
    std::vector<FieldEntry> entries;
    if (!bOverwite) {
      OldFieldEntries(StateFileToRead(g_sDataPath, "FieldDict.wordlist"), StateFileToRead(g_sDataPath, "FieldDict.pos"),
                      entries);
    }
    unsigned int nTaken = 0;
    for (const std::string& sRaw : SplitImportLines(sContent, kMaxImportLine)) {
      FieldEntry e;
      if (!ParseFieldDictLine(LineToGbk(sRaw), e.word, e.tag)) continue;
      if (IsCorePunctuation(e.word)) continue;
      entries.push_back(e);
      ++nTaken;
    }

    // Handles follow the entries' order; a word listed twice keeps its first handle and takes the
    // tag of its last line.
    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    pDict->AddWordInit();
    std::vector<WORD_INFO> infos(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
      pDict->AddWord(entries[k].word.c_str());
      infos[k].word = entries[k].word;
      infos[k].store_info = entries[k].tag;
    }
    pDict->AddWordComplete();
    std::unique_ptr<CWordList> pTags(new CWordList(false));
    pTags->Import(infos, pDict.get(), true);
    std::unique_ptr<CWordList> pWords(new CWordList(true));
    pWords->Import(infos, pDict.get(), false);

    const std::vector<std::string> vecTargets = {StateFileToWrite("FieldDict.pdat"), StateFileToWrite("FieldDict.pos"),
                                                 StateFileToWrite("FieldDict.wordlist")};
    std::string sFailed;
    const bool bSaved = SaveTogether(
        vecTargets,
        [&](size_t k, const std::string& sPath) {
          if (k == 0) return pDict->Save(sPath.c_str());
          return (k == 1 ? pTags : pWords)->Save(sPath.c_str());
        },
        sFailed);
    if (!bSaved) {
      ReportSaveFailure(sFailed);
      return 0;
    }
    DictCallLine("Save user dictionary  ", false);
    DictCallLine("Save user dictionary pos", false);
    DictCallLine("Save user dictionary wordlist", false);
    SetLastErrorMessage(sLastError);

    // Every lookup of the field dictionary (the atom stage, the output stage, the English path)
    // is a reader: the old tables are freed once the readers under way have left.
    CPDAT* pOldDict = pDict.release();
    CWordList* pOldTags = pTags.release();
    {
      DictTablesChange change;  // calls under way end with the tables they began with
      UserDictWriteGuard writer;
      pthread_mutex_lock(&g_mutex);
      std::swap(g_pFieldDict, pOldDict);
      std::swap(g_pFieldPOS, pOldTags);
      pthread_mutex_unlock(&g_mutex);
    }
    delete pOldDict;
    delete pOldTags;
    return nTaken;
  } catch (const std::bad_alloc&) {
    DictCallLine("Out of memory importing the field dictionary", true);
    return 0;
  }
}

unsigned int TAVRO_ImportKeyBlackList(const char* sFilenameO, const char* sPOSBlacklist) {
  if (!CoreIsActive()) return 0;
  try {
    if (sPOSBlacklist != nullptr) {
      // The finder looks for "#" + tag + "#": the list is kept as "#m#t#", and the natural form
      // "m#t#" (or "#m#t") gets its missing outer "#".
      std::string sTags = sPOSBlacklist;
      if (!sTags.empty() && sTags.front() != '#') sTags.insert(sTags.begin(), '#');
      if (!sTags.empty() && sTags.back() != '#') sTags.push_back('#');
      DictTablesChange change;
      UserDictWriteGuard writer;  // the keyword finders read it as readers
      g_pKeyPOSBlacklist = sTags;
    }
    if (sFilenameO == nullptr) return 0;
    std::string sContent;
    if (!ReadImportFile(sFilenameO, sContent)) {
      DictCallLine(std::string("Failed Open file ") + sFilenameO, true);
      return 0;
    }
    std::unique_ptr<CPDAT> pList(new CPDAT(0));
    pList->AddWordInit();
    unsigned int nWords = 0;
    for (const std::string& sRaw : SplitImportLines(sContent, kMaxImportLine)) {
      const std::string sWord = TokenAt(LineToGbk(sRaw), 0);
      if (sWord.empty()) continue;
      pList->AddWord(sWord.c_str());
      ++nWords;
    }
    pList->AddWordComplete();
    const std::string sPath = StateFileToWrite("KeyBlackList.pdat");
    const std::string sLastError = GetLastErrorMessage();
    // The dictionary's save writes a temporary file and renames it over the old one.
    if (!pList->Save(sPath.c_str())) {
      ReportSaveFailure(sPath);
      return 0;
    }
    DictCallLine("Save user dictionary  ", false);
    SetLastErrorMessage(sLastError);
    // The keyword finders look words up as readers: the old list is freed once they have left.
    CPDAT* pOld = pList.release();
    {
      DictTablesChange change;
      UserDictWriteGuard writer;
      std::swap(g_pKeyBlackList, pOld);
    }
    delete pOld;
    return nWords;
  } catch (const std::bad_alloc&) {
    DictCallLine("Out of memory importing the keyword blacklist", true);
    return 0;
  }
}
