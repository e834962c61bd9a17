// Every task library resolves each name of its export list through dlsym and exports nothing
// else: the core inside it stays private to it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LibHarness.h"

namespace {

using libtest::CSharedLib;

class LibraryExports : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryExports, ResolvesEveryExportAndNothingElse) {
  const libtest::LibraryFiles files = libtest::Files(GetParam());
  ASSERT_FALSE(files.sLibrary.empty()) << "lib" << GetParam() << ".so is not built";
  const std::vector<std::string> exports = libtest::ReadExportList(files.sExports);
  ASSERT_FALSE(exports.empty());

  CSharedLib lib(files.sLibrary);
  ASSERT_TRUE(lib.Loaded()) << lib.Error();
  for (const std::string& name : exports) EXPECT_NE(lib.Symbol(name.c_str()), nullptr) << name;
  // Internals must not be reachable, neither the core's calls nor its globals.
  for (const char* internal : {"TAVRO_Init", "GetLastErrorMsg", "g_nEncodeType", "_Z10TAVRO_Exitv"})
    EXPECT_EQ(lib.Symbol(internal), nullptr) << internal;

  std::set<std::string> defined;
  ASSERT_TRUE(libtest::DefinedDynamicSymbols(files.sLibrary, defined)) << "nm -D failed";
  const std::set<std::string> expected(exports.begin(), exports.end());
  for (const std::string& name : defined) EXPECT_TRUE(expected.count(name)) << "also exported: " << name;
  for (const std::string& name : expected) EXPECT_TRUE(defined.count(name)) << "not exported: " << name;
}

INSTANTIATE_TEST_SUITE_P(TaskLibraries, LibraryExports,
                         ::testing::Values("Kelmar", "Lumbro", "QVSummary", "Ordane", "QVClassifier", "Parisol",
                                           "QVSentimentAnalysis", "Pellanor", "QVCluster", "Amonel", "VorskAPI"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
