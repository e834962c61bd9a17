#include "docextract/BrowseDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>

#include "DocextractTestUtil.h"
#include "base/Globals.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using doctest::TempDir;

namespace {

std::vector<std::string> Walk(CBrowseDir& walker, const char* filter, const std::string& root) {
  int host = 0;
  walker.BeginBrowse(filter, &host, [](void*, const char*) {});
  std::vector<std::string> names;
  for (const auto& info : walker.m_vecFileInfo) names.push_back(info.filename.substr(root.size() + 1));
  std::sort(names.begin(), names.end());
  return names;
}

void Touch(const std::string& path) { ASSERT_TRUE(testutil::WriteFile(path, "x")); }

}  // namespace

TEST(BrowseDir, ExtensionFilters) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.doc", "C.Doc", "d.docx", "e"}) Touch(dir / name);
  const std::string root = fs::canonical(dir.path()).string();
  struct Case {
    const char* filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.txt;*.DOC", {"C.Doc", "a.txt", "b.doc"}},
      {"*", {"C.Doc", "a.txt", "b.doc", "d.docx", "e"}},
      {"txt", {"a.txt"}},  // the same walker, after "*"
      {".docx;;\r\n", {"d.docx"}},
      {"", {}},
  };
  CBrowseDir walker(20);
  ASSERT_EQ(walker.SetInitDir(dir.path().c_str()), 1);
  for (const Case& c : cases) EXPECT_EQ(Walk(walker, c.filter, root), c.expected) << c.filter;
}

TEST(BrowseDir, DeepFilesAbsolutePathsAndOrder) {
  TempDir dir;
  fs::create_directories(dir / "x/y/z");
  Touch(dir / "x/y/z/deep.txt");
  Touch(dir / "top.txt");
  Touch(dir / "x/mid.txt");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  CBrowseDir walker(2);
  // A relative root is made absolute.
  ASSERT_EQ(walker.SetInitDir(fs::relative(dir.path()).c_str()), 1);
  const std::string root = fs::canonical(dir.path()).string();
  EXPECT_EQ(Walk(walker, "txt", root), (std::vector<std::string>{"top.txt", "x/mid.txt", "x/y/z/deep.txt"}));
  for (const auto& info : walker.m_vecFileInfo) EXPECT_EQ(info.filename.rfind(root + "/", 0), 0u);
  EXPECT_TRUE(std::is_sorted(walker.m_vecFileInfo.begin(), walker.m_vecFileInfo.end()));
  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
  EXPECT_STREQ(cwd, after);
}

TEST(BrowseDir, MinimumChangeTime) {
  TempDir dir;
  Touch(dir / "a.txt");
  struct stat st;
  ASSERT_EQ(stat((dir / "a.txt").c_str(), &st), 0);
  CBrowseDir walker(20);
  ASSERT_EQ(walker.SetInitDir(dir.path().c_str()), 1);
  const std::string root = fs::canonical(dir.path()).string();
  walker.SetMinTimestamp(st.st_ctime);
  EXPECT_EQ(Walk(walker, "*", root).size(), 1u);
  walker.SetMinTimestamp(st.st_ctime + 1);
  EXPECT_EQ(Walk(walker, "*", root).size(), 0u);
}

// Links are followed (a linked document is a document of the tree), every folder once: a loop
// ends, and with SetStayInside links out of the root are passed over.
TEST(BrowseDir, LinksAreFollowedAndLoopsEnd) {
  TempDir dir;
  TempDir outside;
  Touch(outside / "secret.txt");
  fs::create_directories(dir / "sub");
  Touch(dir / "sub/own.txt");
  fs::create_directory_symlink(outside.path(), dir / "sub/out");
  fs::create_directory_symlink(dir.path(), dir / "sub/loop");
  fs::create_directory_symlink(dir / "sub", dir / "again");
  fs::create_symlink(outside / "secret.txt", dir / "link.txt");
  fs::create_symlink(dir / "sub/own.txt", dir / "inner.txt");
  fs::create_symlink(dir / "missing.txt", dir / "dangling.txt");
  const std::string root = fs::canonical(dir.path()).string();
  CBrowseDir walker(20);
  ASSERT_EQ(walker.SetInitDir(dir.path().c_str()), 1);
  // The last name of each file found, sorted: "sub" is walked once (through "again" or its own
  // name), the loop back to the root not at all.
  auto names = [&]() {
    std::vector<std::string> found = Walk(walker, "*", root);
    for (std::string& name : found) name = fs::path(name).filename().string();
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"inner.txt", "link.txt", "own.txt", "secret.txt"}));
  // Sizes and times are the targets'.
  for (const auto& info : walker.m_vecFileInfo) EXPECT_EQ(info.size, fs::file_size(info.filename));
  walker.SetStayInside(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"inner.txt", "own.txt"}));
}

// The walk hands every file to ProcessFile with the status it read while walking (a link's
// target's), so a derived walker sees each file once with its own size, and the base records it.
TEST(BrowseDir, DerivedWalkerGetsEachFileWithItsStatus) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  struct Case {
    const char* name;
    size_t size;
  } cases[] = {{"empty.txt", 0}, {"one.txt", 1}, {"sub/page.txt", 4096}, {"sub/big.txt", 70000}};
  for (const Case& c : cases) ASSERT_TRUE(testutil::WriteFile(dir / c.name, std::string(c.size, 'a')));
  fs::create_symlink(dir / "sub/big.txt", dir / "link.txt");
  class Counting : public CBrowseDir {
   public:
    Counting() : CBrowseDir(1) {}
    bool ProcessFile(const char* filename, const struct stat& st) override {
      seen[fs::path(filename).filename().string()] = static_cast<size_t>(st.st_size);
      return CBrowseDir::ProcessFile(filename, st);
    }
    std::map<std::string, size_t> seen;
  } walker;
  ASSERT_EQ(walker.SetInitDir(dir.path().c_str()), 1);
  walker.BeginBrowse("*", nullptr, [](void*, const char*) {});
  std::map<std::string, size_t> expected{{"link.txt", 70000}};
  for (const Case& c : cases) expected[fs::path(c.name).filename().string()] = c.size;
  EXPECT_EQ(walker.seen, expected);
  ASSERT_EQ(walker.Files().size(), expected.size());
  for (const auto& info : walker.Files()) EXPECT_EQ(info.size, expected[fs::path(info.filename).filename().string()]);
}

TEST(BrowseDir, RootsThatCannotBeWalked) {
  TempDir dir;
  Touch(dir / "file.txt");
  CBrowseDir walker(20);
  for (const char* root : {"", "/no/such/folder"}) {
    EXPECT_EQ(walker.SetInitDir(root), 0) << root;
    EXPECT_EQ(walker.BeginBrowse("*", nullptr, nullptr), 0);
    EXPECT_TRUE(walker.m_vecFileInfo.empty());
  }
  EXPECT_EQ(walker.SetInitDir((dir / "file.txt").c_str()), 0);
  EXPECT_EQ(walker.SetInitDir(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(walker.SetInitDir(fs::path(dir.path()).wstring().c_str()), 1);
}

// Runs the walk of root in a child process under the account "nobody" when the tests run as root
// (permissions do not bind root). The folder is named in the error log, which the child writes in
// a folder open to it; its standard output comes back through a pipe and stays empty.
TEST(BrowseDir, UnreadableFolderIsReported) {
  char tmpl[] = "/tmp/browse-unreadable-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  chmod(root.c_str(), 0755);
  fs::create_directories(root + "/closed");
  Touch(root + "/closed/a.txt");
  Touch(root + "/open.txt");
  chmod((root + "/open.txt").c_str(), 0644);
  chmod((root + "/closed").c_str(), 0);
  fs::create_directories(root + "/log");
  chmod((root + "/log").c_str(), 0777);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    fflush(stdout);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    g_sLogPath = root + "/log";
    CBrowseDir walker(20);
    if (walker.SetInitDir(root.c_str()) != 1) _exit(4);
    const int opened = walker.BeginBrowse("txt", nullptr, nullptr);
    fflush(stdout);
    _exit(opened == 1 && walker.m_vecFileInfo.size() == 1 ? 0 : 5);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string errors;
  for (const auto& entry : fs::directory_iterator(root + "/log"))
    if (entry.path().extension() == ".err") errors += testutil::Slurp(entry.path().string());
  chmod((root + "/closed").c_str(), 0700);
  fs::remove_all(root);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out, "") << "a library prints nothing";
  EXPECT_NE(errors.find("\tFailure to open the directory " + root + "/closed/\n"), std::string::npos) << errors;
}

TEST(BrowseDir, ScanFilesAppends) {
  TempDir dir;
  Touch(dir / "a.txt");
  Touch(dir / "b.pdf");
  std::vector<std::string> files{"kept"};
  EXPECT_EQ(gfn_vScanFiles((dir / "missing").c_str(), files, "*"), 1);
  EXPECT_EQ(files, std::vector<std::string>{"kept"});
  EXPECT_EQ(gfn_vScanFiles(dir.path().c_str(), files, "txt;"), 1);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], fs::canonical(dir / "a.txt").string());
}

TEST(BrowseDir, CleanDirectory) {
  TempDir dir;
  const std::string tree = dir / "tree";
  fs::create_directories(tree + "/sub/notes.txt.d");
  for (const char* name : {"a.txt", "a.txt.bak", "sub/b.TXT", "sub/c.txt", "sub/notes.txt.d/x.doc"}) {
    Touch(tree + "/" + name);
  }
  TempDir outside;
  Touch(outside / "keep.txt");
  fs::create_directory_symlink(outside.path(), tree + "/sub/link");

  // Only names that end in the pattern go; links are removed as links.
  EXPECT_TRUE(gfn_bCleanDirectory(tree.c_str(), "*.txt"));
  EXPECT_EQ(doctest::ListTree(tree), (std::vector<std::string>{"a.txt.bak", "sub", "sub/b.TXT", "sub/link",
                                                               "sub/notes.txt.d", "sub/notes.txt.d/x.doc"}));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  EXPECT_TRUE(gfn_bCleanDirectory((tree + "/").c_str(), "*.*"));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  // A root that is a link is refused.
  fs::create_directory_symlink(outside.path(), dir / "rootlink");
  EXPECT_FALSE(gfn_bCleanDirectory((dir / "rootlink").c_str(), nullptr));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_FALSE(gfn_bCleanDirectory("", nullptr));
  EXPECT_FALSE(gfn_bCleanDirectory((dir / "missing").c_str(), nullptr));
}

// A tree deeper than the path limit: the walk goes down through folder handles and records every
// file under its full path; each one can be stat'ed and opened by CFolderHandleName's name.
TEST(BrowseDir, PathsBeyondTheLimitAreWalkedThroughHandles) {
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  const std::string name(250, 'n');
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string path = root;
  std::vector<std::string> expected;
  for (int level = 0; level < 20; ++level) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/" + name;
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "level", 5), 5);
    close(file);
    expected.push_back(path + "/f.txt");
  }
  close(fd);
  ASSERT_GT(path.size(), static_cast<size_t>(PATH_MAX));
  CBrowseDir walker(1);
  ASSERT_EQ(walker.SetInitDir(root.c_str()), 1);
  walker.BeginBrowse("txt", nullptr, nullptr);
  std::vector<std::string> found;
  for (const auto& info : walker.m_vecFileInfo) {
    found.push_back(info.filename);
    EXPECT_EQ(info.size, 5u) << info.filename.size();
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(walker.TooLong().empty());
  for (const std::string& file : {expected.front(), expected.back()}) {
    struct stat st;
    EXPECT_EQ(StatAnyLength(file, &st), 0) << file.size();
    const CFolderHandleName reach(file);
    EXPECT_EQ(reach.IsLong(), file.size() >= PATH_MAX);
    ASSERT_FALSE(reach.Name().empty());
    EXPECT_LT(reach.Name().size(), static_cast<size_t>(PATH_MAX));
    EXPECT_EQ(testutil::Slurp(reach.Name()), "level");
  }
  // A name longer than a name may be is no file: nothing to open.
  EXPECT_TRUE(CFolderHandleName(path + "/" + std::string(300, 'x') + "/f.txt").Name().empty());
  // Tidied by handles: the ordinary removal names every path.
  std::function<void(int, int)> tidy = [&](int parent, int depth) {
    const int handle = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (handle < 0) return;
    unlinkat(handle, "f.txt", 0);
    if (depth > 1) tidy(handle, depth - 1);
    close(handle);
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  };
  const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  tidy(top, 20);
  close(top);
}
