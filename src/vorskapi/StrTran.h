// String maps: a table that rewrites a text unit by unit, longest source string first, into target
// strings, and remembers for every unit where it stands in the rewritten text and where it came
// from in the source, so that a hit found in the rewritten text can be mapped back to the source.
// The glyph map (variant and traditional characters to their standard form) and the pinyin map of
// a keyword dictionary (pinyin spellings to keywords) are instances.
//
// Five files per map, each the path prefix directly followed by: <src>.pdat, <src>.wordlist,
// <dsn>.pdat, <dsn>.wordlist and <src>2<dsn>.map (word lists scrambled).
//
// Rewriting only reads the tables, so one map serves many threads at once; Load, Import, Save and
// Destroy must not run while it is in use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"

class CStagedFiles;

// One unit of a rewritten text: its offset and length in the rewritten text (first) and in the
// source text (second). Handle and weight are not used.
struct _TermPositionPair {
  _stTermPosition first;
  _stTermPosition second;
};

class CStrTran {
 public:
  // Stores the names; no table is held until Load or Import.
  CStrTran(const char* sDataPath, const char* sSrcName, const char* sDsnName, const char* sDelimiter);
  virtual ~CStrTran();
  CStrTran(const CStrTran&) = delete;
  CStrTran& operator=(const CStrTran&) = delete;

  // Drops every table.
  void Destroy();
  // Loads the five files. On the first failure the path and " cannot load!" go to the error log,
  // no table is held and the answer is false.
  bool Load();
  // Saves the five files as one set (all replaced or none). A failure keeps every table in memory,
  // writes the path and " cannot Save!" to the error log and answers false.
  bool Save() const;
  // Stages the five files in a larger set that the caller commits. False when a table is missing or
  // a file cannot be written.
  bool Save(CStagedFiles& files) const;

  // Reads pairs "source rest-of-line" (the target is the rest with outer blanks, tabs, CR and LF
  // removed; empty for a one-token line) and imports them. A file that cannot be opened: last-error
  // text "Failed Open file " + name, 0.
  int Import(const char* sFilename);
  // Builds the tables from the pairs and saves them. Answers the number of pairs, 0 when the save
  // failed (the tables stay built in memory, the files on disk are the old ones).
  int Import(const std::vector<map_str>& vecPairs);
  // Builds the tables in memory only (ids in order of first appearance). False when out of memory.
  bool Build(const std::vector<map_str>& vecPairs);
  // Appends every (source, target) pair; returns the new length of vecPairs.
  size_t Export(std::vector<map_str>& vecPairs) const;

  bool IsLoaded() const { return m_pSrcDict && m_pSrcWordList && m_pDsnDict && m_pDsnWordList && m_pSrc2DsnMap; }
  // Smallest target id of a source word / source id; -1 when none.
  int Src2DsnID(const char* sWord) const;
  int SrcID2DsnID(int nID) const;
  // Text of the smallest target of a source id; "" when none.
  const char* SrcID2Dsn(int nID) const;

  // Rewrites a text (see CodeTrans). Null and an empty result for a null or empty text, or when the
  // tables are not loaded.
  const char* Src2Dsn(const char* sLine, std::string& sResult) const;
  const char* Src2Dsn(const char* sLine, std::string& sResult, std::vector<_TermPositionPair>& vecPairs) const;
  // Rewrites a whole file into another, followed by "\n". False when the source is empty or
  // unreadable or the target cannot be written.
  bool Src2DsnFile(const char* sSrcFile, const char* sDsnFile) const;

  // The rewriting: line by line ("^^...^^" runs pass through with their marks), each line split by
  // longest source match; a mapped unit becomes its first target followed by the delimiter, an
  // unmapped unit is copied, a source with no target vanishes. One pair per emitted unit. Answers
  // sResult's text when at least one unit was replaced; otherwise empties sResult and answers null
  // (the pairs stay).
  const char* CodeTrans(const char* sLine, std::string& sResult, const CPDAT* pDict, const CIDMaps* pMap,
                        const CWordList* pTargets, std::vector<_TermPositionPair>& vecPairs) const;

  const CPDAT* GetSrcDict() const { return m_pSrcDict.get(); }
  const CWordList* GetSrcWordList() const { return m_pSrcWordList.get(); }
  const CPDAT* GetDsnDict() const { return m_pDsnDict.get(); }
  const CWordList* GetDsnWordList() const { return m_pDsnWordList.get(); }
  // Paths of the five files, in load order.
  std::vector<std::string> FileNames() const;

 private:
  std::string m_sSrcName;
  std::string m_sDsnName;
  std::string m_sDataPath;
  std::string m_sDelimiter;
  std::unique_ptr<CPDAT> m_pSrcDict;
  std::unique_ptr<CPDAT> m_pDsnDict;
  std::unique_ptr<CWordList> m_pSrcWordList;
  std::unique_ptr<CWordList> m_pDsnWordList;
  std::unique_ptr<CIDMaps> m_pSrc2DsnMap;
};

// The source text under a hit of a rewritten text: the hit must start on a unit's rewritten offset
// and end on a unit's rewritten end; the answer is the source from the first unit's source offset
// to the last unit's source end, copied into sOut. Null (sOut empty) otherwise, or when the pairs
// point outside the source.
// The same as a span of the source (offset and length, handle and weight of the hit); false when
// the hit does not fall on unit bounds or the pairs point past nSrcLen bytes.
bool GetMappedSpan(const std::vector<_TermPositionPair>& vecPairs, const _stTermPosition& hit, size_t nSrcLen,
                   _stTermPosition& span);
const char* GetMappedStr(const std::vector<_TermPositionPair>& vecPairs, const _stTermPosition& hit,
                         const char* sSource, std::string& sOut);
