/*
 * Lends words to the user dictionary for a while and then puts the dictionary back. Add notes a
 * word's earlier state before changing it. Restore, called directly or by the destructor, brings
 * back the earlier tag or deletes a word that was not there.
 */
#include "UserWordScope.h"

#include "core/TAVRO.h"
#include "lexicon/UserDictAccess.h"

namespace {

// The word's tag in the user dictionary; false when the dictionary does not hold the word.
bool UserWordTag(const std::string& sWord, std::string& sTag) {
  const std::string sGbk = CallerToGbk(sWord.c_str());
  if (sGbk.empty() || !UserDictHas(sGbk.c_str())) return false;
  int nHandle = -1;
  char sPos[64] = "";
  const int nLen = UserDictMaxWord(sGbk.c_str(), &nHandle, sPos, sizeof sPos);
  // A match shorter than the word belongs to another entry, so its tag is not taken.
  sTag = nLen == static_cast<int>(sGbk.size()) ? GbkToCaller(sPos) : std::string();
  return true;
}

}  // namespace

CUserWordScope::~CUserWordScope() { Restore(); }

bool CUserWordScope::Lendable(const std::string& sWord) {
  return !sWord.empty() && sWord.find_first_of(" \t\r\n") == std::string::npos;
}

bool CUserWordScope::Add(const std::string& sWord, const std::string& sTag) {
  if (!Lendable(sWord)) return false;
  // Noted on the first Add only; a second Add of the word would otherwise record the lent tag as
  // the earlier one.
  if (m_seen.insert(sWord).second) {
    Prior prior;
    prior.sWord = sWord;
    prior.bPresent = UserWordTag(sWord, prior.sTag);
    m_vecPrior.push_back(prior);
  }
  return TAVRO_AddUserWord((sWord + " " + sTag).c_str()) > 0;
}

int CUserWordScope::Restore() {
  int nFailed = 0;
  for (auto it = m_vecPrior.rbegin(); it != m_vecPrior.rend(); ++it) {
    if (it->bPresent) {
      const std::string sLine = it->sTag.empty() ? it->sWord : it->sWord + " " + it->sTag;
      if (TAVRO_AddUserWord(sLine.c_str()) <= 0) ++nFailed;
    } else {
      std::string sTag;
      if (UserWordTag(it->sWord, sTag) && TAVRO_DelUsrWord(it->sWord.c_str()) < 0) ++nFailed;
    }
  }
  m_vecPrior.clear();
  m_seen.clear();
  return nFailed;
}
