#include "segmenter/SegPipeline.h"

#include <cstring>

#include "base/Globals.h"
#include "lexicon/Charset.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"
#include "segmenter/LineRoad.h"

CSegPipeline::CSegPipeline() = default;

CSegPipeline::~CSegPipeline() {
  // The stages point into the tables: they go first.
  m_pPOSTagger.reset();
  m_pRoleTagger.reset();
  m_pSegment.reset();
  m_pPreProcess.reset();
  if (m_bOwnsTables) FreeProcessorTables();
}

CPDAT* CSegPipeline::GetCoreDict() { return g_pCoreDict; }
CCharset* CSegPipeline::GetCharset() { return g_pCharset; }

bool CSegPipeline::Load(const std::string& sDataDir, int nStage, std::string& sError) {
  TableLoadPlan plan;
  plan.bPath = nStage >= PATH;
  plan.bPerson = nStage >= PERSON;
  plan.bTagger = nStage >= TAGS;
  plan.bEnglish = false;
  m_bOwnsTables = true;  // whatever loads is freed with the pipeline
  if (!LoadTables(sDataDir, plan, sError)) return false;
  m_pPreProcess = std::make_unique<CPreProcess>(g_pCharset, g_pCoreDict);
  m_nStage = ATOMS;
  if (nStage >= PATH) {
    m_pSegment = std::make_unique<CSegment>(g_pCoreDict, g_pUnigram, g_pBiDict);
    m_nStage = PATH;
  }
  const double dItems = g_pUnigram != nullptr ? g_pUnigram->GetItemCount() : 0;
  if (nStage >= PERSON) {
    m_pRoleTagger = std::make_unique<CHMMTagger>(g_pPersonRole, g_pPersonContext, dItems, kPersonRoleOther);
    m_nStage = PERSON;
  }
  if (nStage >= TAGS) {
    m_pPOSTagger = std::make_unique<CHMMTagger>(g_pCorePOS, g_pPOSContext, dItems, TAG_DEFAULT);
    m_nStage = TAGS;
  }
  return true;
}

void CSegPipeline::Process(const char* sLine, std::vector<word_t>& vecWords, bool bPerson, bool bTag, bool bMarkers) {
  vecWords.clear();
  if (sLine == nullptr || m_nStage < ATOMS) return;
  LineRoad road;
  road.pPreProcess = m_pPreProcess.get();
  road.pSegment = m_pSegment.get();
  road.pRoleTagger = m_pRoleTagger.get();
  road.pPersonFSA = g_pPersonFSA;
  road.pTagger = m_pPOSTagger.get();
  road.pMerged = &m_vecMerged;
  road.pPersonRoles = g_pPersonRole;
  road.pCoreDict = g_pCoreDict;
  // Pieces start after blanks and line ends, as in the processor; the blanks make no words here.
  WalkLine(
      road, sLine, static_cast<int>(std::strlen(sLine)), bPerson, bTag, [](int, int) {},
      [&](word_vector pWords, int nCount) {
        for (int i = 0; i < nCount; i++) {
          const word_t& w = pWords[i];
          if (w.type == C_BLANK || (!bMarkers && (w.type == ATOM_SENT_BEGIN || w.type == ATOM_SENT_END))) continue;
          vecWords.push_back(w);
        }
      });
}
