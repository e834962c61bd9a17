#include "segmenter/SegPipeline.h"

#include <cstring>

#include "base/Globals.h"
#include "lexicon/ProcessorTables.h"
#include "segmenter/LineRoad.h"

CSegPipeline::CSegPipeline() = default;
CSegPipeline::~CSegPipeline() = default;

bool CSegPipeline::Load(const std::string& sDataDir, int nStage, std::string& sError) {
  const std::string d = sDataDir + "/";
  auto fail = [&](const std::string& sFile) {
    sError = "cannot load " + d + sFile;
    return false;
  };
  if (!m_charset.Load((d + "charset.type").c_str())) return fail("charset.type");
  if (!m_coreDict.Load((d + "CoreDict.pdat").c_str())) return fail("CoreDict.pdat");
  // The class entries: of them, this road needs only the sentence markers.
  std::string sMissing;
  FindClassEntries(m_coreDict, sMissing);
  if (gSent_StartID < 0 || gSent_EndID < 0) {
    sError = "the core dictionary lacks the sentence markers";
    return false;
  }
  m_pPreProcess = std::make_unique<CPreProcess>(&m_charset, &m_coreDict);
  m_nStage = ATOMS;
  if (nStage >= PATH) {
    if (!m_unigram.Load((d + "CoreDict.unig").c_str())) return fail("CoreDict.unig");
    if (!m_bigram.Load((d + "BiWord.big").c_str())) return fail("BiWord.big");
    m_pSegment = std::make_unique<CSegment>(&m_coreDict, &m_unigram, &m_bigram);
    m_nStage = PATH;
  }
  const double dItems = m_unigram.GetItemCount();
  if (nStage >= PERSON) {
    if (!m_personRole.Load((d + "nr.role").c_str())) return fail("nr.role");
    if (!m_personContext.Load((d + "nr.ctx").c_str(), false)) return fail("nr.ctx");
    if (!m_personFSA.Load((d + "nr.fsa").c_str())) return fail("nr.fsa");
    m_pRoleTagger = std::make_unique<CHMMTagger>(&m_personRole, &m_personContext, dItems, kPersonRoleOther);
    m_nStage = PERSON;
  }
  if (nStage >= TAGS) {
    if (!m_corePOS.Load((d + "CoreDict.pos").c_str())) return fail("CoreDict.pos");
    if (!m_posContext.Load((d + "TAVRO.ctx").c_str(), false)) return fail("TAVRO.ctx");
    if (!m_pkuMap.Load((d + "PKU.map").c_str())) return fail("PKU.map");
    m_pPOSTagger = std::make_unique<CHMMTagger>(&m_corePOS, &m_posContext, dItems, 21);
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
  road.pPersonFSA = &m_personFSA;
  road.pTagger = m_pPOSTagger.get();
  road.pMerged = &m_vecMerged;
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
