// The processor's side of the shared user and field dictionaries: lookups as a reader, learning
// as a writer. Readers run together; a writer (a learned name here, the core's add, delete, clean
// and save calls) runs alone. The core's dictionary management takes UserDictWriteGuard around
// every change of g_pUserDict.
#pragma once

#include <cstddef>
#include <shared_mutex>

std::shared_mutex& UserDictMutex();

class UserDictReadGuard {
 public:
  UserDictReadGuard() { UserDictMutex().lock_shared(); }
  ~UserDictReadGuard() { UserDictMutex().unlock_shared(); }
  UserDictReadGuard(const UserDictReadGuard&) = delete;
  UserDictReadGuard& operator=(const UserDictReadGuard&) = delete;
};

class UserDictWriteGuard {
 public:
  UserDictWriteGuard() { UserDictMutex().lock(); }
  ~UserDictWriteGuard() { UserDictMutex().unlock(); }
  UserDictWriteGuard(const UserDictWriteGuard&) = delete;
  UserDictWriteGuard& operator=(const UserDictWriteGuard&) = delete;
};

// Longest user-dictionary word at the start of sLine: its byte length (0 when none or when there
// is no user dictionary), its handle and its tag text (sPos holds nPosSize bytes, always
// terminated). Takes the reader section itself.
int UserDictMaxWord(const char* sLine, int* pHandle, char* sPos, size_t nPosSize);
// Whether the user dictionary holds the first blank-separated token of sWord (reader section).
bool UserDictHas(const char* sWord);
// Whether there is a user dictionary (reader section: the core may create or drop it meanwhile).
bool UserDictExists();

// Learns "word tag" into the user dictionary, creating it when there is none: 0 when the word is
// there already (or cannot be added), else the trie's result for a new word. A writer.
int AddUserWordO(const char* sWord);
// Adds (AddTrie, not whole word) or deletes a user word; 0 and -1 when there is no dictionary.
int UserDictAdd(const char* sWord);
int UserDictDelete(const char* sWord);

// Tag text of a field-dictionary word (its entry in g_pFieldPOS); "" when there is none.
const char* FieldDictPOS(int nHandle);
