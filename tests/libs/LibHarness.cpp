/*
 * Gives the library tests what they share: a built .so opened through dlopen, its export names, a
 * start directory and sample news text. Load takes the path from Files, hands it to a CSharedLib
 * and turns either a missing file or a dlopen error into an assertion failure with the reason.
 * DefinedDynamicSymbols gets its names by running nm through RunAndRead. The encoding helpers
 * choose between UTF-8 and GBK by the flags of an EncodingCase, with text and answer decided
 * separately.
 */
#include "LibHarness.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestUtil.h"

extern char** environ;

namespace libtest {

namespace fs = std::filesystem;

LibraryFiles Files(const std::string& sName) {
  const std::string sDir = std::string(PROJECT_BUILD_DIR) + "/libs/";
  LibraryFiles files{sDir + "lib" + sName + ".so", sDir + sName + ".exports"};
  // Both paths are cleared together, so an empty sLibrary alone tells Load that the library is not
  // built.
  if (!fs::exists(files.sLibrary)) files = LibraryFiles{};
  return files;
}

::testing::AssertionResult Load(const std::string& sName, std::unique_ptr<CSharedLib>& lib) {
  const LibraryFiles files = Files(sName);
  if (files.sLibrary.empty()) return ::testing::AssertionFailure() << "lib" << sName << ".so is not built";
  lib = std::make_unique<CSharedLib>(files.sLibrary);
  if (!lib->Loaded()) return ::testing::AssertionFailure() << lib->Error();
  return ::testing::AssertionSuccess();
}

CSharedLib::CSharedLib(const std::string& sPath) {
  // RTLD_NOW makes an unresolved function fail here, where the error is recorded, and not at its
  // first call in a test.
  m_pHandle = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_pHandle == nullptr) {
    const char* e = dlerror();
    m_sError = e ? e : "dlopen failed";
  }
}

CSharedLib::~CSharedLib() {
  if (m_pHandle != nullptr) dlclose(m_pHandle);
}

std::vector<std::string> ReadExportList(const std::string& sPath) {
  std::vector<std::string> names;
  std::ifstream in(sPath);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) names.push_back(line);
  return names;
}

namespace {

// Runs a program (argument vector, no shell) and collects its standard output.
bool RunAndRead(const std::vector<std::string>& args, std::string& sOut) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the write end of the pipe; the read end belongs to the
  // parent alone.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading: while it stays open, read never reports
  // end of file and the loop would hang.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) sOut.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit. On a non-zero exit the result is false, though sOut may already hold output.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool DefinedDynamicSymbols(const std::string& sLibrary, std::set<std::string>& names) {
  std::string sOut;
  if (!RunAndRead({"nm", "-D", "--defined-only", sLibrary}, sOut)) return false;
  std::istringstream in(sOut);
  std::string line;
  while (std::getline(in, line)) {
    // "<address> <type> <name>[@@version]"
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name)) continue;
    // Without an '@', find gives npos and substr keeps the whole name; "foo@@V1" becomes "foo".
    name = name.substr(0, name.find('@'));
    names.insert(name);
  }
  return true;
}

std::string StartDir() {
  static int nMade = 0;
  const fs::path root = fs::absolute("libroot" + std::to_string(++nMade));
  const fs::path data = root / "Data";
  // The counter restarts with each process, so libroot1 may remain from an earlier run. remove_all
  // deletes the symbolic links in it, not the build files they point to.
  fs::remove_all(root);
  fs::create_directories(data);
  const fs::path built = fs::path(PROJECT_BUILD_DIR) / "Data";
  for (const auto& entry : fs::directory_iterator(built))
    fs::create_symlink(entry.path(), data / entry.path().filename());
  return root.string();
}

const std::string& NewsUtf8() {
  static const std::string s =
      "新华社北京三月五日电 国务院总理在政府工作报告中说，今年经济社会发展的主要预期目标是："
      "国内生产总值增长百分之七左右，城镇新增就业一千万人以上。报告指出，要继续实施积极的财政政策"
      "和稳健的货币政策，加快推进经济结构调整，大力发展现代服务业和高新技术产业。"
      "报告强调，要把扩大内需作为经济发展的基本立足点，增加城乡居民收入，提高消费能力。"
      "在农业方面，国家将加大对农村基础设施建设的投入，保障粮食生产，促进农民持续增收。"
      "教育和科技是国家发展的根本，政府将增加教育经费，支持企业开展技术创新。"
      "代表们认为，这份报告实事求是，目标明确，措施有力，对经济发展具有重要指导意义。";
  return s;
}

const std::vector<std::string>& NewsWordsUtf8() {
  static const std::vector<std::string> words = {"经济", "报告", "政府", "发展", "国家", "教育"};
  return words;
}

const std::vector<EncodingCase>& EncodingCases() {
  // Detection with GBK text is the one case where the flags differ: GBK goes in, UTF-8 comes out.
  static const std::vector<EncodingCase> cases = {
      {0, "GBK", false, false}, {1, "UTF8", true, true}, {-1, "DetectGBK", false, true}, {-1, "DetectUTF8", true, true}};
  return cases;
}

std::string InEncoding(const std::string& sUtf8, const EncodingCase& c) {
  return c.bUtf8Text ? sUtf8 : testutil::G(sUtf8);
}

std::string InAnswerEncoding(const std::string& sUtf8, const EncodingCase& c) {
  return c.bUtf8Answer ? sUtf8 : testutil::G(sUtf8);
}

bool IsValidAnswer(const std::string& s, const EncodingCase& c) {
  return c.bUtf8Answer ? IsValidUtf8(s) : IsValidGbk(s);
}

bool IsValidUtf8(const std::string& s) {
  return s.empty() || testutil::Iconv(s, "UTF-8", "UTF-8") == s;
}

bool IsValidGbk(const std::string& s) {
  // An empty conversion result counts as failure, so empty input has to be accepted first.
  return s.empty() || !testutil::Iconv(s, "CP936", "UTF-8").empty();
}

}  // namespace libtest
