/*
 * Loads the segmentation tables in stage order and runs GBK lines through the stages that are
 * ready. Load puts the class entries' handles into process-wide globals, then builds each stage's
 * object once its tables are in. Process cuts a line into pieces and takes each through atoms,
 * best path, person merging and tagging, skipping stages that have no object. Load has to come
 * first, since Process gives no words before the atom stage exists.
 */
#include "SegPipeline.h"

#include <cstring>

#include "Globals.h"

namespace {

// GBK texts of the class entries.
const char kStart[] = "\xCA\xBC##\xCA\xBC";   // 始##始
const char kEnd[] = "\xC4\xA9##\xC4\xA9";     // 末##末
const char kString[] = "\xCE\xB4##\xB4\xAE";  // 未##串
const char kPerson[] = "\xCE\xB4##\xC8\xCB";  // 未##人
const char kPlace[] = "\xCE\xB4##\xB5\xD8";   // 未##地
const char kGroup[] = "\xCE\xB4##\xCD\xC5";   // 未##团
const char kTime[] = "\xCE\xB4##\xCA\xB1";    // 未##时
const char kNumber[] = "\xCE\xB4##\xCA\xFD";  // 未##数
const char kProper[] = "\xCE\xB4##\xD7\xA8";  // 未##专
const char kLeftDouble[] = "\xA1\xB0";        // “
const char kRightDouble[] = "\xA1\xB1";       // ”
const char kLeftSingle[] = "\xA1\xAE";        // ‘
const char kRightSingle[] = "\xA1\xAF";       // ’
const char kDashRun[] = "\xA1\xAA\xA1\xAA\xA1\xAA";  // ———
const char kOne[] = "\xD2\xBB";               // 一

}  // namespace

CSegPipeline::CSegPipeline() = default;
CSegPipeline::~CSegPipeline() = default;

// Stages are cumulative: TAGS also loads the path and person tables. m_nStage rises only after a
// stage is complete, so a failure part-way returns false but leaves the earlier stages usable.
bool CSegPipeline::Load(const std::string& sDataDir, int nStage, std::string& sError) {
  const std::string d = sDataDir + "/";
  auto fail = [&](const std::string& sFile) {
    sError = "cannot load " + d + sFile;
    return false;
  };
  if (!m_charset.Load((d + "charset.type").c_str())) return fail("charset.type");
  if (!m_coreDict.Load((d + "CoreDict.pdat").c_str())) return fail("CoreDict.pdat");
  gSent_StartID = m_coreDict.Find(kStart);
  gSent_EndID = m_coreDict.Find(kEnd);
  gUnknown_x_ID = m_coreDict.Find(kString);
  gUnknown_nr_ID = m_coreDict.Find(kPerson);
  gUnknown_ns_ID = m_coreDict.Find(kPlace);
  gUnknown_nt_ID = m_coreDict.Find(kGroup);
  gUnknown_t_ID = m_coreDict.Find(kTime);
  gUnknown_m_ID = m_coreDict.Find(kNumber);
  gUnknown_nz_ID = m_coreDict.Find(kProper);
  gQuatation_LD_ID = m_coreDict.Find(kLeftDouble);
  gQuatation_RD_ID = m_coreDict.Find(kRightDouble);
  gQuatation_LS_ID = m_coreDict.Find(kLeftSingle);
  gQuatation_RS_ID = m_coreDict.Find(kRightSingle);
  gPunctation_WP_ID = m_coreDict.Find(kDashRun);
  gOneID = m_coreDict.Find(kOne);
  // Only the two sentence markers are mandatory; for the other entries a failed lookup is not
  // reported.
  if (gSent_StartID < 0 || gSent_EndID < 0) {
    sError = "the core dictionary lacks the sentence markers";
    return false;
  }
  m_pPreProcess = std::make_unique<CPreProcess>(&m_charset, &m_coreDict, nullptr);
  m_nStage = ATOMS;
  if (nStage >= PATH) {
    if (!m_unigram.Load((d + "CoreDict.unig").c_str())) return fail("CoreDict.unig");
    if (!m_bigram.Load((d + "BiWord.big").c_str())) return fail("BiWord.big");
    m_pSegment = std::make_unique<CSegment>(&m_coreDict, &m_unigram, &m_bigram);
    m_nStage = PATH;
  }
  // Both taggers below take this count; any stage that reaches them has loaded the unigram table
  // above.
  const double dItems = m_unigram.GetItemCount();
  if (nStage >= PERSON) {
    if (!m_personRole.Load((d + "nr.role").c_str())) return fail("nr.role");
    if (!m_personContext.Load((d + "nr.ctx").c_str(), false)) return fail("nr.ctx");
    if (!m_personFSA.Load((d + "nr.fsa").c_str())) return fail("nr.fsa");
    m_pRoleTagger = std::make_unique<CHMMTagger>(&m_personRole, &m_personContext, dItems, 22);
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
  const int nLen = static_cast<int>(std::strlen(sLine));
  int nPos = 0;
  while (nPos < nLen) {
    // Pieces start after blanks and line ends, as in the processor.
    while (nPos < nLen && (sLine[nPos] == ' ' || sLine[nPos] == '\t' || sLine[nPos] == '\r' || sLine[nPos] == '\n')) nPos++;
    if (nPos >= nLen) break;
    const char* pNext = m_pPreProcess->FullSegment(sLine, nPos);
    const int nNext = static_cast<int>(pNext - sLine);
    CPreProcess& pre = *m_pPreProcess;
    // Two atoms are just the start and end markers. Such a piece is skipped because it leaves the
    // graph as it was, and a path search would run on the previous piece's words.
    if (pre.m_nAtomSize > 2) {
      word_t* pWords = pre.m_pAtom;
      int nCount = pre.m_nAtomSize;
      if (m_pSegment) {
        nCount = m_pSegment->BiSegment(pre.m_pWordGraph, pre.m_nGraphLength, pre.m_pWordCounter, pre.m_nAtomSize);
        // Fetched after BiSegment, which rebuilds its path on each call.
        pWords = m_pSegment->m_pWords;
        if (bPerson && m_pRoleTagger) {
          m_pRoleTagger->Tagging(pWords, nCount);
          PromoteGivenNameWords(sLine, pWords, nCount, m_personRole, m_coreDict);
          // Merging needs the roles tagged above and may change nCount, so part-of-speech tagging
          // follows it and sees a merged name as one word.
          m_personFSA.MaxPR(pWords, &nCount, gUnknown_nr_ID, m_vecMerged);
        }
        if (bTag && m_pPOSTagger) m_pPOSTagger->Tagging(pWords, nCount);
      }
      for (int i = 0; i < nCount; i++) {
        const word_t& w = pWords[i];
        // Type 28 is dropped even when bMarkers keeps the markers.
        if (w.type == 28 || (!bMarkers && (w.type == ATOM_SENT_BEGIN || w.type == ATOM_SENT_END))) continue;
        // Copied out because the next piece reuses the buffers behind pWords.
        vecWords.push_back(w);
      }
    }
    // Guarantees progress: if the segmenter stops at nPos, say 5, the scan resumes at 6 instead of
    // looping forever.
    nPos = nNext > nPos ? nNext : nPos + 1;
  }
}
