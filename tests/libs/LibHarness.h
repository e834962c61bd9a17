// Loading a built task library the way a client does (dlopen, dlsym), a data directory for it,
// and the texts every library test feeds it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace libtest {

// Path of the built library and of its export list (one name per line); "" when the library
// was not built.
struct LibraryFiles {
  std::string sLibrary;
  std::string sExports;
};
LibraryFiles Files(const std::string& sName);

// A library opened with RTLD_NOW | RTLD_LOCAL and closed at the end of the object's life.
class CSharedLib {
 public:
  explicit CSharedLib(const std::string& sPath);
  ~CSharedLib();
  CSharedLib(const CSharedLib&) = delete;
  CSharedLib& operator=(const CSharedLib&) = delete;
  bool Loaded() const { return m_pHandle != nullptr; }
  const std::string& Error() const { return m_sError; }
  void* Symbol(const char* sName) const { return m_pHandle ? dlsym(m_pHandle, sName) : nullptr; }
  // The exported function sName as a pointer of type F (null when missing).
  template <typename F>
  F Fn(const char* sName) const {
    return reinterpret_cast<F>(Symbol(sName));
  }

 private:
  void* m_pHandle = nullptr;
  std::string m_sError;
};

// A test's table of a library's functions, each member one exported function looked up when the
// table is built from the loaded library:
//   struct AmonelApi : libtest::FunctionTable {
//     using FunctionTable::FunctionTable;
//     LIBTEST_FN(Init, AM_Init);                                // AM_Init by its own name
//     GetWorkerFn Worker = Find<GetWorkerFn>("_Z9GetWorkeri");  // or by an explicit symbol
//   };
// Complete() tells whether every look-up found its function.
class FunctionTable {
 public:
  explicit FunctionTable(const CSharedLib& lib) : m_lib(lib) {}
  bool Complete() const { return m_nMissing == 0; }

 protected:
  template <typename F>
  F Find(const char* sName) {
    const F f = m_lib.Fn<F>(sName);
    if (f == nullptr) ++m_nMissing;
    return f;
  }

 private:
  const CSharedLib& m_lib;
  int m_nMissing = 0;
};
#define LIBTEST_FN(member, function) decltype(&function) member = Find<decltype(&function)>(#function)

// Loads the built library lib<sName>.so into lib. Fails (with the reason, for ASSERT_TRUE) when it
// is not built or does not load.
::testing::AssertionResult Load(const std::string& sName, std::unique_ptr<CSharedLib>& lib);

// The opening of a library test: the built library loaded as a client loads it and the test's
// FunctionTable built from it (every function must be found).
//   libtest::Client<AmonelApi> amonel;
//   ASSERT_TRUE(amonel.Open("Amonel"));
//   amonel->GetSentencePoint(...);
template <typename Api>
class Client {
 public:
  // Fails when the library is not built, does not load, or lacks a function of the table.
  ::testing::AssertionResult Open(const std::string& sName) {
    ::testing::AssertionResult loaded = Load(sName, m_pLib);
    if (!loaded) return loaded;
    m_pApi = std::make_unique<Api>(*m_pLib);
    if (!m_pApi->Complete()) return ::testing::AssertionFailure() << "lib" << sName << ".so lacks a function of the test";
    return ::testing::AssertionSuccess();
  }
  // The table; null until Open has loaded the library.
  const Api* get() const { return m_pApi.get(); }
  const Api& operator*() const { return *m_pApi; }
  const Api* operator->() const { return m_pApi.get(); }

 private:
  std::unique_ptr<CSharedLib> m_pLib;
  std::unique_ptr<Api> m_pApi;  // after the library: gone before it is closed
};

// Names in the export list file.
std::vector<std::string> ReadExportList(const std::string& sPath);
// Names of the functions and objects a shared object defines in its dynamic symbol table
// (nm -D --defined-only), without versions; false when nm could not be run.
bool DefinedDynamicSymbols(const std::string& sLibrary, std::set<std::string>& names);

// A start directory whose Data folder shows the build's data files (each a symbolic link), so
// that files the library writes there (user dictionary, blacklist) stay in the test's folder.
// A fresh one under the current directory at every call, since a start loads what an earlier run
// saved there; returns its absolute path.
std::string StartDir();

// A news paragraph (UTF-8) long enough for keywords, new words and a summary; Words() are words it
// certainly contains.
const std::string& NewsUtf8();
const std::vector<std::string>& NewsWordsUtf8();

// Text in one of the encodings the tests start with.
struct EncodingCase {
  int nEncode;          // the code given to the start call
  const char* sName;
  bool bUtf8Text;       // texts are UTF-8 (otherwise GBK)
  bool bUtf8Answer;     // answers are UTF-8 (otherwise GBK): detection answers in UTF-8
};
inline void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.sName; }
// GBK (0), UTF-8 (1), and detection (-1) with GBK and with UTF-8 text.
const std::vector<EncodingCase>& EncodingCases();
std::string InEncoding(const std::string& sUtf8, const EncodingCase& c);
// Text as the library answers it, and whether an answer is valid in that encoding.
std::string InAnswerEncoding(const std::string& sUtf8, const EncodingCase& c);
bool IsValidAnswer(const std::string& s, const EncodingCase& c);
// Whether the text is valid UTF-8 / converts from GBK without error.
bool IsValidUtf8(const std::string& s);
bool IsValidGbk(const std::string& s);

}  // namespace libtest
