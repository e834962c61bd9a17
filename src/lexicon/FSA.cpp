/*
 * Stores a finite automaton as a dense table with one next state per (state, input) pair, plus an
 * accepting flag and a tag id per state. The automaton comes from a binary file through Load or
 * from a text file through Import, and Save and Export write the matching forms. Load refuses a
 * file at the first bad value, whereas Import fails only on bad header lines and logs and skips
 * unusable accepting states. Both collect their data in locals first and replace the members only
 * once the checks that can fail are over.
 */
#include "lexicon/FSA.h"

#include <string>

#include "base/Log.h"
#include "base/TableIO.h"
#include "lexicon/LexText.h"

CFSA::CFSA() = default;
CFSA::~CFSA() = default;

bool CFSA::Load(const char* sFilename) {
  CTableReader reader;
  if (!reader.Open(sFilename)) return false;
  int32_t nInputs = 0, nStates = 0;
  if (!reader.ReadInt32(nInputs) || !reader.ReadInt32(nStates)) return reader.Corrupt("header cut short");
  // The limits are tested before the counts are multiplied or used as vector sizes.
  if (nInputs < 0 || nInputs > kMaxInputSetSize || nStates < 0 || nStates > kMaxStateCount) {
    return reader.Corrupt("input-set size or state count out of range");
  }
  size_t nCells = static_cast<size_t>(nStates) * static_cast<size_t>(nInputs);
  // Three states and two inputs need 3 flags, 3 tags and 6 cells, so (2 * 3 + 6) * 4 = 48 bytes
  // must follow the header. An exact match means the reads below cannot run short.
  if (reader.Remaining() != (2 * static_cast<size_t>(nStates) + nCells) * 4) {
    return reader.Corrupt("sizes do not match the file size");
  }
  std::vector<int> vecAccepted(static_cast<size_t>(nStates)), vecPosId(static_cast<size_t>(nStates));
  for (int& v : vecAccepted) {
    reader.ReadInt32(v);
    if (v != 0 && v != 1) return reader.Corrupt("accepting flag neither 0 nor 1");
  }
  for (int& v : vecPosId) {
    reader.ReadInt32(v);
    if (v < 0 || v > 255) return reader.Corrupt("accepted tag id outside 0..255");
  }
  std::vector<_transitive> vecTrans(nCells);
  for (_transitive& t : vecTrans) {
    reader.ReadInt32(t.state_to);
    // -1 stands for no transition; any other value must be a valid state, so that a stored target
    // can serve as a row number.
    if (t.state_to < -1 || t.state_to >= nStates) return reader.Corrupt("next state outside the automaton");
  }
  m_nInputSetSize = nInputs;
  m_nStateCount = nStates;
  m_pStateAccepted.swap(vecAccepted);
  m_pPosIdAccepted.swap(vecPosId);
  m_pTransData.swap(vecTrans);
  return true;
}

bool CFSA::Save(const char* sFilename) {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  writer.WriteInt32(m_nInputSetSize);
  writer.WriteInt32(m_nStateCount);
  for (int v : m_pStateAccepted) writer.WriteInt32(v);
  for (int v : m_pPosIdAccepted) writer.WriteInt32(v);
  for (const _transitive& t : m_pTransData) writer.WriteInt32(t.state_to);
  return writer.Commit();
}

bool CFSA::Import(const char* sFilename) {
  CTextLineReader reader;
  if (!reader.Open(sFilename)) return TableFail(std::string("Cannot open file ") + (sFilename ? sFilename : ""));
  std::string sLine;
  int nLine = 0;
  int nStates = -1, nInputs = -1;
  std::vector<int> vecAcceptedStates;
  std::vector<int> vecAcceptedTags;
  struct Transition {
    int from, input, to;
  };
  std::vector<Transition> vecTrans;
  // Stops at the first field that is not a number but keeps the numbers before it in out. The
  // transition branch relies on this: "1 2 x" leaves two numbers and is logged, "x 1 2" leaves
  // none and is passed over silently.
  auto numbers = [](const std::string& s, std::vector<int>& out) {
    for (const std::string& f : SplitFields(s)) {
      int v = 0;
      if (!ParseInt(f, v)) return false;
      out.push_back(v);
    }
    return true;
  };
  while (reader.Next(sLine)) {
    nLine++;
    std::vector<int> vecNums;
    bool bNumbers = numbers(sLine, vecNums);
    if (nLine == 2 || nLine == 4) {
      if (!bNumbers || vecNums.size() != 1) {
        return TableFail(std::string("Automaton ") + sFilename + ": line " + std::to_string(nLine) + " is not a number");
      }
      (nLine == 2 ? nStates : nInputs) = vecNums[0];
    } else if (nLine == 6 || nLine == 8) {
      if (!bNumbers) return TableFail(std::string("Automaton ") + sFilename + ": line " + std::to_string(nLine) + " holds a non-number");
      (nLine == 6 ? vecAcceptedStates : vecAcceptedTags) = vecNums;
    } else if (nLine >= 10) {
      if (vecNums.empty()) continue;
      if (!bNumbers || vecNums.size() != 3) {
        WriteLog(std::string("Automaton ") + sFilename + ": transition line ignored: " + sLine, nullptr, false);
        continue;
      }
      vecTrans.push_back({vecNums[0], vecNums[1], vecNums[2]});
    }
  }
  if (nStates <= 0 || nStates > kMaxStateCount || nInputs <= 0 || nInputs > kMaxInputSetSize) {
    return TableFail(std::string("Automaton ") + sFilename + ": state count or input-set size missing or out of range");
  }
  m_nStateCount = nStates;
  m_nInputSetSize = nInputs;
  m_pStateAccepted.assign(static_cast<size_t>(nStates), 0);
  m_pPosIdAccepted.assign(static_cast<size_t>(nStates), 0);
  m_pTransData.assign(static_cast<size_t>(nStates) * static_cast<size_t>(nInputs), _transitive());
  if (vecAcceptedTags.size() != vecAcceptedStates.size()) {
    WriteLog(std::string("Automaton ") + sFilename + ": accepting states and their tags differ in number", nullptr, false);
  }
  for (size_t i = 0; i < vecAcceptedStates.size(); i++) {
    int nState = vecAcceptedStates[i];
    // Tags pair with states by position, and a state without a tag gets 0: states "3 5" with the
    // single tag "7" give state 3 tag 7 and state 5 tag 0. Surplus tags are not used.
    int nTag = i < vecAcceptedTags.size() ? vecAcceptedTags[i] : 0;
    // A tag outside 0..255 drops the whole entry, so that state does not become accepting. Load
    // enforces the same range.
    if (nState < 0 || nState >= nStates || nTag < 0 || nTag > 255) {
      WriteLog(std::string("Automaton ") + sFilename + ": accepting state " + std::to_string(nState) + " ignored", nullptr, false);
      continue;
    }
    m_pStateAccepted[static_cast<size_t>(nState)] = 1;
    m_pPosIdAccepted[static_cast<size_t>(nState)] = nTag;
  }
  for (const Transition& t : vecTrans) {
    if (t.from < 0 || t.from >= nStates || t.input < 0 || t.input >= nInputs || t.to < 0 || t.to >= nStates) {
      WriteLog(std::string("Automaton ") + sFilename + ": transition " + std::to_string(t.from) + " " +
                   std::to_string(t.input) + " " + std::to_string(t.to) + " ignored",
               nullptr, false);
      continue;
    }
    // Rows are states and columns inputs: with 4 inputs, state 2 and input 1 use cell 2 * 4 + 1 =
    // 9. If a pair occurs twice, the later line wins.
    m_pTransData[static_cast<size_t>(t.from) * nInputs + t.input].state_to = t.to;
  }
  return true;
}

bool CFSA::Export(const char* sFilename) const {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  // The headings and line breaks here and below put each value on the line number where Import
  // looks for it, so adding or removing a line means changing both methods.
  writer.Printf("state count\n%d\ninput size\n%d\nAccepted State\n", m_nStateCount, m_nInputSetSize);
  for (int s = 0; s < m_nStateCount; s++) {
    if (m_pStateAccepted[static_cast<size_t>(s)] == 1) writer.Printf("%d\t", s);
  }
  writer.Printf("\nAccepted Tag\n");
  // Visits the states in the same order as the loop above, which keeps each tag at the position of
  // its state.
  for (int s = 0; s < m_nStateCount; s++) {
    if (m_pStateAccepted[static_cast<size_t>(s)] == 1) writer.Printf("%d\t", m_pPosIdAccepted[static_cast<size_t>(s)]);
  }
  writer.Printf("\nTransitive State-Input-NextState\n");
  for (int s = 0; s < m_nStateCount; s++) {
    for (int i = 0; i < m_nInputSetSize; i++) {
      int nTo = m_pTransData[static_cast<size_t>(s) * m_nInputSetSize + i].state_to;
      // Cells without a transition are left out, since Import accepts only targets from 0 up.
      if (nTo >= 0) writer.Printf("%d\t%d\t%d\n", s, i, nTo);
    }
  }
  return writer.Commit();
}
