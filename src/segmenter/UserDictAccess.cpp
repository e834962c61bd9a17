/*
 * Gives shared access to the single user dictionary in g_pUserDict: look-ups run under a read
 * guard and word changes under a write guard. Look-ups never create the dictionary and answer as
 * for an empty one when it is absent. The first change that needs it creates it, loads the saved
 * file if that was not done yet, and hands the pointer to the processors.
 */
#include "UserDictAccess.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"

#include "Trie.h"
#include "WordList.h"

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

// AddUserWordO and UserDictDelete reach this with the write guard held, so the lock order is
// dictionary first, then g_mutex; the reverse order elsewhere could deadlock.
void UserDictHandOver(CTrie* p) {
  // The atom stages hold their own pointer. The processor table may grow meanwhile: it is walked
  // under the core mutex.
  pthread_mutex_lock(&g_mutex);
  g_pUserDict = p;
  if (g_pTAVRO != nullptr) g_pTAVRO->SetUserDict(p);
  for (unsigned k = 0; g_vecTAVRO != nullptr && k < g_nCopyMemSize; ++k) {
    if (g_vecTAVRO[k] != nullptr && g_vecTAVRO[k] != g_pTAVRO) g_vecTAVRO[k]->SetUserDict(p);
  }
  pthread_mutex_unlock(&g_mutex);
}

// The caller must hold the write guard. A failed load frees the new object and leaves both globals
// unset, so the next change tries the file again; a missing file just gives an empty dictionary.
CTrie* UserDictForChange() {
  if (g_pUserDict != nullptr) return g_pUserDict;
  std::unique_ptr<CTrie> pTrie(new (std::nothrow) CTrie());
  if (pTrie == nullptr) return nullptr;
  if (!g_bUserDictFileRead && !g_sDataPath.empty()) {
    const std::string sPath = g_sDataPath + "/UserDict.pdat";
    std::error_code ec;
    if (std::filesystem::exists(sPath, ec) && !pTrie->Load(sPath.c_str())) {
      SetLastErrorMessage("Cannot open user dictionary " + sPath +
                          ": no word is changed, so that a save cannot drop the words it holds");
      return nullptr;
    }
  }
  g_bUserDictFileRead = true;
  UserDictHandOver(pTrie.get());
  return pTrie.release();
}

int AddUserWordO(const char* sWord) {
  if (sWord == nullptr || *sWord == 0) return 0;
  UserDictWriteGuard guard;
  CTrie* pDict = UserDictForChange();
  if (pDict == nullptr || pDict->Find(sWord) >= 0) return 0;
  return pDict->AddTrie(sWord, false);
}

// Unlike AddUserWordO, this neither creates a dictionary nor looks for the word first.
int UserDictAdd(const char* sWord) {
  UserDictWriteGuard guard;
  return g_pUserDict != nullptr && sWord != nullptr ? g_pUserDict->AddTrie(sWord, false) : 0;
}

int UserDictDelete(const char* sWord) {
  if (sWord == nullptr) return -1;
  UserDictWriteGuard guard;
  CTrie* pDict = UserDictForChange();
  return pDict != nullptr ? pDict->DelTrie(sWord) : -1;
}

const char* FieldDictPOS(int nHandle) {
  if (g_pFieldPOS == nullptr) return "";
  const char* s = g_pFieldPOS->GetWord(nHandle);
  return s != nullptr ? s : "";
}
