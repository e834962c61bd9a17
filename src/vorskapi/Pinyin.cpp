/*
 * Transcribes GBK text into toneless pinyin and initials through tables tied together by ids. A
 * character is looked up in the hanzi dictionary, its id selects a list in m_vecReadings, and the
 * first pinyin id there names the syllable in the pinyin word list. Load fills the tables from
 * disk; ImportPinyin2Hanzi builds them from a text list and then saves them. Both work on locals
 * and move them into the members at the end. Since the ids link the five files, they are saved as
 * one staged set.
 */
#include "Pinyin.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "text/CharClass.h"
#include "base/Globals.h"
#include "dict/IDMaps.h"
#include "base/Log.h"
#include "base/StagedFiles.h"
#include "base/TableIO.h"
#include "text/TextNormalize.h"

namespace {

// The order matters beyond naming: Load and SaveFiles match their results to these names by index,
// and the error codes of Save are -(index + 1).
const char* const kFiles[5] = {"pinyin.pdat", "pinyin.wordlist", "hanzi.pdat", "hanzi.wordlist", "hanzi2pinyin.map"};

// Writes the readings in the id-map layout, keeping each character's order.
bool WriteReadings(const std::string& sFilename, const std::vector<std::vector<int>>& vecReadings) {
  CTableWriter out;
  size_t size = 0;
  for (const auto& list : vecReadings) size += list.size();
  bool ok = out.Open(sFilename.c_str(), false) && out.WriteInt32(static_cast<int32_t>(size)) &&
            out.WriteInt32(static_cast<int32_t>(vecReadings.size()));
  for (const auto& list : vecReadings) {
    for (const int id : list) ok = ok && out.WriteInt32(id);
  }
  // The id lists were written end to end above; this pass writes the first and last position of
  // each, both inclusive, or -1 and -1 for an empty one. Readings {7,9}, {}, {4} give the counts 3
  // and 3, the ids 7 9 4, then the pairs (0,1), (-1,-1), (2,2).
  int32_t at = 0;
  for (const auto& list : vecReadings) {
    if (list.empty()) {
      ok = ok && out.WriteInt32(-1) && out.WriteInt32(-1);
    } else {
      ok = ok && out.WriteInt32(at) && out.WriteInt32(at + static_cast<int32_t>(list.size()) - 1);
      at += static_cast<int32_t>(list.size());
    }
  }
  return ok && out.Commit();
}

}  // namespace

CPinyin::CPinyin(const char* sInitDirPath) {
  if (sInitDirPath != nullptr && sInitDirPath[0] != 0) {
    m_sDataPath = sInitDirPath;
  } else {
    char cwd[4096];
    // getcwd fails when the path does not fit the buffer. "." then stands for the current folder,
    // but unlike the absolute path it follows a later change of directory.
    m_sDataPath = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  }
  m_sDataPath += "/";
}

CPinyin::~CPinyin() { Clear(); }

void CPinyin::Clear() {
  m_pPinyinDict.reset();
  m_pPinyinWordList.reset();
  m_pHanziDict.reset();
  m_pHanziWordList.reset();
  m_vecReadings.clear();
}

int CPinyin::Load() {
  Clear();
  auto pinyinDict = std::make_unique<CPDAT>(0);
  auto pinyinList = std::make_unique<CWordList>(true);
  auto hanziDict = std::make_unique<CPDAT>(0);
  auto hanziList = std::make_unique<CWordList>(true);
  CIDMaps map;
  // Braced initialisers run from left to right and every load is tried, so the loop below reports
  // the first failing file in kFiles order.
  const bool ok[5] = {pinyinDict->Load(FilePath(kFiles[0]).c_str()), pinyinList->Load(FilePath(kFiles[1]).c_str()),
                      hanziDict->Load(FilePath(kFiles[2]).c_str()), hanziList->Load(FilePath(kFiles[3]).c_str()),
                      map.Load(FilePath(kFiles[4]).c_str())};
  for (int i = 0; i < 5; ++i) {
    if (!ok[i]) {
      ReportError("Fail Open file " + FilePath(kFiles[i]));
      return -1;
    }
  }
  // Every pinyin id must name a syllable of the pinyin list.
  const int syllables = pinyinList->GetBound();
  std::vector<std::vector<int>> readings(static_cast<size_t>(map.GetBound()));
  for (int id = 0; id < map.GetBound(); ++id) {
    int count = 0;
    const idmaps_info* targets = map.GetMaps(id, &count);
    for (int k = 0; k < count; ++k) {
      // GetReadings and Hanzi2Pinyin pass these ids to GetWord without a check of their own, so a
      // bad id has to be refused here.
      if (targets[k].handle2 < 0 || targets[k].handle2 >= syllables) {
        ReportError("Fail Open file " + FilePath(kFiles[4]) + ": pinyin id outside the pinyin list");
        return -1;
      }
      readings[static_cast<size_t>(id)].push_back(targets[k].handle2);
    }
  }
  // The members are set only once everything has been checked. Each early return above leaves the
  // object empty, because Clear ran first.
  m_pPinyinDict = std::move(pinyinDict);
  m_pPinyinWordList = std::move(pinyinList);
  m_pHanziDict = std::move(hanziDict);
  m_pHanziWordList = std::move(hanziList);
  m_vecReadings.swap(readings);
  return 1;
}

int CPinyin::SaveFiles(CStagedFiles& files) const {
  // The files are staged in kFiles order, which lets Save use FailedIndex as an index into kFiles.
  // A missing table counts as a failed file and skips its Stage call, but then SaveFiles fails and
  // Save never reaches Commit.
  const bool ok[5] = {
      m_pPinyinDict && m_pPinyinDict->Save(files.Stage(FilePath(kFiles[0])).c_str()),
      m_pPinyinWordList && m_pPinyinWordList->Save(files.Stage(FilePath(kFiles[1])).c_str()),
      m_pHanziDict && m_pHanziDict->Save(files.Stage(FilePath(kFiles[2])).c_str()),
      m_pHanziWordList && m_pHanziWordList->Save(files.Stage(FilePath(kFiles[3])).c_str()),
      WriteReadings(files.Stage(FilePath(kFiles[4])), m_vecReadings)};
  for (int i = 0; i < 5; ++i) {
    if (!ok[i]) {
      ReportError("Fail Open file " + FilePath(kFiles[i]));
      return -(i + 1);
    }
  }
  return 1;
}

int CPinyin::Save() const {
  CStagedFiles files;
  const int rc = SaveFiles(files);
  if (rc != 1) return rc;
  if (!files.Commit()) {
    // An index outside 0 to 4 is reported as the first file, so the answer stays within -1 to -5.
    // Index 2, for example, names "hanzi.pdat" and gives -3.
    const int failed = files.FailedIndex() >= 0 && files.FailedIndex() < 5 ? files.FailedIndex() : 0;
    ReportError("Fail Open file " + FilePath(kFiles[failed]));
    return -(failed + 1);
  }
  return 1;
}

int CPinyin::ImportPinyin2Hanzi(const char* sFilename) {
  CTextLineReader reader;
  if (sFilename == nullptr || !reader.Open(sFilename)) {
    ReportError(std::string("Fail open file ") + (sFilename ? sFilename : ""));
    return -1;
  }
  std::vector<pinyin_hanzi> pairs;
  std::string line;
  static const char kBlank[] = " \t\r\n";
  while (reader.Next(line)) {
    const size_t a = line.find_first_not_of(kBlank);
    if (a == std::string::npos) continue;
    // find_first_of gives npos when the token runs to the end of the line; the minimum turns that
    // into the line's length. In "ab cd" the tokens are [0,2) and [3,5). Anything after the second
    // token is ignored.
    const size_t aEnd = std::min(line.find_first_of(kBlank, a), line.size());
    const size_t b = line.find_first_not_of(kBlank, aEnd);
    if (b == std::string::npos) continue;
    const size_t bEnd = std::min(line.find_first_of(kBlank, b), line.size());
    pinyin_hanzi pair;
    pair.hanzi = line.substr(a, aEnd - a);
    pair.pinyin = line.substr(b, bEnd - b);
    pairs.push_back(std::move(pair));
  }
  // The old tables are dropped only after the list has been read, so a list that cannot be opened
  // leaves them in place, while one without pairs empties the object.
  Clear();
  if (pairs.empty()) {
    WriteError(std::string("Pinyin2WordTxtfile ") + sFilename + " failed!");
    return 0;
  }
  try {
    auto hanziDict = std::make_unique<CPDAT>(0);
    auto pinyinDict = std::make_unique<CPDAT>(0);
    hanziDict->AddWordInit();
    pinyinDict->AddWordInit();
    // Two passes are needed: all words go into the dictionaries first, and their ids are looked up
    // only after AddWordComplete.
    for (const pinyin_hanzi& pair : pairs) {
      hanziDict->AddWord(pair.hanzi.c_str());
      pinyinDict->AddWord(pair.pinyin.c_str());
    }
    hanziDict->AddWordComplete();
    pinyinDict->AddWordComplete();
    // The word lists are given raw pointers to the dictionaries. Moving the unique_ptrs into the
    // members later does not move the dictionaries themselves, so these addresses stay the same.
    auto hanziList = std::make_unique<CWordList>(true, hanziDict.get());
    auto pinyinList = std::make_unique<CWordList>(true, pinyinDict.get());
    hanziList->AddWordInit();
    pinyinList->AddWordInit();
    std::vector<std::vector<int>> readings(hanziDict->GetItemCount());
    for (const pinyin_hanzi& pair : pairs) {
      const int h = hanziDict->Find(pair.hanzi.c_str());
      const int p = pinyinDict->Find(pair.pinyin.c_str());
      if (h < 0 || p < 0 || static_cast<size_t>(h) >= readings.size()) continue;
      hanziList->AddWord(pair.hanzi.c_str(), h);
      pinyinList->AddWord(pair.pinyin.c_str(), p);
      std::vector<int>& list = readings[static_cast<size_t>(h)];
      bool known = false;
      // Drops a repeated pair but keeps the order of first appearance, which decides the reading
      // used for transcription: ids 5, 8, 5 become {5, 8}.
      for (const int id : list) known = known || id == p;
      if (!known) list.push_back(p);
    }
    hanziList->AddWordComplete();
    pinyinList->AddWordComplete();
    m_pHanziDict = std::move(hanziDict);
    m_pPinyinDict = std::move(pinyinDict);
    m_pHanziWordList = std::move(hanziList);
    m_pPinyinWordList = std::move(pinyinList);
    m_vecReadings.swap(readings);
  } catch (const std::bad_alloc&) {
    Clear();
    WriteError(std::string("Pinyin2WordTxtfile ") + sFilename + " failed!");
    return 0;
  }
  return Save();
}

std::vector<std::string> CPinyin::GetReadings(const char* sHanzi) const {
  std::vector<std::string> out;
  if (!IsLoaded() || sHanzi == nullptr) return out;
  const int id = m_pHanziDict->Find(sHanzi);
  if (id < 0 || static_cast<size_t>(id) >= m_vecReadings.size()) return out;
  for (const int p : m_vecReadings[static_cast<size_t>(id)]) out.push_back(m_pPinyinWordList->GetWord(p));
  return out;
}

int CPinyin::ExportHanzi2Pinyin(const char* sOutDir) const {
  if (!IsLoaded()) return 0;
  const std::string dir = std::string(sOutDir != nullptr && sOutDir[0] ? sOutDir : ".") + "/";
  CTableWriter single, multi;
  if (!single.Open((dir + "单音字.txt").c_str()) || !multi.Open((dir + "多音字.txt").c_str())) return 0;
  for (size_t id = 0; id < m_vecReadings.size(); ++id) {
    const std::vector<int>& list = m_vecReadings[id];
    const char* hanzi = m_pHanziWordList->GetWord(static_cast<int>(id));
    // A character with one reading gives one line in the first file, one with three readings gives
    // three lines in the second, and one without readings appears in neither.
    for (const int p : list) {
      (list.size() == 1 ? single : multi).Printf("%s\t%s\n", hanzi, m_pPinyinWordList->GetWord(p));
    }
  }
  return single.Commit() && multi.Commit() ? 1 : 0;
}

const char* CPinyin::Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar) const {
  std::vector<_TermPositionPair> pairs;
  return Hanzi2Pinyin(sHanziLine, sResult, sInitialChar, pairs);
}

// The returned pointer belongs to sResult and lasts only until that string is changed or
// destroyed. A null text gives an empty result.
const char* CPinyin::Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar,
                                  std::vector<_TermPositionPair>& vecPairs) const {
  sResult.clear();
  sInitialChar.clear();
  vecPairs.clear();
  if (sHanziLine == nullptr) return sResult.c_str();
  auto addUnit = [&](const char* text, size_t len, size_t srcOffset, size_t srcLen) {
    _TermPositionPair pair;
    // Taken before the append, so the size is the offset of the new unit. Each unit adds one pair
    // and one initial, so position n in sInitialChar and vecPairs[n] describe the same unit. An
    // "A" followed by a character read "bai" gives "Abai" and "Ab", with the pairs (0,1)->(0,1)
    // and (1,3)->(1,2).
    pair.first.iStartPos = static_cast<int>(sResult.size());
    pair.first.nWordLen = static_cast<int>(len);
    pair.second.iStartPos = static_cast<int>(srcOffset);
    pair.second.nWordLen = static_cast<int>(srcLen);
    vecPairs.push_back(pair);
    sResult.append(text, len);
    sInitialChar.push_back(text[0]);
  };
  const char* p = sHanziLine;
  char ch[3];
  size_t len;
  while ((len = Getchar(p, ch)) > 0) {
    const size_t offset = static_cast<size_t>(p - sHanziLine);
    bool bSpelled = false;
    if (len == 2 && IsLoaded()) {
      const int id = m_pHanziDict->Find(ch, 2);
      // After Load the reading table is sized by the map's bound and not by the dictionary, so an
      // id that was found may still lie past its end or have no readings.
      if (id >= 0 && static_cast<size_t>(id) < m_vecReadings.size() && !m_vecReadings[static_cast<size_t>(id)].empty()) {
        const char* pinyin = m_pPinyinWordList->GetWord(m_vecReadings[static_cast<size_t>(id)][0]);
        const size_t n = std::strlen(pinyin);
        if (n > 0) addUnit(pinyin, n, offset, 2);
        bSpelled = n > 0;
      }
    } else if (len == 1 && ((ch[0] >= 'a' && ch[0] <= 'z') || (ch[0] >= 'A' && ch[0] <= 'Z') ||
                            (ch[0] >= '0' && ch[0] <= '9'))) {
      addUnit(ch, 1, offset, 1);
      bSpelled = true;
    } else if (len == 1 && (ch[0] == ' ' || ch[0] == '\t')) {
      bSpelled = true;  // blanks vanish: "bai tiao" is spelled "baitiao"
    }
    // Punctuation, symbols (GBK rows A1-A9) and other single bytes (line ends among them) stand as
    // '|', which no spelling holds: no spelling runs across them. A character without reading is
    // left out.
    const auto lead = static_cast<unsigned char>(ch[0]);
    const bool bMark = len == 1 || (lead >= 0xA1 && lead <= 0xA9);
    // Looking at the last output byte merges a run of marks, even with blanks between them, since
    // blanks add nothing: "a, .b" becomes "a|b". The pair of that '|' covers only the first mark
    // of the run.
    if (!bSpelled && bMark && (sResult.empty() || sResult.back() != '|')) addUnit("|", 1, offset, len);
    p += len;
  }
  return sResult.c_str();
}

bool IsValidPinyinAbbrev(const char* sContent, const char* sPinyinHit) {
  if (sContent == nullptr || sPinyinHit == nullptr || sPinyinHit[0] == 0) return false;
  std::string content(sContent);
  toLower(content);
  // Only the text is lower-cased, so the hit must already be in lower case to be found.
  const size_t at = content.find(sPinyinHit);
  if (at == std::string::npos) return false;
  auto isSpace = [](unsigned char c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; };
  if (at > 0) {
    const auto before = static_cast<unsigned char>(content[at - 1]);
    // ASCII punctuation is no boundary here: for the hit "bc", the texts "bc x" and "x bc" pass,
    // while "abc" and ",bc" fail.
    if (before < 0x80 && !isSpace(before)) return false;
  }
  const size_t end = at + std::strlen(sPinyinHit);
  if (end < content.size()) {
    const auto after = static_cast<unsigned char>(content[end]);
    if (after < 0x80 && !isSpace(after)) return false;
  }
  return true;
}
