// One scanning instance of the keyword scanner: scans texts, files and the lines of files against
// one compiled keyword dictionary (CVorskData) into scan records (_tScanResult), and keeps the
// counters and the per-keyword hit table of its statistics report.
//
// A text arrives in the library's encoding (VorskEncodeType(): 0 GBK as it is, 1..5 through the
// library's code translator, -1 detected per text) and the answers leave in it (UTF-8 for -1).
// Inside, everything is GBK. The steps of a detailed scan:
//   direct pass    longest keyword at every start position (CPDAT::MMScanPosition, scan mode 1)
//                  over the normalised text (WordStandard); single-character hits are dropped;
//   glyph pass     where the text has variant or traditional characters: rewritten by the glyph
//                  map VorskGlyphMap() and scanned again; a hit on a rewritten character at a place
//                  the direct pass did not count is a "[形变]" rule, merged into the record;
//   pinyin pass    (no direct or glyph hit) the text transcribed into pinyin and scanned against the pinyin
//                  spellings of the keywords; a hit is a "[音变]" rule. A sound-alike in Chinese
//                  characters counts only where the text has no word of its own there: no word of
//                  two characters or more of the core's segmentation (without user words) overlaps
//                  it, its one-character words make no pair the bigram table knows, and, when it
//                  keeps none of the keyword's characters, the keyword fits its neighbours;
//   word check     with the core started, a hit counts only when the segmenter, given the hit
//                  keywords as user words, makes a word of exactly that span (checked at each hit's
//                  own offset). The keywords are an overlay of the scan's own beside the core's
//                  user dictionary (UserWordOverlay), which is only read: scans on several
//                  threads check at once. Without a started core the check is left out;
//   scoring        class weights x keyword length / 6 per hit (a tenth for a repeated rule text);
//                  every complex rule the hits satisfy adds its weight, its class, its rule text
//                  and its hit keywords, so that more hits never score lower.
// Scan modes: 0 all passes; 1 (internal: glyph-rewritten text) direct + pinyin; 2 direct only; 3
// glyph + pinyin only; any other value as 2.
//
// An instance serves one thread at a time; many instances may scan at once. Scans hold the
// dictionary's lock shared.
#pragma once

#include <array>
#include <cstdio>
#include <ctime>
#include <deque>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ScanResult.h"
#include "StrTran.h"
#include "lexicon/UserDictAccess.h"

class CVorskData;
class CWordList;
struct POS_info;
struct ScanText;
class CUnigram;
class CFileParser;
struct _tFileInfo;
class CGbkPieces;
class CPieceScan;
class CRKTEncript;

// One hit of the last text scan that counted: the keyword, its place in the caller's text as given
// (bytes) and in the normalised GBK text the engine scanned.
struct _tScanHit {
  int nKeyID = -1;
  std::string sKeyword;  // GBK
  size_t nOffset = 0;    // in the caller's text
  size_t nLength = 0;
  int nGbkOffset = 0;    // in the normalised GBK text
  int nGbkLength = 0;
  int nPass = 0;         // 0 direct, 1 glyph variant, 2 pinyin
};

class CVorsk {
 public:
  // Counters 0, the clock started, the hit table sized for the dictionary, the file extractor
  // (temporary files removed, whole texts) created. The dictionary is not owned.
  explicit CVorsk(CVorskData* pVorskData);
  ~CVorsk();
  CVorsk(const CVorsk&) = delete;
  CVorsk& operator=(const CVorsk&) = delete;

  // ---- text scans ----
  // The detailed scan: the record's JSON in the caller's encoding, or "" when nothing counts. The
  // record is added to, not cleared. The answer stays valid until the next call on the instance.
  const char* ScanDetail(const char* sContent, _tScanResult& result, int nScanMode);
  // The same for a glyph-rewritten text (mode 1): sOrgStr is the source text and mapShape2Org the
  // units' places in both.
  const char* ScanDetail(const char* sContent, std::string& sOrgStr, std::vector<_TermPositionPair>& mapShape2Org,
                         _tScanResult& result, int nScanMode);
  // The detailed scan of a text of any length in the caller's encoding: converted to GBK once and
  // scanned in pieces of bounded size (cut where no hit stands across), their records added into
  // one. The record's JSON, or "" when the text added no hit. GetHits covers the last piece only.
  const char* ScanLongText(const char* sContent, _tScanResult& result, int nScanMode);
  // ScanLongText in mode 0, answering as Scan.
  const char* ScanLongClasses(const char* sContent, _tScanResult& result) {
    ScanLongText(sContent, result, 0);
    return IllegalClasses(result);
  }
  // ScanDetail in mode 0, answering the illegal side's classes as "name/count#..." ("" for none).
  const char* Scan(const char* sContent, _tScanResult& result);
  // The record's JSON in the caller's encoding when either side has a hit; else "".
  const char* WriteJson(_tScanResult& result);
  // The pinyin pass: ScanDetailPinyin resets the record first; both answer the JSON or "".
  const char* ScanDetailPinyin(const char* sContent, _tScanResult& result, int nScanMode);
  const char* ScanPinyin(const char* sContent, _tScanResult& result, int nScanMode);

  // ---- file scans (texts and names from the extractor, UTF-8) ----
  // Scans the name, text and embedded items of a file; the answers joined by line feeds.
  const char* ScanFile(const char* sFilename);
  void ScanFile(_tFileInfo& item);
  const char* ScanFileDetail(const char* sFilename);
  void ScanFileDetail(_tFileInfo& item);
  // Scans a file line by line into a ".vk" result file (written through a temporary file renamed
  // over it). 0; -1 with "Cannot read file " + name when the file (with its embedded items) has no
  // text; -3 with "Cannot write file " + result name when the result cannot be written. With
  // pHitLines (directory scans) the number of hit lines is told, a result without any is not
  // written, and a written one is not synced to the disk (the caller syncs a batch at once). With
  // pRecords the records written are appended to it as well (the file's lines in order, each with
  // its score set), so that a caller need not read them back.
  int ScanLine(const char* sFilename, const char* sResultFile, bool bEncript, int nScanMode, int* pHitLines = nullptr,
               std::vector<_tScanResult>* pRecords = nullptr);
  // The lines of one item and its embedded items into fp; always 1.
  int ScanLine(_tFileInfo& item, FILE* fp, bool bEncript, int nScanMode);

  // ---- statistics ----
  // Writes the statistics report (GBK). False with "Error open  " + name when it cannot be written.
  bool FreqStat(const char* sFilename);
  // Adds the other instance's hit table and counters to this one; true. Adding an instance to
  // itself changes nothing.
  bool AddFreqStatfromInstance(CVorsk* pOther);

  // The counting hits of the last text scan, in text order (for callers that mark them). They are
  // named in the caller's text when first asked for after the scan.
  const std::vector<_tScanHit>& GetHits() const {
    PlaceHits();
    return m_vecHits;
  }
  size_t GetLineCount() const { return m_nLineCount; }
  size_t GetFileCount() const { return m_nFileCount; }
  size_t GetHitCount() const { return m_nHitCount; }
  size_t GetScanSize() const { return m_nScanSize; }
  // Files and embedded items of the file scans that could not be read.
  size_t GetUnreadCount() const { return m_nUnreadCount; }
  // Hits counted for a keyword id (0 for ids outside the table).
  int GetKeyFreq(int nKeyID) const;
  CVorskData* GetVorskData() const { return m_pVorskData; }

 private:
  friend class CPieceScan;
  // The pieces of a text scanned into result (added to): true when they added a hit.
  bool ScanPieces(CGbkPieces& source, _tScanResult& result, int nScanMode);
  // One piece (GBK) through the detailed scan into result, without an answer text of its own (the
  // whole text's is written once); true when result holds a hit.
  bool ScanPieceGbk(const std::string& sGbk, _tScanResult& result, int nScanMode);
  // Where the earliest hit of a window that stands across the window's place nCut starts (npos for
  // none), found by the probe instance, whose counters and hit table count for nothing.
  size_t ProbeAcross(std::string_view sWindow, size_t nCut, int nScanMode);
  // The lines of a text (see ScanLine) into fp, each line scanned in pieces; the lines written
  // (their records appended to pRecords when given).
  int ScanLines(CGbkPieces& source, const std::string& sOrgFile, const std::string& sFile, FILE* fp,
                const CRKTEncript* pScrambler, int nScanMode, std::vector<_tScanResult>* pRecords = nullptr);
  // The file scans of one file and its items; names given as the user knows them.
  // ScanFile (answers of the illegal classes) or ScanFileDetail (records) of a named file.
  const char* ScanWholeFile(const char* sFilename, bool bDetail);
  // pStreamed: the file read piece by piece for the text (false when it cannot be opened so).
  bool ScanFileItem(_tFileInfo& item, const std::string& sName, bool bDetail, const std::string* pStreamed);
  int ScanLineItem(_tFileInfo& item, const std::string& sName, FILE* fp, const CRKTEncript* pScrambler, int nScanMode,
                   std::vector<_tScanResult>* pRecords = nullptr);
  std::unique_ptr<CVorsk> m_pProbe;
  const char* ScanDetailText(const char* sContent, bool bCallerEncoding, std::string& sOrgStr,
                             std::vector<_TermPositionPair>& mapShape2Org, _tScanResult& result, int nScanMode);
  // A text of the extractor (UTF-8) through the detailed scan; the answer in the caller's encoding.
  const char* ScanItemText(const std::string& sUtf8, _tScanResult& result, int nScanMode);
  // The illegal side's classes as "name/count#..." in the caller's encoding (into m_sResult).
  const char* IllegalClasses(const _tScanResult& result);
  bool ItemHasText(const _tFileInfo& item) const;
  // The extractor's record of a named file (of any path length), its unread items counted.
  void ParseFile(const std::string& sName, _tFileInfo& item);
  // A GBK scan text through the passes: the direct pass (FindDirectHits), or the fallbacks when
  // it finds nothing; the word check; the record of the hits and of the complex rules; in mode 0
  // the glyph and sound-alike passes beside them. The glyph pass runs through here in mode 1 with
  // the source text and the map of its rewritten places.
  const char* ScanGbk(ScanText& text, _tScanResult& result, int nScanMode, const std::string* pOrgStr,
                      const std::vector<_TermPositionPair>* pShape2Org);
  struct HitListing;
  // The direct pass: the keyword hits of the text, without single characters and hits that start
  // or end inside a decimal number (none in mode 3).
  void FindDirectHits(const std::string& sText, int nScanMode, std::vector<_stTermPosition>& vecHits);
  // Drops the glyph pass's hits that are not on rewritten characters or whose place the direct
  // pass counted.
  void DropCountedPlaces(const std::string& sText, const std::string& sOrgStr,
                         const std::vector<_TermPositionPair>& vecShape2Org,
                         std::vector<_stTermPosition>& vecHits) const;
  // A text the direct pass found nothing in: the glyph pass, then the pinyin pass, by mode.
  const char* ScanWithoutDirectHits(ScanText& text, _tScanResult& result, int nScanMode);
  // The hits into the record: classes, keys, rule texts, values and contexts; each hit that
  // counts is counted in the hit table.
  void RecordHits(ScanText& text, const std::vector<_stTermPosition>& vecHits, _tScanResult& result, int nScanMode,
                  const std::string* pOrgStr, const std::vector<_TermPositionPair>* pShape2Org, HitListing& listing);
  static void ReserveRecordLists(const std::string& sText, size_t nHits, size_t nFirsts, _tScanResult& result);
  // The keyword records and texts of the hits into m_vecHitRecords.
  void LookUpHitRecords(const std::vector<_stTermPosition>& vecHits);
  // Lists the rule text of a keyword's first hit: whether it was new.
  static bool ListFirstHitRule(const _stTermPosition& hit, const std::string& sKeyword, bool bDistinct, int nScanMode,
                               const std::string* pOrgStr, const std::vector<_TermPositionPair>* pShape2Org,
                               HitListing& listing);
  // Counts one hit of a class on a side of the record: the class's place in the side's list.
  int ClassPlace(_tScanResultBasic& side, int nSide, int nClassID, const HitListing& listing);
  void CountKeyHits(const std::vector<_stTermPosition>& vecHits, const std::vector<int>& vecCounted);
  // The complex rules that the hits satisfy, into the record.
  void RecordRuleHits(const std::vector<_stTermPosition>& vecHits, _tScanResult& result, HitListing& listing);
  // Mode 0 after the direct pass: the glyph pass over the text's variant forms, merged into result.
  void ScanGlyphVariants(ScanText& text, _tScanResult& result);
  // Whether the text holds a character that the glyph map rewrites.
  bool HasGlyphVariants(const std::string& sText);
  // Mode 0 after the glyph pass: the pinyin pass, merged into result.
  void ScanSoundVariants(const ScanText& text, _tScanResult& result);
  const char* ScanPinyinText(const ScanText& text, _tScanResult& result, int nScanMode);
  void KeepSegmenterWords(const std::string& sText, std::vector<_stTermPosition>& vecHits);
  // The class names of the dictionary by class id ("" for none), kept until it is rebuilt.
  const std::vector<std::string>& ClassNames(const CWordList* pClassList);
  // The keyword texts by id, kept until the dictionary is rebuilt: PrepareKeyNames makes room for
  // the ids of a hit list, KeyName gives one of them (a name stays in place until the next
  // PrepareKeyNames).
  void PrepareKeyNames(const CWordList* pKeyList, const std::vector<_stTermPosition>& vecHits);
  const std::string& KeyName(const CWordList* pKeyList, int nKeyID) {
    const size_t i = static_cast<size_t>(nKeyID);
    return pKeyList != nullptr && nKeyID >= 0 && m_vecKeyNamed[i] != 0 ? m_vecKeyNames[i] : NameKey(pKeyList, nKeyID);
  }
  // KeyName of a name not kept yet.
  const std::string& NameKey(const CWordList* pKeyList, int nKeyID);
  // Sets firstOfKey[k] to 0 for every hit whose keyword an earlier hit of the list has.
  void MarkRepeatedKeys(const std::vector<_stTermPosition>& vecHits, std::vector<char>& firstOfKey);
  // A new round of keyword marks: no keyword id is marked in it yet.
  void NewKeyRound();
  // Marks a keyword id in this round: whether it was marked already.
  bool MarkKey(int nKey) {
    const size_t i = static_cast<size_t>(nKey);
    if (nKey < 0 || i >= m_vecKeySeen.size()) return MarkOtherKey(nKey);
    const bool bSeen = m_vecKeySeen[i] == m_nKeyStamp;
    m_vecKeySeen[i] = m_nKeyStamp;
    return bSeen;
  }
  // MarkKey of an id below 0 or past the marks' room.
  bool MarkOtherKey(int nKey);
  void CountHit(int nKeyID);
  void ResizeHitTable();
  std::string ToCaller(const std::string& sGbk, bool bUtf8Answer) const;

  CVorskData* m_pVorskData;
  size_t m_nLineCount = 0;
  size_t m_nFileCount = 0;
  size_t m_nHitCount = 0;
  size_t m_nScanSize = 0;
  size_t m_nUnreadCount = 0;
  std::unique_ptr<CUnigram> m_pKeyFreq;
  unsigned m_nKeyFreqGeneration = 0;
  mutable std::mutex m_mutex;
  std::chrono::steady_clock::time_point m_lStart;
  std::chrono::steady_clock::time_point m_lEnd;
  std::unique_ptr<CFileParser> m_pFileParser;
  std::string m_sResult;
  std::string m_sGlobalResult;
  std::string m_sJson;  // the JSON line before conversion
  bool m_bRecordOnly = false;  // scans fill their records and write no answer (pieces, the probe)
  // The hits of the last scan: those named in the caller's text, and (m_bHitsPending) the direct
  // pass's hits on m_pText still to be named: those at the places m_vecCounted lists in
  // m_vecTermHits, with their keyword texts in m_vecHitRecords (both kept until the next scan).
  void ClearHits();
  // Names the pending hits (after those named already).
  void PlaceHits() const;
  mutable std::vector<_tScanHit> m_vecHits;
  mutable bool m_bHitsPending = false;
  std::unique_ptr<ScanText> m_pText;  // the text being scanned (its buffers reused)
  bool m_bUtf8Answer = false;  // the text being scanned was detected as UTF-8 (encoding -1)
  bool m_bGlyphBesideDirect = false;  // the glyph pass runs after the direct pass's hits
  std::vector<unsigned char> m_vecGlyphLeads;  // by two-byte code: a source character of the glyph map
  const CStrTran* m_pGlyphLeadsOf = nullptr;
  size_t m_nCountedPlaces = 0;  // the pinyin pass skips the places of the first hits of m_vecHits
  // Working space of the direct pass, kept between scans.
  std::vector<char> m_vecFirstOfKey;
  struct HitLookup {
    const POS_info* pRecords;
    int nRecords;
    const std::string* pKeyword;
  };
  std::vector<_stTermPosition> m_vecTermHits;
  std::vector<HitLookup> m_vecHitRecords;
  std::vector<int> m_vecCounted;  // places in the hit list of the hits that counted
  std::array<int, 256> m_classAt[2];  // per side and class id: its place in the side's list, or -1
  std::vector<int> m_vecClassSet;       // the entries of m_classAt a scan set
  std::vector<std::string> m_vecKeyNames;
  std::vector<char> m_vecKeyNamed;
  std::deque<std::string> m_oddKeyNames;  // the names of ids below 0 (none in practice)
  // The list and the dictionary's build that tables kept between scans were made of.
  struct KeptOf {
    const CWordList* pList = nullptr;
    unsigned nGeneration = 0;
    // Whether the list or the build changed (the kept table is to be made again); notes the new ones.
    bool Renew(const CWordList* pNow, unsigned nGenerationNow) {
      if (pNow == pList && nGenerationNow == nGeneration) return false;
      pList = pNow;
      nGeneration = nGenerationNow;
      return true;
    }
  };
  KeptOf m_keyNamesOf;
  std::vector<std::string> m_vecClassNames;
  KeptOf m_classNamesOf;
  std::vector<unsigned> m_vecKeySeen;  // per keyword id: the number of the round that last marked it
  unsigned m_nKeyStamp = 0;
  std::vector<int> m_vecOtherKeys;     // ids below 0 marked in this round (none in practice)
  // A keyword as the word check takes it: a word with blanks is left unchecked; any other
  // (not empty) is a user word, its character codes made once (none for a word too long for the
  // user dictionary) in m_vecKeyCodeText, or for an id below 0 in m_vecOddKeyCodes for one scan.
  struct CheckKey {
    enum State : unsigned char { kNotMade, kNone, kBlank, kWord };
    uint32_t nBegin = 0;
    uint32_t nLen = 0;
    State state = kNotMade;
    bool bOdd = false;
  };
  // Makes (and for an id of 0 or more keeps) the keyword's entry.
  CheckKey MakeCheckKey(const CWordList* pKeyList, int nKeyID);
  // The keywords by id as the word check takes them, kept until the dictionary is rebuilt.
  std::vector<CheckKey> m_vecCheckKeyOf;
  std::vector<unsigned int> m_vecKeyCodeText;
  std::vector<unsigned int> m_vecOddKeyCodes;
  KeptOf m_checkKeysOf;
  // Working space of the word check, kept between scans: the hit keywords taken as user words,
  // those left unchecked, and which hits the segmenter made a word of.
  std::vector<CheckKey> m_vecCheckKeys;
  std::vector<UserWordOverlay::Codes> m_vecCheckWords;
  std::vector<int> m_vecUncheckedKeys;
  std::vector<char> m_vecHitIsWord;
};
