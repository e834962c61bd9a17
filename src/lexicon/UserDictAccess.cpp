#include "lexicon/UserDictAccess.h"

#include <cstring>
#include <mutex>

#include "base/Globals.h"
#include "lexicon/LexiconTables.h"

#include "dict/Trie.h"
#include "dict/WordList.h"

std::shared_mutex& UserDictMutex() {
  static std::shared_mutex m;
  return m;
}

int UserDictMaxWord(const char* sLine, int* pHandle, char* sPos, size_t nPosSize) {
  if (nPosSize > 0) sPos[0] = 0;
  *pHandle = -1;
  UserDictReadGuard guard;
  if (g_pUserDict == nullptr) return 0;
  const int n = g_pUserDict->GetMaxWord(sLine, pHandle, sPos, nPosSize);
  return n > 0 ? n : 0;
}

bool UserDictHas(const char* sWord) {
  UserDictReadGuard guard;
  return g_pUserDict != nullptr && g_pUserDict->Find(sWord) >= 0;
}

bool UserDictExists() {
  UserDictReadGuard guard;
  return g_pUserDict != nullptr;
}

int AddUserWordO(const char* sWord) {
  if (sWord == nullptr || *sWord == 0) return 0;
  UserDictWriteGuard guard;
  if (g_pUserDict == nullptr) {
    // Processors read the global, so creating it here hands it to all of them at once.
    g_pUserDict = new (std::nothrow) CTrie();
    if (g_pUserDict == nullptr) return 0;
  }
  if (g_pUserDict->Find(sWord) >= 0) return 0;
  return g_pUserDict->AddTrie(sWord, false);
}

int UserDictAdd(const char* sWord) {
  UserDictWriteGuard guard;
  return g_pUserDict != nullptr && sWord != nullptr ? g_pUserDict->AddTrie(sWord, false) : 0;
}

int UserDictDelete(const char* sWord) {
  UserDictWriteGuard guard;
  return g_pUserDict != nullptr && sWord != nullptr ? g_pUserDict->DelTrie(sWord) : -1;
}

const char* FieldDictPOS(int nHandle) {
  if (g_pFieldPOS == nullptr) return "";
  const char* s = g_pFieldPOS->GetWord(nHandle);
  return s != nullptr ? s : "";
}
