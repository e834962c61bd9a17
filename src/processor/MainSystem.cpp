#include "processor/MainSystem.h"
#include "processor/CallerText.h"
#include "segmenter/LineRoad.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <utility>

#include "base/CallerEncoding.h"
#include "base/FileHelpers.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/FSA.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"
#include "lexicon/WordLookup.h"
#include "segmenter/EnglishParser.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"
#include "text/CharClass.h"

namespace {

const size_t kShortText = 100;  // longer texts are cut into lines

// A line longer than this is processed in pieces, so that the work space of one call (cells, paths,
// records) stays bounded however long a line is; the text as a whole is never copied per piece.
const size_t kPieceBytes = 64 * 1024;

// The end of the piece of sLine that starts at nFrom, the line ending at nEnd: the rest of the line
// when it fits, else just after the last sentence end within kPieceBytes (。！？； or ! ? ;),
// failing that after the last blank, failing that at the last whole GBK character. A sentence end
// or a blank is only taken in the second half of the window, so pieces stay large.
size_t PieceEnd(const char* sLine, size_t nFrom, size_t nEnd) {
  if (nEnd - nFrom <= kPieceBytes) return nEnd;
  const size_t nLimit = nFrom + kPieceBytes;
  const size_t nHalf = nFrom + kPieceBytes / 2;
  size_t nSentence = 0;
  size_t nBlank = 0;
  size_t i = nFrom;
  while (i < nLimit) {
    const unsigned char c = static_cast<unsigned char>(sLine[i]);
    const size_t nStep = c >= 0x81 ? 2 : 1;
    if (i + nStep > nLimit) break;
    if (nStep == 2) {
      const unsigned char d = static_cast<unsigned char>(sLine[i + 1]);
      if ((c == 0xA1 && d == 0xA3) || (c == 0xA3 && (d == 0xA1 || d == 0xBF || d == 0xBB))) nSentence = i + 2;
    } else if (c == '!' || c == '?' || c == ';') {
      nSentence = i + 1;
    } else if (c == ' ' || c == '\t') {
      nBlank = i + 1;
    }
    i += nStep;
  }
  if (nSentence > nHalf) return nSentence;
  if (nBlank > nHalf) return nBlank;
  return i > nFrom ? i : nLimit;
}

void ProcessorError(const std::string& sText) {
  pthread_mutex_lock(&g_mutex);
  WriteError(sText);
  pthread_mutex_unlock(&g_mutex);
}

}  // namespace

CMainSystem::CMainSystem() : CMainSystem(LexiconTableSet::Current()) {}

CMainSystem::CMainSystem(const LexiconTableSet& tables) {
  if (tables.pCharset == nullptr || tables.pCoreDict == nullptr) {
    ProcessorError("Cannot build object CPreProcess.\n");
    return;
  }
  m_pPreProcess = new (std::nothrow) CPreProcess(tables.pCharset, tables.pCoreDict);
  if (m_pPreProcess == nullptr) {
    ProcessorError("Cannot build object CPreProcess.\n");
    return;
  }
  if (tables.pUnigram == nullptr || tables.pBiDict == nullptr) {
    ProcessorError("Cannot build object  CSegment");
    return;
  }
  m_pSegmenter = new (std::nothrow) CSegment(tables.pCoreDict, tables.pUnigram, tables.pBiDict);
  if (m_pSegmenter == nullptr) {
    ProcessorError("Cannot build object  CSegment");
    return;
  }
  const double dItems = tables.pUnigram->GetItemCount();
  if (g_bPOSTagger && tables.pCorePOS != nullptr && tables.pPOSContext != nullptr) {
    m_pTagger = new (std::nothrow) CHMMTagger(tables.pCorePOS, tables.pPOSContext, dItems, TAG_DEFAULT);
    if (m_pTagger == nullptr) return;
  }
  if (g_bNERPerson && tables.pPersonRole != nullptr && tables.pPersonContext != nullptr) {
    m_pPERTagger = new (std::nothrow) CHMMTagger(tables.pPersonRole, tables.pPersonContext, dItems, kPersonRoleOther);
    if (m_pPERTagger == nullptr) return;
  }
  if (g_bNEROrganization && tables.pOrgRole != nullptr && tables.pOrgContext != nullptr) {
    const std::vector<int> vecLastChars = tables.pCoreDict->LastCharIds();
    m_pOrgJoiner = new (std::nothrow) COrgJoiner(tables.pOrgRole, tables.pOrgContext, dItems, &vecLastChars);
    if (m_pOrgJoiner == nullptr) return;
  }
  m_pEnglishParser = new (std::nothrow) CEnglish();
  if (m_pEnglishParser == nullptr) return;
  m_nPOSmap = g_nPosMap >= 0 && g_nPosMap <= 3 ? g_nPosMap : 0;
  m_sResult.reserve(10240);
  m_vecResult.reserve(2048);
  m_bValid = true;
}

CMainSystem::~CMainSystem() {
  std::free(m_pFinerBuf);
  delete m_pPreProcess;
  delete m_pSegmenter;
  delete m_pTagger;
  delete m_pPERTagger;
  delete m_pOrgJoiner;
  delete m_pEnglishParser;
}

bool CMainSystem::ToGbk(const char* sText, std::string& sGbk) const { return CallerTextToGbk(sText, sGbk); }

bool CMainSystem::FromGbk(const std::string& sGbk, std::string& sOut) const { return GbkToCallerText(sGbk, sOut); }

const char* CMainSystem::Process(const char* sLineOrig, int bPOStagged, bool bUserDict) {
  ProcessOrStream(sLineOrig, bPOStagged, bUserDict, nullptr);
  return m_sResult.c_str();
}

void CMainSystem::ProcessText(const char* sLineOrig, int bPOStagged, bool bUserDict, const TextSink& sink) {
  if (!ProcessOrStream(sLineOrig, bPOStagged, bUserDict, &sink)) sink(m_sResult.data(), m_sResult.size());
}

bool CMainSystem::ProcessOrStream(const char* sLineOrig, int bPOStagged, bool bUserDict, const TextSink* pSink) {
  if (sLineOrig == nullptr || *sLineOrig == 0 || !m_bValid) {
    m_vecResult.clear();
    m_sResult.clear();
    m_bLongText = false;
    return false;
  }
  const size_t n = std::strlen(sLineOrig);
  if (n <= 2 && IsRoadBlank(sLineOrig[0])) {
    m_sResult = sLineOrig;
    m_bLongText = false;
    return false;
  }
  std::string sGbk;
  const bool bConverted = ToGbk(sLineOrig, sGbk);
  if (bConverted) {
    // Only the size of the caller's text is logged, never the text.
    std::string sNote = "\nAfter convert=" + std::to_string(sGbk.size()) + " bytes";
    WriteLog(sNote, g_sDefaultDir.c_str());
    SetLastErrorMessage(std::move(sNote));
  }
  // The answer's size, for the log, when it is handed on as it is done.
  size_t nStreamed = 0;
  const TextSink counted = [pSink, &nStreamed](const char* s, size_t nBytes) {
    nStreamed += nBytes;
    (*pSink)(s, nBytes);
  };
  // A converted text's answer is converted back in runs of at least kPieceBytes that end on a byte
  // below 0x30, which is never part of a double- or four-byte GBK character, followed by neither a
  // blank nor '^' (blanks between two "^^" convert back as one unit): the runs convert as the
  // whole would.
  std::string sStaged, sConv;
  auto convertStaged = [this, &counted, &sStaged, &sConv](size_t nRun) {
    FromGbk(sStaged.substr(0, nRun), sConv);
    counted(sConv.data(), sConv.size());
    sStaged.erase(0, nRun);
  };
  const TextSink converted = [&sStaged, &convertStaged](const char* s, size_t nBytes) {
    sStaged.append(s, nBytes);
    if (sStaged.size() < kPieceBytes) return;
    size_t nRun = sStaged.size() - 1;
    while (nRun > 0 && (static_cast<unsigned char>(sStaged[nRun - 1]) >= 0x30 || sStaged[nRun] == ' ' ||
                        sStaged[nRun] == '^')) {
      --nRun;
    }
    if (nRun > 0) convertStaged(nRun);
  };
  const TextSink* pPieces = pSink == nullptr ? nullptr : bConverted ? &converted : &counted;
  ProcessLines(bConverted ? sGbk.c_str() : sLineOrig, bPOStagged != 0, bUserDict, true, nullptr, pPieces);
  const bool bStreamed = pPieces != nullptr && m_bLongText;
  if (bStreamed) {
    // All of it went to the sink; the last piece's text is not the answer.
    m_sResult.clear();
    if (!sStaged.empty()) convertStaged(sStaged.size());
  } else if (m_bLongText) {
    // The long text's words move to the result (a copy would double the peak).
    m_sResult.swap(m_sOutput);
    m_sOutput.clear();
  }
  if (bConverted && !bStreamed) {
    std::string sOut;
    FromGbk(m_sResult, sOut);
    m_sResult.swap(sOut);
  }
  std::string sNote =
      "\n after convert result=" + std::to_string(bStreamed ? nStreamed : m_sResult.size()) + " bytes";
  WriteLog(sNote, g_sDefaultDir.c_str());
  SetLastErrorMessage(std::move(sNote));
  return bStreamed;
}

// Moves GBK record offsets onto the caller's text: each word, converted, is searched from where
// the words before it ended. Records come in text order, all at once or a run at a time.
class CMainSystem::CallerOffsets {
 public:
  CallerOffsets(const CMainSystem& system, const char* sOrig, const std::string& sGbk)
      : m_system(system), m_sOrig(sOrig), m_nOrig(std::strlen(sOrig)), m_sGbk(sGbk) {
    m_pos = m_nOrig >= 3 && std::memcmp(sOrig, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  }

  void Map(result_t* pRec, size_t nCount) {
    const std::string_view sOrig(m_sOrig, m_nOrig);
    for (size_t k = 0; k < nCount; ++k, ++m_nSeen) {
      result_t& r = pRec[k];
      if (r.start < 0 || static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > m_sGbk.size()) {
        r.start = static_cast<int>(m_pos);
        r.length = 0;
        continue;
      }
      m_sWord.assign(m_sGbk, static_cast<size_t>(r.start), static_cast<size_t>(r.length));
      if (r.start >= m_nParentGbk && r.start + r.length <= m_nParentGbkEnd && m_nSeen > 0) {
        m_system.FromGbk(m_sGbk.substr(static_cast<size_t>(m_nParentGbk), static_cast<size_t>(r.start - m_nParentGbk)),
                         m_sConv);
        const size_t at = std::min(m_nParentStart + m_sConv.size(), m_nParentEnd);
        m_system.FromGbk(m_sWord, m_sConv);
        r.start = static_cast<int>(at);
        r.length = static_cast<int>(std::min(m_sConv.size(), m_nParentEnd - at));
        continue;
      }
      m_nParentGbk = r.start;
      m_nParentGbkEnd = r.start + r.length;
      r.start = static_cast<int>(m_pos);
      size_t found = std::string::npos;
      if (r.length > 1) {
        m_system.FromGbk(m_sWord, m_sConv);
        if (!m_sConv.empty()) found = sOrig.find(m_sConv, m_pos);
        if (found != std::string::npos) r.length = static_cast<int>(m_sConv.size());
      } else if (r.length == 1) {
        found = sOrig.find(m_sWord[0], m_pos);
      }
      if (found != std::string::npos && found > m_pos) r.start = static_cast<int>(found);
      // A word not found keeps its GBK length, cut to the caller's text.
      if (static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > m_nOrig)
        r.length = static_cast<int>(m_nOrig - static_cast<size_t>(r.start));
      m_pos = static_cast<size_t>(r.start) + static_cast<size_t>(r.length);
      m_nParentStart = static_cast<size_t>(r.start);
      m_nParentEnd = m_pos;
    }
  }

 private:
  const CMainSystem& m_system;
  const char* m_sOrig;
  size_t m_nOrig;
  const std::string& m_sGbk;
  size_t m_pos = 0;
  size_t m_nSeen = 0;
  std::string m_sWord;
  std::string m_sConv;
  // The last record mapped: finer sub-words lie inside it and are placed relative to it.
  int m_nParentGbk = -1;
  int m_nParentGbkEnd = -1;
  size_t m_nParentStart = 0;
  size_t m_nParentEnd = 0;
};

int CMainSystem::ProcessA(const char* sLineOrig, std::string& sLineTrans, bool bPOStagged, bool bUserDict,
                          bool bKeyWordExtract) {
  const char* sText = sLineOrig != nullptr ? sLineOrig : "";
  const bool bConverted = ToGbk(sText, sLineTrans);
  if (!bConverted) sLineTrans = sText;
  m_vecResult.clear();
  m_vecOut.clear();
  ProcessAtomEx(sLineTrans.c_str(), bPOStagged, bUserDict, false);
  int nCount = 0;
  result_t* pRec = GetResult(&nCount);
  if (!bConverted || bKeyWordExtract || g_nEncodeType == kEncodeDetect) return nCount;
  CallerOffsets(*this, sText, sLineTrans).Map(pRec, static_cast<size_t>(nCount));
  return nCount;
}

void CMainSystem::ProcessCallerRecords(const char* sLineOrig, bool bPOStagged, bool bUserDict, const RecordSink& sink) {
  const char* sText = sLineOrig != nullptr ? sLineOrig : "";
  std::string sGbk;
  const bool bConverted = ToGbk(sText, sGbk);
  if (!bConverted || g_nEncodeType == kEncodeDetect) {
    ProcessRecords(bConverted ? sGbk.c_str() : sText, bPOStagged, bUserDict, sink);
    return;
  }
  CallerOffsets offsets(*this, sText, sGbk);
  ProcessRecords(sGbk.c_str(), bPOStagged, bUserDict, [&offsets, &sink](std::vector<result_t>& vecRecords) {
    offsets.Map(vecRecords.data(), vecRecords.size());
    sink(vecRecords);
  });
}

int CMainSystem::ProcessAtomEx(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut) {
  return ProcessLines(sLine, bPOStagged, bUserDict, bStrOut, nullptr);
}

void CMainSystem::ProcessRecords(const char* sLine, bool bPOStagged, bool bUserDict, const RecordSink& sink) {
  m_vecResult.clear();
  m_vecOut.clear();
  ProcessLines(sLine, bPOStagged, bUserDict, false, &sink);
}

int CMainSystem::ProcessLines(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut,
                              const RecordSink* pSink, const TextSink* pTextSink) {
  m_bLongText = false;
  if (sLine == nullptr || *sLine == 0) {
    m_vecResult.clear();
    m_sResult.clear();
    return 0;
  }
  const size_t n = std::strlen(sLine);
  if (n <= kShortText) {
    const int nCount = ProcessAtom(sLine, bPOStagged, bUserDict);
    if (pSink != nullptr && !m_vecResult.empty()) (*pSink)(m_vecResult);
    return nCount;
  }
  // Records handed on as they come (the staging array keeps its room for the next piece).
  auto flush = [this, pSink, pTextSink]() {
    if (pTextSink != nullptr && !m_sOutput.empty()) {
      (*pTextSink)(m_sOutput.data(), m_sOutput.size());
      m_sOutput.clear();
    }
    if (pSink == nullptr || m_vecOut.empty()) return;
    (*pSink)(m_vecOut);
    m_vecOut.clear();
  };
  m_bLongText = true;
  m_vecOut.clear();
  m_sOutput.clear();
  int nLast = 0;
  size_t pos = 0;
  std::string sOneLine;
  while (pos < n) {
    while (pos < n && IsRoadBlank(sLine[pos])) ++pos;
    if (pos >= n) break;
    size_t end = pos;
    while (end < n && sLine[end] != '\r' && sLine[end] != '\n') ++end;
    for (size_t from = pos; from < end;) {
      const size_t to = PieceEnd(sLine, from, end);
      sOneLine.assign(sLine + from, to - from);
      nLast = ProcessAtom(sOneLine.c_str(), bPOStagged, bUserDict);
      if (bStrOut) {
        // Text out: the records are not asked for, and would cost far more than the text.
        m_sOutput += m_sResult;
      } else if (m_vecOut.empty() && from == 0) {
        m_vecOut.swap(m_vecResult);  // the first piece's records stand as they are (a one-line text)
      } else {
        for (const result_t& r : m_vecResult) {
          m_vecOut.push_back(r);
          m_vecOut.back().start += static_cast<int>(from);
        }
      }
      flush();
      from = to;
    }
    if (end < n) SetOutput(sLine, static_cast<int>(end), 1, -1, 1, bStrOut);
    flush();
    pos = end + 1;
  }
  return nLast;
}

int CMainSystem::SetOutput(const char* pLine, int nStartLen, int nWordLen, int, int, bool bOut) {
  if (bOut) {
    m_sOutput.append(pLine + nStartLen, static_cast<size_t>(nWordLen));
    m_sOutput += g_sWordBoundary;
    return static_cast<int>(m_vecOut.size());
  }
  result_t r;
  std::memset(&r, 0, sizeof r);
  r.start = nStartLen;
  r.length = nWordLen;
  r.word_ID = -1;
  m_vecOut.push_back(r);
  return static_cast<int>(m_vecOut.size());
}

int CMainSystem::ProcessEnglishLine(const char* sLine, bool bPOStagged, bool bUserDict) {
  std::vector<english_term_result>* pTerms = m_pEnglishParser->ProcessA(sLine);
  m_sResult = m_pEnglishParser->GetResultString(bUserDict ? sLine : nullptr, *pTerms, bPOStagged && g_bPOSTagger);
  for (const english_term_result& t : *pTerms) {
    result_t r;
    std::memset(&r, 0, sizeof r);
    r.start = t.start;
    r.length = t.length;
    std::memcpy(r.sPOS, t.sPOS, sizeof r.sPOS);
    r.iPOS = t.iPOS;
    r.word_ID = t.word_ID;
    r.word_type = t.word_type;
    AddRecord(r);
  }
  return static_cast<int>(m_vecResult.size());
}

int CMainSystem::ProcessAtom(const char* sLine, bool bPOStagged, bool bUserDict) {
  m_vecResult.clear();
  m_sResult.clear();
  if (!m_bValid || sLine == nullptr) return 0;
  const bool bTagging = g_bPOSTagger && bPOStagged;
  m_bEnglishText = IsEnglishText(sLine);
  if (m_bEnglishText) return ProcessEnglishLine(sLine, bTagging, bUserDict);

  const int nLen = static_cast<int>(std::strlen(sLine));
  m_vecCells.clear();
  LineRoad road;
  road.pPreProcess = m_pPreProcess;
  road.pSegment = m_pSegmenter;
  road.pRoleTagger = m_pPERTagger;
  road.pPersonFSA = g_pPersonFSA;
  road.pTagger = m_pTagger;
  road.pOrgJoiner = m_pOrgJoiner;
  road.pMerged = &m_vecMerged;
  road.pPersonRoles = g_pPersonRole;
  road.pCoreDict = g_pCoreDict;
  road.pCoreTags = g_pCorePOS;
  road.bMarkMergedPersons = true;
  {
    // The atom stage may take user words whole; it reads the dictionary as a reader. One hold for
    // the whole text (the output stage, which may learn words as a writer, runs after it).
    UserDictReadGuard guard;
    WalkLine(
        road, sLine, nLen, g_bNERPerson, bTagging,
        [this](int nStart, int nEnd) {
          word_t blank;
          blank.handle = -1;
          blank.start = nStart;
          blank.end = nEnd;
          blank.type = ATOM_SENT_END;
          blank.POS_id = TAG_LINE_BREAK;
          m_vecCells.push_back(blank);
        },
        [this](word_vector pWords, int nCount) {
          // The path's sentence markers stay out: the cells of a line are its words and blanks.
          int first = 0;
          int last = nCount;
          if (last > first && pWords[first].type == ATOM_SENT_BEGIN) ++first;
          if (last > first && pWords[last - 1].type == ATOM_SENT_END) --last;
          m_vecCells.insert(m_vecCells.end(), pWords + first, pWords + last);
        });
  }
  if (m_vecCells.empty()) return 0;
  return Output(sLine, m_vecCells.data(), static_cast<int>(m_vecCells.size()), 0, bPOStagged, bUserDict);
}

result_t* CMainSystem::GetResult(int* p_nCount) {
  std::vector<result_t>& v = m_bLongText ? m_vecOut : m_vecResult;
  if (p_nCount != nullptr) *p_nCount = static_cast<int>(v.size());
  return v.data();
}

double CMainSystem::FileProcess(const char* sSrcFilename, const char* sDsnFilename, int bPOStagged) {
  // The source is opened first: a missing source leaves an existing destination alone.
  // Regular files only: a pipe or a device would never end.
  FILE* fpSrc = sSrcFilename != nullptr ? OpenCallerFile(sSrcFilename, static_cast<size_t>(-1)) : nullptr;
  if (fpSrc == nullptr) {
    pthread_mutex_lock(&g_mutex);
    WriteError("Error read file");
    WriteError(sSrcFilename != nullptr ? sSrcFilename : "");
    pthread_mutex_unlock(&g_mutex);
    return 0;
  }
  // The result is written as each line is done (into a staged file that replaces the destination
  // only when whole), so no copy of the whole result is held.
  auto writeFailed = [&]() {
    pthread_mutex_lock(&g_mutex);
    WriteError("Error Write file");
    WriteError(sDsnFilename != nullptr ? sDsnFilename : "");
    pthread_mutex_unlock(&g_mutex);
    return 0.0;
  };
  CTableWriter writer;
  if (sDsnFilename == nullptr || *sDsnFilename == 0 || !writer.Open(sDsnFilename, false)) {
    std::fclose(fpSrc);
    return writeFailed();
  }
  if (g_nEncodeType == kEncodeDetect || IsUtf8Encoding(g_nEncodeType)) writer.WriteBytes("\xEF\xBB\xBF", 3);
  clock_t ticks = 0;
  long nSize = 0;
  // Whole lines, however long, so that no character is cut in two; getline grows its buffer with
  // realloc, which moves a long line's pages rather than copying them. A line's answer is written
  // as each piece of it is done (the writing is not counted as processing).
  char* pLine = nullptr;
  size_t nLineRoom = 0;
  ssize_t nRead;
  clock_t writeTicks = 0;
  const TextSink write = [&writer, &writeTicks](const char* s, size_t n) {
    const clock_t w0 = std::clock();
    writer.WriteBytes(s, n);
    writeTicks += std::clock() - w0;
  };
  while ((nRead = getline(&pLine, &nLineRoom, fpSrc)) > 0) {
    nSize += static_cast<long>(nRead);
    const clock_t t0 = std::clock();
    writeTicks = 0;
    ProcessText(pLine, bPOStagged, true, write);
    ticks += std::clock() - t0 - writeTicks;
  }
  std::free(pLine);
  std::fclose(fpSrc);
  if (!writer.Commit()) return writeFailed();
  double dTime = static_cast<double>(ticks) / CLOCKS_PER_SEC;
  if (dTime < 1e-6) dTime = 1e-6;
  const double dSpeed = static_cast<double>(nSize) / dTime;
  WriteLog("FileProcess: " + std::to_string(nSize) + " bytes in " + std::to_string(dTime) + " s");
  return dSpeed / 1000;
}

void CMainSystem::SetUserDict(CTrie* pUserDict) {
  g_pUserDict = pUserDict;
}

void CMainSystem::SetFieldPOS(CWordList* pFieldPOS) { g_pFieldPOS = pFieldPOS; }

double CMainSystem::GetUniProb(const char* sWord) const { return WordUniProb(sWord); }

double CMainSystem::GetUniProb(int nHandle) const { return WordUniProb(nHandle); }

bool CMainSystem::IsFreqAssociate(const char* sPrevWord, const char* sNextWord) const {
  return WordsFreqAssociate(sPrevWord, sNextWord);
}

bool CMainSystem::IsWord(const char* sWord) const { return IsDictWord(sWord); }

int CMainSystem::AddUsrWord(const char* sWord) { return UserDictAdd(sWord); }

int CMainSystem::DelUsrWord(const char* sWord) { return UserDictDelete(sWord); }

int CMainSystem::AddUserWord(const char* sLine, word_vector pWords, const std::vector<int>& vecResultIndex) {
  const CPOSmap* pMap = g_ppPOSmap != nullptr ? g_ppPOSmap[0] : nullptr;
  for (int k : vecResultIndex) {
    const word_t& w = pWords[k];
    std::string s(sLine + w.start, static_cast<size_t>(w.end - w.start));
    s += ' ';
    s += pMap != nullptr ? pMap->GetPOS(w.type) : "n";
    AddUserWordO(s.c_str());
  }
  return static_cast<int>(vecResultIndex.size());
}

int CMainSystem::SetPOSmap(int nPOSmap) {
  if (nPOSmap < 0 || nPOSmap > 3) return 0;
  m_nPOSmap = nPOSmap;
  return 1;
}
