// The segmenter's road through a line (LineRoad.h, the one the processor walks) with tables of its
// own, loaded stage by stage from a data directory: atoms and word graph, best path, person roles
// and merging, part-of-speech tags. It serves the corpus tool, which trains the later stages'
// tables on the earlier stages' words, without the core's settings, user dictionaries and output
// rules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lexicon/WordTypes.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"

class CCharset;
class CPDAT;

class CSegPipeline {
 public:
  // Which tables Load reads: the atom stage's (charset.type, CoreDict.pdat) always; the path
  // tables (CoreDict.unig, BiWord.big); the person tables (nr.role, nr.ctx, nr.fsa); the tagger's
  // (CoreDict.pos, TAVRO.ctx, the tag maps).
  enum Stage { ATOMS = 0, PATH = 1, PERSON = 2, TAGS = 3 };

  CSegPipeline();
  // Frees the tables it loaded.
  ~CSegPipeline();
  CSegPipeline(const CSegPipeline&) = delete;
  CSegPipeline& operator=(const CSegPipeline&) = delete;

  // Loads the tables up to nStage from sDataDir into the process's tables (LoadTables; one
  // pipeline at a time, and no core in the process) and looks up the class entries. False with a
  // message in sError when a file is missing or bad.
  bool Load(const std::string& sDataDir, int nStage, std::string& sError);

  // Words of a GBK line, piece by piece, without markers and blank atoms. Person words are merged
  // when the person tables are loaded and bPerson is set; tags are given when the tagger is
  // loaded and bTag is set (person words keep the automaton's tag).
  // With bMarkers the pieces' start and end markers stay in the list.
  void Process(const char* sLine, std::vector<word_t>& vecWords, bool bPerson, bool bTag, bool bMarkers = false);

  CPDAT* GetCoreDict();
  CCharset* GetCharset();

 private:
  int m_nStage = -1;
  bool m_bOwnsTables = false;
  std::unique_ptr<CPreProcess> m_pPreProcess;
  std::unique_ptr<CSegment> m_pSegment;
  std::unique_ptr<CHMMTagger> m_pRoleTagger;
  std::unique_ptr<CHMMTagger> m_pPOSTagger;
  std::vector<int> m_vecMerged;
};
