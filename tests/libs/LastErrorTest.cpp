// One last-error discipline for all eleven libraries, as a table: each library's start, a
// successful call, a call that fails on a missing path and a call into which a fault is injected.
//   - a successful start and call leave the last-error text as it was (no trace notes);
//   - a failure names the path involved;
//   - a success after a failure leaves the failure's text;
//   - an exception inside a call (injected through the edge's test seam, the environment variable
//     LIBEDGE_FAULT) becomes the call's failure value and a text naming the call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Amonel.h"
#include "Kelmar.h"
#include "LibHarness.h"
#include "Lumbro.h"
#include "Ordane.h"
#include "Parisol.h"
#include "Pellanor.h"
#include "QVClassifier.h"
#include "QVCluster.h"
#include "QVSentimentAnalysis.h"
#include "QVSummary.h"
#include "TestUtil.h"
#include "VorskAPI.h"

namespace {

// What the table needs of a library, built from its loaded functions.
struct Probe {
  // Answers true on success. The rule classifier's probe ignores the folder and starts on a rule
  // file.
  std::function<bool(const std::string& sStart)> start;
  std::function<void()> stop;
  std::function<std::string()> lastError;
  // The test runs this three times on one start, so it has to work again after a failure and after
  // an exception.
  std::function<bool()> succeed;
  std::function<bool(const std::string& sMissing)> failOn;  // true when the call answered failure
  // The exported name, letter for letter: it is written to LIBEDGE_FAULT and also expected at the
  // start of the error text.
  const char* sFaultCall;
  std::function<bool()> faultFails;  // runs sFaultCall; true when it answered its failure value
};

// make runs only once the library is loaded, so the table can exist before any library is open.
// The probe keeps plain function pointers into the library, which therefore has to stay loaded as
// long as the probe is used.
struct LibraryCase {
  const char* sLibrary;
  std::function<Probe(const libtest::CSharedLib&)> make;
};

// Reports a missing export by its name. It uses EXPECT because the fatal ASSERT form cannot be
// used in a function that returns a value.
template <typename F>
F Fn(const libtest::CSharedLib& lib, const char* sName) {
  F f = lib.Fn<F>(sName);
  EXPECT_NE(f, nullptr) << sName;
  return f;
}
// Takes the pointer type from the header's declaration and the lookup name from the same word, so
// the two cannot drift apart. decltype does not evaluate its operand, so nothing is linked against
// the library.
#define FN(lib, name) Fn<decltype(&name)>(lib, #name)

// Null becomes visible text, so a null answer does not count as empty. The probes rely on this
// where a call's failure value is the empty string.
std::string Text(const char* s) { return s != nullptr ? s : "(null)"; }

const char kNews[] = "政府工作报告提出，今年要推进农业农村改革，促进经济平稳发展。";

// The start (folder, encoding 1), stop and last-error calls of a library whose start takes
// (folder, encoding, licence) and answers 1.
template <typename Init, typename Exit, typename Error>
Probe Basics(Init init, Exit exit, Error error) {
  // Fills start, stop and lastError only; the caller has to set the other four fields. The lambdas
  // capture by value because the parameters are gone once the function returns.
  Probe p;
  p.start = [=](const std::string& s) { return init(s.c_str(), 1, nullptr) == 1; };
  p.stop = [=] { exit(); };
  p.lastError = [=] { return Text(error()); };
  return p;
}

// Kelmar and Lumbro: start, words of a text, words of a file (the words call takes the fault).
template <typename Init, typename Exit, typename Error, typename Words>
Probe WordsProbe(Init init, Exit exit, Error error, Words words, Words file, const char* sFault) {
  Probe p = Basics(init, exit, error);
  p.succeed = [=] { return words(kNews, 5, 0) != nullptr; };
  // A missing file answers an empty string, while the injected exception in faultFails answers
  // null. The two checks are not interchangeable.
  p.failOn = [=](const std::string& s) { return Text(file(s.c_str(), 5, 0)).empty(); };
  p.sFaultCall = sFault;
  p.faultFails = [=] { return words(kNews, 5, 0) == nullptr; };
  return p;
}

Probe Kelmar(const libtest::CSharedLib& l) {
  return WordsProbe(FN(l, Kelmar_Init), FN(l, Kelmar_Exit), FN(l, Kelmar_GetLastErrorMsg), FN(l, Kelmar_GetKeyWords),
                    FN(l, Kelmar_GetFileKeyWords), "Kelmar_GetKeyWords");
}

Probe Lumbro(const libtest::CSharedLib& l) {
  return WordsProbe(FN(l, LMB_Init), FN(l, LMB_Exit), FN(l, LMB_GetLastErrorMsg), FN(l, LMB_GetNewWords),
                    FN(l, LMB_GetFileNewWords), "LMB_GetNewWords");
}

Probe QVSummary(const libtest::CSharedLib& l) {
  auto file = FN(l, AB_FileProcess);
  auto doc = FN(l, AB_SingleDoc);
  Probe p = Basics(FN(l, AB_Init), FN(l, AB_Exit), FN(l, AB_GetLastErrorMsg));
  // The other way round from the keyword libraries: here the document call fails with an empty
  // string and the file call with null.
  p.succeed = [=] { return !Text(doc(kNews, 0, 40, 0)).empty(); };
  p.failOn = [=](const std::string& s) { return file(s.c_str(), 0, 40, 0) == nullptr; };
  p.sFaultCall = "AB_SingleDoc";
  p.faultFails = [=] { return Text(doc(kNews, 0, 40, 0)).empty(); };
  return p;
}

Probe Ordane(const libtest::CSharedLib& l) {
  auto file = FN(l, OD_ClassifyFile);
  auto train = FN(l, OD_AddTrain);
  auto classify = FN(l, OD_Classify);
  auto init = FN(l, OD_Init);
  // The start takes a fourth argument, so Basics does not fit and the probe is built directly, its
  // values in the order of the fields of Probe. The successful call is OD_AddTrain, while
  // OD_Classify takes the fault.
  return {[=](const std::string& s) { return init(s.c_str(), 1, 1000, nullptr) == 1; },
          [exit = FN(l, OD_Exit)] { exit(); },
          [e = FN(l, OD_GetLastErrorMsg)] { return Text(e()); },
          [=] { return train("经济", kNews, 0) == 1; },
          [=](const std::string& s) { return Text(file(s.c_str(), 0)).empty(); },
          "OD_Classify",
          [=] { return classify(kNews, 0) == nullptr; }};
}

Probe QVClassifier(const libtest::CSharedLib& l) {
  auto init = FN(l, classifier_init);
  auto exec = FN(l, classifier_exec);
  const std::string rules = testutil::Fixture("rules/news.utf8.rules");
  // The folder is ignored and the fixture's rule file is loaded instead. failOn calls the same
  // init with a missing file, and the successful call that follows in the test needs the rules
  // loaded before to be still in force.
  return {[=](const std::string&) { return init(rules.c_str(), nullptr, nullptr); },
          [exit = FN(l, classifier_exit)] { exit(); },
          [e = FN(l, classifier_GetLastErrorMsg)] { return Text(e()); },
          [=] { return !Text(exec("政府工作报告", kNews, 1)).empty(); },
          [=](const std::string& s) { return !init(s.c_str(), nullptr, nullptr); },
          "classifier_exec",
          [=] { return exec("政府工作报告", kNews, 1) == nullptr; }};
}

Probe Parisol(const libtest::CSharedLib& l) {
  auto file = FN(l, PS_ComputeSimFile);
  auto sim = FN(l, PS_ComputeSim);
  Probe p = Basics(FN(l, PS_Init), FN(l, PS_Exit), FN(l, PS_GetLastErrorMsg));
  // A text compared with itself has to come out close to 1. The failures differ: a missing file
  // gives a negative value, the injected exception gives 0.
  p.succeed = [=] { return sim(kNews, kNews, 2) > 0.99; };
  p.failOn = [=](const std::string& s) { return file(s.c_str(), s.c_str(), 1) < 0; };
  p.sFaultCall = "PS_ComputeSim";
  p.faultFails = [=] { return sim(kNews, kNews, 2) == 0; };
  return p;
}

Probe QVSentimentAnalysis(const libtest::CSharedLib& l) {
  auto file = FN(l, QVAM_GetFileSent);
  auto para = FN(l, QVAM_GetParagraphSent);
  Probe p = Basics(FN(l, QVAM_Inits), FN(l, QVAM_Exits), FN(l, QVAM_GetLastErrorMsg));
  // The caller supplies the result buffer, which has to hold QVAM_RESULT_CAPACITY characters. The
  // bool alone tells success from failure.
  p.succeed = [=] {
            char res[QVAM_RESULT_CAPACITY];
            return para(kNews, res);
          };
  p.failOn = [=](const std::string& s) {
            char res[QVAM_RESULT_CAPACITY];
            return !file(s.c_str(), res);
          };
  p.sFaultCall = "QVAM_GetParagraphSent";
  p.faultFails = [=] {
            char res[QVAM_RESULT_CAPACITY];
            return !para(kNews, res);
          };
  return p;
}

Probe Pellanor(const libtest::CSharedLib& l) {
  auto dict = FN(l, PL_ImportSentimentDict);
  auto parse = FN(l, PL_ParseDocE);
  auto release = FN(l, PL_ReleaseHandle);
  Probe p = Basics(FN(l, PL_Init), FN(l, PL_Exit), FN(l, PL_GetLastErrorMsg));
  // The handle is released before the answer is given, so repeated runs leave none open. In
  // faultFails a zero handle is expected, so there is nothing to release.
  p.succeed = [=] {
            const DOC_PARSER_HANDLE h = parse(kNews, "", false, 0xFFFF);
            release(h);
            return h != 0;
          };
  p.failOn = [=](const std::string& s) { return dict(s.c_str()) == 0; };
  p.sFaultCall = "PL_ParseDocE";
  p.faultFails = [=] { return parse(kNews, "", false, 0xFFFF) == 0; };
  return p;
}

Probe QVCluster(const libtest::CSharedLib& l) {
  auto file = FN(l, AGGL_AddFile);
  auto add = FN(l, AGGL_AddContent);
  auto init = FN(l, AGGL_Init);
  // The start has another argument order and answers a truth value, so Basics does not fit. Each
  // of the three calls uses its own document id, and adding id 1 again in later runs of succeed
  // has to work.
  return {[=](const std::string& s) { return init(s.c_str(), nullptr, 1); },
          [exit = FN(l, AGGL_Exit)] { exit(); },
          [e = FN(l, AGGL_GetLastErrMsg)] { return Text(e()); },
          [=] { return add(kNews, "1"); },
          [=](const std::string& s) { return !file(s.c_str(), "2"); },
          "AGGL_AddContent",
          [=] { return !add(kNews, "3"); }};
}

Probe Amonel(const libtest::CSharedLib& l) {
  auto dir = FN(l, AM_ProcesDir);
  auto point = FN(l, AM_GetSentencePoint);
  Probe p = Basics(FN(l, AM_Init), FN(l, AM_Exit), FN(l, AM_GetLastErrMsg));
  // No lexicon is imported here, yet the answer has to be a document and not an empty string,
  // which would mean failure.
  p.succeed = [=] { return !Text(point("这个产品很好")).empty(); };
  p.failOn = [=](const std::string& s) { return dir(s.c_str()) == nullptr; };
  p.sFaultCall = "AM_GetSentencePoint";
  p.faultFails = [=] { return Text(point("这个产品很好")).empty(); };
  return p;
}

Probe VorskAPI(const libtest::CSharedLib& l) {
  auto file = FN(l, VK_ImportUserDict);
  auto scan = FN(l, VK_Scan);
  Probe p = Basics(FN(l, VK_Init), FN(l, VK_Exit), FN(l, VK_GetLastErrorMsg));
  // Success means a non-null answer; what the scan found is not checked. The import in failOn
  // fails with a count of 0.
  p.succeed = [=] { return scan(kNews, 0) != nullptr; };
  p.failOn = [=](const std::string& s) { return file(s.c_str(), false, false, 0) == 0; };
  p.sFaultCall = "VK_Scan";
  p.faultFails = [=] { return scan(kNews, 0) == nullptr; };
  return p;
}

// The name serves both to find the library file and to name the test. A new library needs a maker
// function above and a row here, and then runs in both suites below.
const LibraryCase kLibraries[] = {
    {"Kelmar", Kelmar},   {"Lumbro", Lumbro},   {"QVSummary", QVSummary},
    {"Ordane", Ordane},   {"QVClassifier", QVClassifier},
    {"Parisol", Parisol}, {"QVSentimentAnalysis", QVSentimentAnalysis},
    {"Pellanor", Pellanor}, {"QVCluster", QVCluster},
    {"Amonel", Amonel},   {"VorskAPI", VorskAPI},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LibraryCase. Without it, a parameter would be printed as raw bytes.
void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.sLibrary; }

// TearDown also runs when an ASSERT leaves the test early, so a fault that is still set does not
// reach the next test.
class LastError : public ::testing::TestWithParam<LibraryCase> {
 protected:
  // Cleared, not removed: the seam stays armed for the libraries loaded after this test.
  void TearDown() override { setenv("LIBEDGE_FAULT", "", 1); }
};

TEST_P(LastError, FailuresNameThePathSuccessesLeaveItAndExceptionsFail) {
  std::unique_ptr<libtest::CSharedLib> lib;
  ASSERT_TRUE(libtest::Load(GetParam().sLibrary, lib));
  const Probe p = GetParam().make(*lib);
  // Read before the start, so that a note left by the start itself would show up in the comparison
  // below.
  const std::string before = p.lastError();
  ASSERT_TRUE(p.start(libtest::StartDir())) << p.lastError();
  ASSERT_TRUE(p.succeed()) << p.lastError();
  EXPECT_EQ(p.lastError(), before) << "a successful start and call leave no notes";

  // The folder is missing as well as the file. The check below looks for the relative end of the
  // path only, so the part in front of it may be written differently.
  const std::string missing = std::filesystem::absolute("no-such-folder/missing-file.txt").string();
  EXPECT_TRUE(p.failOn(missing));
  const std::string failure = p.lastError();
  EXPECT_NE(failure.find("no-such-folder/missing-file.txt"), std::string::npos) << failure;
  ASSERT_TRUE(p.succeed()) << p.lastError();
  EXPECT_EQ(p.lastError(), failure) << "a success leaves the failure's text";

  // The library runs in this process and so sees the variable at once. It is emptied right after
  // the one call, before the library is used again.
  setenv("LIBEDGE_FAULT", p.sFaultCall, 1);
  EXPECT_TRUE(p.faultFails()) << "an exception answers the failure value";
  setenv("LIBEDGE_FAULT", "", 1);
  // For the first library the text has to contain "Kelmar_GetKeyWords failed: injected fault".
  EXPECT_NE(p.lastError().find(std::string(p.sFaultCall) + " failed: injected fault"), std::string::npos)
      << p.lastError();
  EXPECT_TRUE(p.succeed()) << "the library works on after the exception";
  p.stop();
}

// A start on the data folder itself (the start folder's Data/ instead of the start folder) fails
// and names the file it could not read there. (The rule classifier starts on a rule file.)
class DataFolderStart : public LastError {};

// The rule classifier is left out because its probe ignores the folder: its start would succeed
// where the test expects a failure. The name is wrapped in a string so that the text is compared
// and not the pointer.
std::vector<LibraryCase> FolderLibraries() {
  std::vector<LibraryCase> cases;
  for (const LibraryCase& c : kLibraries)
    if (std::string(c.sLibrary) != "QVClassifier") cases.push_back(c);
  return cases;
}

TEST_P(DataFolderStart, NamesTheMissingFile) {
  std::unique_ptr<libtest::CSharedLib> lib;
  ASSERT_TRUE(libtest::Load(GetParam().sLibrary, lib));
  const Probe p = GetParam().make(*lib);
  const std::string data = libtest::StartDir() + "/Data";
  EXPECT_FALSE(p.start(data));
  const std::string text = p.lastError();
  // The libraries look for Data/ below the folder they are given. Given one that already ends in
  // /Data, the path in the message has to contain /Data/Data/.
  EXPECT_NE(text.find(data + "/Data/"), std::string::npos) << text;
  // Stopping after a failed start has to be harmless for every library in the list.
  p.stop();
}

INSTANTIATE_TEST_SUITE_P(Libraries, DataFolderStart, ::testing::ValuesIn(FolderLibraries()),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.sLibrary); });

INSTANTIATE_TEST_SUITE_P(Libraries, LastError, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.sLibrary); });

}  // namespace

namespace {

// The keyword scanner after an import and a directory scan, and the classifier after a training
// that cannot run: the texts a user meets in the libraries' longer runs.
TEST(LastErrorRuns, AnImportAndADirectoryScanLeaveNoNoteATrainingFailureNamesItsFolder) {
  std::unique_ptr<libtest::CSharedLib> vorsk;
  ASSERT_TRUE(libtest::Load("VorskAPI", vorsk));
  auto init = FN(*vorsk, VK_Init);
  auto import = FN(*vorsk, VK_ImportUserDict);
  auto scanDir = FN(*vorsk, VK_ScanDir);
  auto error = FN(*vorsk, VK_GetLastErrorMsg);
  // Taken before the start, so the comparison after the scan covers start, import and scan
  // together.
  const std::string before = Text(error());
  ASSERT_EQ(init(libtest::StartDir().c_str(), 1, ""), 1) << error();
  const std::string list = std::filesystem::absolute("keywords.txt").string();
  ASSERT_TRUE(testutil::WriteFile(list, "经济 经济类 5 1\n报告 文件 3 0\n"));
  // The answer is the number of keywords taken in, one for each of the two lines.
  ASSERT_EQ(import(list.c_str(), true, false, 0), 2) << error();
  const std::filesystem::path tree = std::filesystem::absolute("tree");
  std::filesystem::create_directories(tree);
  ASSERT_TRUE(testutil::WriteFile((tree / "a.txt").string(), kNews));
  EXPECT_EQ(scanDir(tree.c_str(), std::filesystem::absolute("out").c_str(), nullptr, 2, 0, 0), 1) << error();
  EXPECT_EQ(Text(error()), before);
  FN(*vorsk, VK_Exit)();

  std::unique_ptr<libtest::CSharedLib> ordane;
  ASSERT_TRUE(libtest::Load("Ordane", ordane));
  auto odInit = FN(*ordane, OD_Init);
  auto train = FN(*ordane, OD_Train);
  auto odError = FN(*ordane, OD_GetLastErrorMsg);
  // Kept in a variable so that the start, the removal and the expected text all mean the same
  // folder.
  const std::string start = libtest::StartDir();
  ASSERT_EQ(odInit(start.c_str(), 1, 1000, nullptr), 1) << odError();
  // The folder is removed after the start, so it is the training that meets the missing folder and
  // not the start. The training then answers 0 and names the folder.
  std::filesystem::remove_all(start + "/Data/Ordane");
  EXPECT_EQ(train(0), 0);
  EXPECT_NE(Text(odError()).find(start + "/Data/Ordane/"), std::string::npos) << odError();
  FN(*ordane, OD_Exit)();
}

}  // namespace
