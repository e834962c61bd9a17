/*
 * Builds small archives and mails in a temporary folder, parses them with CFileParser and checks
 * the tree of _tFileInfo records that comes back. Most tests run the parser through ParseQuietly
 * and compare one level of records through ChildTexts; deeper levels are reached through vecChild.
 * A parse gives 1 when something could be read, even if parts were refused, and -2 when nothing
 * could; a refused part keeps its reason in not_read. GetLastErrorMessage is state shared by all
 * parsers, so it has to be read before the next parse. PrivateTmp must exist before the parse
 * whose leftovers it is to show.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "docextract/ArchiveReader.h"
#include "DocextractTestUtil.h"
#include "docextract/FileParser.h"
#include "base/Globals.h"
#include "docextract/MailReader.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using doctest::Entry;
using doctest::TempDir;

namespace {

// Captures both output streams during the parse and drops the text, so a failing check has to
// explain itself through GetLastErrorMessage. googletest allows one capture per stream at a time:
// don't call this while another capture is open.
int ParseQuietly(CFileParser& parser, const std::string& file, _tFileInfo& info) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int result = parser.Parse(file.c_str(), info, nullptr);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  return result;
}

// Makes a one-paragraph docx on disk, reads it back and deletes it, so that dir holds only what
// the test itself puts there. The text goes into the XML as it is and must not contain markup
// characters. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::string DocxBytes(const TempDir& dir, const std::string& text) {
  const std::string path = dir / "member.docx";
  EXPECT_TRUE(doctest::MakeDocx(path, "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"));
  std::string bytes = testutil::Slurp(path);
  fs::remove(path);
  return bytes;
}

// Covers the direct children only. Sorting makes the comparison independent of member order; a
// child without text shows as its name and a colon, and one without a name as a bare colon.
std::vector<std::string> ChildTexts(const _tFileInfo& info) {
  std::vector<std::string> texts;
  for (const auto& child : info.vecChild) texts.push_back(child.name + ":" + child.text);
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Work folders go to a temporary folder of the test's own while it lives, so that what they leave
// behind can be seen without regard to other test processes.
class PrivateTmp {
 public:
  // m_dir is already made when this body runs, so its own location still follows the old TMPDIR.
  PrivateTmp() {
    const char* old = getenv("TMPDIR");
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (old != nullptr) m_sOld = old, m_bHadOld = true;
    setenv("TMPDIR", m_dir.path().c_str(), 1);
  }
  // Runs before m_dir is destroyed, so TMPDIR is turned back before the folder it names goes away.
  ~PrivateTmp() {
    // A variable that was unset is unset again; restoring it as an empty string would be a
    // different environment.
    if (m_bHadOld) {
      setenv("TMPDIR", m_sOld.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Paths of everything still in the private folder; an empty list means the parser removed its
  // work folders.
  std::vector<std::string> Left() const { return doctest::ListTree(m_dir.path()); }

 private:
  TempDir m_dir;
  std::string m_sOld;
  bool m_bHadOld = false;
};

}  // namespace

// The same three members in every format must give the same records. The picture yields none, so
// child_count is 2, not 3.
TEST(Containers, ArchiveFormats) {
  TempDir dir;
  const std::vector<Entry> members = {
      {"notes.txt", "hello"}, {"sub/report.docx", DocxBytes(dir, "docx text")}, {"photo.jpg", "\xFF\xD8"}};
  // Record names lose their folder and last extension. The docx paragraph ends in CRLF, while
  // plain text is taken over unchanged.
  const std::vector<std::string> expected = {"notes:hello", "report:docx text\r\n"};
  for (const char* format : {"zip", "7z", "tar", "tar.gz", "tar.bz2"}) {
    const std::string name = dir / (std::string("a.") + format);
    ASSERT_TRUE(doctest::MakeArchive(name, format, members)) << format;
    CFileParser parser(true, 9216);
    _tFileInfo info;
    EXPECT_EQ(ParseQuietly(parser, name, info), 1) << format;
    // An archive has no text of its own; the words are in its children.
    EXPECT_EQ(info.text, "");
    EXPECT_EQ(info.child_count, 2) << format;
    EXPECT_EQ(ChildTexts(info), expected) << format;
    for (const auto& child : info.vecChild) EXPECT_EQ(child.org_file, name);
  }
  // A lone compressed file is one member named after the stream.
  for (const char* format : {"gz", "bz2"}) {
    // The entry name "data" does not show up: single.txt.gz without .gz is the member single.txt,
    // whose record name without its extension is "single".
    const std::string name = dir / (std::string("single.txt.") + format);
    ASSERT_TRUE(doctest::MakeArchive(name, format, {{"data", "inside"}}));
    CFileParser parser(true, 9216);
    _tFileInfo info;
    EXPECT_EQ(ParseQuietly(parser, name, info), 1) << format;
    EXPECT_EQ(ChildTexts(info), std::vector<std::string>{"single:inside"}) << format;
  }
}

// Three archives inside each other: top.zip holds middle.zip, which holds inner.tar.gz. At each
// level checked, org_file must be the file on disk, not the archive directly around the member.
TEST(Containers, NestedArchivesCarryTheTopName) {
  TempDir dir;
  ASSERT_TRUE(doctest::MakeArchive(dir / "inner.tar.gz", "tar.gz", {{"deep.txt", "deep"}}));
  ASSERT_TRUE(doctest::MakeZip(dir / "middle.zip", {{"inner.tar.gz", testutil::Slurp(dir / "inner.tar.gz")},
                                                     {"m.txt", "middle"}}));
  ASSERT_TRUE(doctest::MakeZip(dir / "top.zip", {{"middle.zip", testutil::Slurp(dir / "middle.zip")}}));
  CFileParser parser(true, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "top.zip", info), 1);
  ASSERT_EQ(info.vecChild.size(), 1u);
  const _tFileInfo& middle = info.vecChild[0];
  EXPECT_EQ(middle.child_count, 2);
  // Only the last extension is cut, so inner.tar.gz is named "inner.tar"; its text is empty
  // because it is itself a container.
  EXPECT_EQ(ChildTexts(middle), (std::vector<std::string>{"inner.tar:", "m:middle"}));
  for (const auto& child : middle.vecChild) {
    EXPECT_EQ(child.org_file, dir / "top.zip");
    if (child.name == "inner.tar") {
      ASSERT_EQ(child.vecChild.size(), 1u);
      EXPECT_EQ(child.vecChild[0].text, "deep");
      EXPECT_EQ(child.vecChild[0].org_file, dir / "top.zip");
    }
  }
  std::string json;
  info.WriteJson(json);
  // The word sits three levels below info, so finding it shows that WriteJson descends through the
  // children of children.
  EXPECT_NE(json.find("\"text\":\"deep\""), std::string::npos);
}

// Nothing usable comes out of these four files, so each parse gives -2, leaves no child records
// and sets a message. A valid archive without members counts as a failure too.
TEST(Containers, DamagedArchives) {
  TempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / "fake.zip", "this is no archive"));
  ASSERT_TRUE(doctest::MakeZip(dir / "empty.zip", {}));
  ASSERT_TRUE(doctest::MakeArchive(dir / "whole.tar.gz", "tar.gz", {{"a.txt", std::string(50000, 'a')}}));
  const std::string whole = testutil::Slurp(dir / "whole.tar.gz");
  // Half of the compressed stream is missing, so the single 50000-byte member cannot be unpacked
  // whole.
  ASSERT_TRUE(testutil::WriteFile(dir / "cut.tar.gz", whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(testutil::WriteFile(dir / "cut.7z", "7z\xBC\xAF\x27\x1C\x00\x04garbage"));
  for (const char* name : {"fake.zip", "empty.zip", "cut.tar.gz", "cut.7z"}) {
    CFileParser parser(true, 9216);
    _tFileInfo info;
    EXPECT_EQ(ParseQuietly(parser, dir / name, info), -2) << name;
    EXPECT_TRUE(info.vecChild.empty()) << name;
    EXPECT_FALSE(GetLastErrorMessage().empty());
  }
}

// Member names and links that point outside must neither write there nor bring in the content of
// the files they point at. The reader is checked alone first, then through the parser, and last
// the places where a stray file would have appeared.
TEST(Containers, HostileMembersStayInTheirFolder) {
  TempDir dir;
  PrivateTmp tmp;
  // The temporary folder's own name makes the absolute path in /tmp particular to this run, so a
  // file found there can only come from this test.
  const std::string escape = fs::path(dir.path()).filename().string();
  const std::vector<Entry> members = {
      {"../escape.txt", "x"},
      {"a/../../escape2.txt", "x"},
      {"/tmp/" + escape + "-abs.txt", "x"},
      {"link.txt", "/etc/passwd", Entry::kSymlink},
      {"dirlink", "/tmp", Entry::kSymlink},
      {"dirlink/through.txt", "x"},
      {"hard.txt", "/etc/passwd", Entry::kHardlink},
      {"$(touch pwned).txt", "safe"},
      {"`touch pwned2`.txt", "safe"},
  };
  for (const char* format : {"tar", "zip"}) {
    const std::string name = dir / (std::string("evil.") + format);
    ASSERT_TRUE(doctest::MakeArchive(name, format, members)) << format;
    // The unpacker alone: every member in a numbered folder of its own, under its base name.
    TempDir out;
    CArchiveReader reader;
    CArchiveReader::Budget budget{100, 1000, 10000, 0, 0};
    // Nine members go in; tar's hard link is refused, which leaves eight.
    EXPECT_GE(reader.Extract(name, out.path(), budget), 8) << format;
    std::map<std::string, std::string> refused;
    for (const auto& member : reader.Members()) {
      // An empty sFile marks a refused member, and sRefused then holds the reason.
      if (member.sFile.empty()) refused[member.sStored] = member.sRefused;
      if (!member.sFile.empty()) {
        // rfind with position 0 matches only at the start, so this tests that the file lies under
        // the output folder.
        EXPECT_EQ(member.sFile.rfind(out.path() + "/", 0), 0u) << member.sFile;
        EXPECT_EQ(fs::path(member.sFile).filename().string(), CArchiveReader::SafeBaseName(member.sStored));
      }
    }
    if (std::string(format) == "tar") {
      EXPECT_EQ(refused.size(), 1u) << format;
      EXPECT_EQ(refused["hard.txt"].rfind("hard link to ", 0), 0u) << format;
    }
    for (const auto& file : doctest::ListTree(out.path())) {
      // Symbolic link entries must come out as plain files; a real link would let a later member
      // such as dirlink/through.txt be written through it.
      EXPECT_FALSE(fs::is_symlink(out / file)) << file;
    }

    CFileParser parser(true, 9216);
    _tFileInfo info;
    EXPECT_EQ(ParseQuietly(parser, name, info), 1) << format;
    std::vector<std::string> texts = ChildTexts(info);
    texts.erase(std::remove(texts.begin(), texts.end(), "hard:"), texts.end());  // refused (tar), empty (zip)
    // Names that climb out or are absolute are read under a safe name; a link entry's stored text
    // is read too.
    EXPECT_EQ(texts, (std::vector<std::string>{"$(touch pwned):safe", "`touch pwned2`:safe", escape + "-abs:x",
                                               "escape2:x", "escape:x", "link:/etc/passwd", "through:x"}))
        << format;
    // display_name keeps the stored name as it was, "../" included, because it only tells the
    // reader where the member sits. The cleaned name is used for the file on disk.
    std::set<std::string> shown;
    for (const auto& child : info.vecChild) shown.insert(child.display_name);
    for (const std::string& stored : {std::string("../escape.txt"), std::string("a/../../escape2.txt"),
                                      "/tmp/" + escape + "-abs.txt", std::string("dirlink/through.txt")}) {
      EXPECT_EQ(shown.count(name + "!/" + stored), 1u) << format << ": " << stored;
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape.txt"));
  EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape2.txt"));
  EXPECT_FALSE(fs::exists("/tmp/" + escape + "-abs.txt"));
  EXPECT_FALSE(fs::exists("/tmp/through.txt"));
  // A member name handed to a shell would run its touch command and leave this file in the working
  // directory or beside the archive.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_EQ(tmp.Left(), std::vector<std::string>{});
  // Empty and "." parts are dropped. Backslashes separate too: in the second name ".." first
  // cancels "a", the next one climbs above the start, and the result is the empty string.
  EXPECT_EQ(CArchiveReader::SafeRelativeName("./a//b/./c.txt"), "a/b/c.txt");
  EXPECT_EQ(CArchiveReader::SafeRelativeName("a\\..\\..\\x"), "");
}

TEST(Containers, BombsAndDeepNestingStop) {
  TempDir dir;
  // 101 MB of zeros in one member: over the member limit whatever the archive says.
  ASSERT_TRUE(doctest::MakeArchive(dir / "bomb.zip", "zip", {{"zeros.txt", std::string(101000000, '\0')}}));
  // Guards the test itself: the archive is small on disk, so only counting the unpacked bytes can
  // catch it.
  ASSERT_LT(fs::file_size(dir / "bomb.zip"), 1000000u);
  CFileParser parser(true, 9216);
  _tFileInfo bomb;
  // The refused member is the only one, so nothing was read and the whole archive fails.
  EXPECT_EQ(ParseQuietly(parser, dir / "bomb.zip", bomb), -2);
  EXPECT_NE(GetLastErrorMessage().find("unpacks to more than 100000000 bytes"), std::string::npos)
      << GetLastErrorMessage();
  // The refused member is still listed, with its reason.
  ASSERT_EQ(bomb.vecChild.size(), 1u);
  EXPECT_EQ(bomb.vecChild[0].name, "zeros");
  EXPECT_EQ(bomb.vecChild[0].text, "");
  EXPECT_NE(bomb.vecChild[0].not_read.find("unpacks to more than 100000000 bytes"), std::string::npos);

  // Small limits: too many members, too many bytes in total.
  CFileParser::Limits small;
  small.nMaxMembers = 3;
  small.nMaxTotalSize = 1000;
  // The same parser takes many.tar and then big.tar. The three members read from the first do not
  // count against the second, so the budget starts afresh with each parse.
  parser.SetLimits(small);
  ASSERT_TRUE(doctest::MakeArchive(dir / "many.tar", "tar", {{"1.txt", "a"}, {"2.txt", "b"}, {"3.txt", "c"}, {"4.txt", "d"}}));
  _tFileInfo many;
  // The members within the budget are read; one record says the rest was not.
  EXPECT_EQ(ParseQuietly(parser, dir / "many.tar", many), 1);
  EXPECT_NE(GetLastErrorMessage().find("more than 3 members"), std::string::npos) << GetLastErrorMessage();
  ASSERT_EQ(many.vecChild.size(), 4u);
  // The bare ":" is the record for the rest, with neither name nor text. It sorts last because a
  // colon comes after the digits.
  EXPECT_EQ(ChildTexts(many), (std::vector<std::string>{"1:a", "2:b", "3:c", ":"}));
  EXPECT_NE(many.vecChild[3].not_read.find("over the budget of 3 members"), std::string::npos);
  // 600 bytes fit into the total of 1000, but 600 + 600 = 1200 do not, so the first member is read
  // and the second refused.
  ASSERT_TRUE(doctest::MakeArchive(dir / "big.tar", "tar", {{"1.txt", std::string(600, 'a')}, {"2.txt", std::string(600, 'b')}}));
  _tFileInfo big;
  EXPECT_EQ(ParseQuietly(parser, dir / "big.tar", big), 1);
  EXPECT_NE(GetLastErrorMessage().find("more than 1000 bytes"), std::string::npos) << GetLastErrorMessage();
  ASSERT_EQ(big.vecChild.size(), 2u);
  EXPECT_EQ(big.vecChild[0].text, std::string(600, 'a'));
  EXPECT_EQ(big.vecChild[0].not_read, "");
  EXPECT_NE(big.vecChild[1].not_read.find("more than 1000 bytes"), std::string::npos);

  // 100 archives inside each other: followed to the depth limit, then a clear error.
  std::string inner = "bottom";
  std::string innerName = "level100.txt";
  // Builds from the inside out: each pass packs the previous bytes as the only member of a new
  // zip, and the outermost one is then written as nest.zip.
  for (int level = 99; level >= 1; --level) {
    const std::string name = dir / ("level" + std::to_string(level) + ".zip");
    ASSERT_TRUE(doctest::MakeZip(name, {{innerName, inner}}));
    inner = testutil::Slurp(name);
    innerName = "level" + std::to_string(level) + ".zip";
    fs::remove(name);
  }
  ASSERT_TRUE(testutil::WriteFile(dir / "nest.zip", inner));
  // A new parser, because the old one still has the small limits and would stop for those instead
  // of the depth.
  CFileParser deep(true, 9216);
  _tFileInfo nest;
  EXPECT_EQ(ParseQuietly(deep, dir / "nest.zip", nest), 1);
  int depth = 0;
  const _tFileInfo* deepest = &nest;
  // Follows the first child down to the record without children. The first step reaches
  // level2.zip, so depth 16 is level17.zip, which is listed with its reason but not opened.
  for (; !deepest->vecChild.empty(); deepest = &deepest->vecChild[0]) ++depth;
  EXPECT_EQ(depth, 16);
  EXPECT_NE(deepest->not_read.find("nesting deeper than 16"), std::string::npos) << deepest->not_read;
  EXPECT_NE(GetLastErrorMessage().find("nesting deeper than 16"), std::string::npos) << GetLastErrorMessage();
}

// With false as the first argument the unpacked members stay on disk, and filename still names an
// existing file after the parse. The other tests pass true.
TEST(Containers, KeptWorkFolders) {
  TempDir dir;
  ASSERT_TRUE(doctest::MakeZip(dir / "k.zip", {{"a.txt", "kept"}}));
  CFileParser parser(false, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "k.zip", info), 1);
  ASSERT_EQ(info.vecChild.size(), 1u);
  const std::string member = info.vecChild[0].filename;
  EXPECT_TRUE(fs::exists(member));
  // The parser won't remove a kept folder, so the test has to.
  fs::remove_all(fs::path(member).parent_path());
}

// The text is the subject and each element of the "text" array, each followed by CRLF. A missing
// or non-string value becomes an empty line, so ["a",7,null] without a subject gives an empty
// line, "a" and two more empty lines. A "text" that is no array adds nothing. Anything but a JSON
// object gives -3.
TEST(Containers, MailRecords) {
  TempDir dir;
  CFileParser parser(true, 9216);
  struct Case {
    std::string json;
    int result;
    std::string text;
  } cases[] = {
      {"{\"subject\":\"Hello\",\"text\":[\"a\",\"b\"]}", 1, "Hello\r\na\r\nb\r\n"},
      {"{\"text\":[\"a\",7,null]}", 1, "\r\na\r\n\r\n\r\n"},
      {"{\"subject\":3,\"text\":\"x\"}", 1, "\r\n"},
      {"[\"not\",\"an object\"]", -3, "[\"not\",\"an object\"]"},
      {"{broken", -3, "{broken"},
  };
  for (const Case& c : cases) {
    _tFileInfo info;
    info.name = "m";
    // Set beforehand so that the -3 cases can show that the text is left as it was.
    info.text = c.json;
    std::string json = c.json;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parser.ParseEml(json, info, dir.path().c_str()), c.result) << c.json;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.text, c.text) << c.json;
    EXPECT_TRUE(info.vecChild.empty());
  }
  // The message comes from the last failing case, so "{broken" has to stay behind the other
  // failing one.
  EXPECT_EQ(GetLastErrorMessage(), "Read Record Infor Error! {broken");
}

// One mail with a quoted-printable GBK body, a base64 attachment whose name climbs out, a picture,
// and a whole message that has an attachment of its own.
TEST(Containers, MailFiles) {
  TempDir dir;
  const std::string gbkSubject = testutil::G("\xE4\xBD\xA0\xE5\xA5\xBD");  // 你好 in GBK
  const std::string inner =
      "From: b@example.com\r\nSubject: =?UTF-8?B?5YaF6YOo?=\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"in\"\r\n\r\n"
      "--in\r\nContent-Type: text/plain; charset=utf-8\r\n\r\ninner body\r\n"
      "--in\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"deep.txt\"\r\n\r\ndeep text\r\n"
      "--in--\r\n";
  // The subject mixes two encoded words in different charsets. The blank between such words is
  // dropped in decoding; the one expected in the result comes from the "_" in the second word.
  const std::string mail =
      "From: a@example.com\r\nTo: c@example.com\r\nSubject: =?GBK?B?xOO6ww==?= =?UTF-8?Q?_=E4=B8=96=E7=95=8C?=\r\n"
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=GBK\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "line one =C4=E3=BA=C3\r\nline two\r\n"
      "--b1\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"../../notes.txt\"\r\n\r\n" "YXR0YWNoZWQgdGV4dA==\r\n"
      "--b1\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"pic.png\"\r\n\r\nPNG\r\n"
      "--b1\r\nContent-Type: message/rfc822\r\n\r\n" + inner +
      "--b1--\r\n";
  // Ties the helper's conversion to the bytes written by hand as =C4=E3=BA=C3 in the body above.
  ASSERT_EQ(gbkSubject, "\xC4\xE3\xBA\xC3");
  ASSERT_TRUE(testutil::WriteFile(dir / "letter.eml", mail));
  PrivateTmp tmp;
  CFileParser parser(true, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "letter.eml", info), 1);
  EXPECT_EQ(info.format, 100);
  EXPECT_EQ(info.text, "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xB8\x96\xE7\x95\x8C\r\nline one \xE4\xBD\xA0\xE5\xA5\xBD\r\nline two\r\n");
  // The picture gives no record. The enclosed message is named after its decoded subject, and its
  // text starts with that subject as the outer one's does.
  EXPECT_EQ(ChildTexts(info), (std::vector<std::string>{"notes:attached text", "\xE5\x86\x85\xE9\x83\xA8:\xE5\x86\x85\xE9\x83\xA8\r\ninner body\r\n"}));
  for (const auto& child : info.vecChild) {
    EXPECT_EQ(child.org_file, dir / "letter.eml");
    if (child.format == 100) {
      EXPECT_EQ(ChildTexts(child), std::vector<std::string>{"deep:deep text"});
    }
  }
  // Neither beside the mail nor one folder up may the attachment named ../../notes.txt have been
  // written.
  EXPECT_FALSE(fs::exists(dir / "notes.txt"));
  EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "notes.txt"));
  EXPECT_EQ(tmp.Left(), std::vector<std::string>{});
  // A name with nothing usable in it is replaced by one made from the number passed; a Windows
  // path is cut to its last part.
  EXPECT_EQ(CMailReader::SafeAttachmentName("..", 3), "attachment3");
  EXPECT_EQ(CMailReader::SafeAttachmentName("C:\\x\\y.doc", 1), "y.doc");
}

// Chinese archives name their members in GBK (ZIP without the UTF-8 flag) or UTF-8: both are kept,
// and the records carry the names in UTF-8.
TEST(Containers, MemberNamesInGbkAndUtf8) {
  TempDir dir;
  const std::string report = "\xE6\x8A\xA5\xE5\x91\x8A";  // 报告
  ASSERT_TRUE(doctest::MakeZip(dir / "gbk.zip", {{testutil::G(report) + ".txt", "gbk name"}}));
  ASSERT_TRUE(doctest::MakeZip(dir / "utf8.zip", {{report + ".txt", "utf8 name"}}, true));
  ASSERT_TRUE(doctest::MakeArchive(dir / "utf8.tar", "tar", {{report + ".txt", "utf8 name"}}));
  for (const char* name : {"gbk.zip", "utf8.zip", "utf8.tar"}) {
    CFileParser parser(true, 9216);
    _tFileInfo info;
    EXPECT_EQ(ParseQuietly(parser, dir / name, info), 1) << name;
    ASSERT_EQ(info.vecChild.size(), 1u) << name << ": " << GetLastErrorMessage();
    // The three archives must give the same name, so the GBK bytes have been converted and not
    // just passed on.
    EXPECT_EQ(info.vecChild[0].name, report) << name;
  }
}

// One member that cannot be read hides nothing else: damaged, encrypted without the password, or
// over a limit, it is listed with its reason and the members after it are read.
TEST(Containers, BadMemberHidesNothingElse) {
  TempDir dir;
  // Letters that do not compress, so that the first member's data fills the archive's first 20 KB.
  std::string first(20000, 'x');
  unsigned seed = 7;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same letters on
  // every run.
  for (char& c : first) c = static_cast<char>('a' + (seed = seed * 1103515245u + 12345u) % 26);
  ASSERT_TRUE(doctest::MakeArchive(dir / "two.zip", "zip", {{"bad.txt", first}, {"good.txt", "good text"}}));
  std::string bytes = testutil::Slurp(dir / "two.zip");
  // Makes sure the bytes changed below lie well inside the first member's data, not in good.txt.
  ASSERT_GT(bytes.size(), 12000u);
  // XOR with a nonzero value changes each of the 40 bytes but not the length, so the second member
  // stays where the archive says it is.
  for (size_t i = 5000; i < 5040; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  ASSERT_TRUE(testutil::WriteFile(dir / "damaged.zip", bytes));
  PrivateTmp tmp;
  CFileParser parser(true, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "damaged.zip", info), 1) << GetLastErrorMessage();
  ASSERT_EQ(info.vecChild.size(), 2u);
  EXPECT_EQ(info.vecChild[0].name, "bad");
  EXPECT_EQ(info.vecChild[0].text, "");
  EXPECT_NE(info.vecChild[0].not_read, "");
  EXPECT_EQ(info.vecChild[0].display_name, dir / "damaged.zip!/bad.txt");
  EXPECT_EQ(info.vecChild[1].text, "good text");
  EXPECT_EQ(info.vecChild[1].not_read, "");
  EXPECT_EQ(tmp.Left(), std::vector<std::string>{});
}

// Without a password the only member is refused and the parse gives -2; with the configured list
// the same file is read.
TEST(Containers, EncryptedArchivesWithThePasswordSetting) {
  TempDir dir;
  ASSERT_TRUE(doctest::MakeArchive(dir / "locked.zip", "zip", {{"secret.txt", "hidden words"}}, "571"));
  CFileParser locked(true, 9216);
  _tFileInfo without;
  EXPECT_EQ(ParseQuietly(locked, dir / "locked.zip", without), -2);
  ASSERT_EQ(without.vecChild.size(), 1u);
  EXPECT_NE(without.vecChild[0].not_read, "");

  // From the converter folder's configuration, tried in order.
  TempDir scrivel;
  ASSERT_TRUE(testutil::WriteFile(scrivel / "Scrivel-Configure.json", "{\"ArchivePasswords\":[\"000\",\"571\"]}"));
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(scrivel.path() + "/");
  parser.ReadConfig();
  // The order of the file is kept. The first entry is wrong on purpose, so the parse below
  // succeeds only if a failed password leads on to the next.
  EXPECT_EQ(parser.GetArchivePasswords(), (std::vector<std::string>{"000", "571"}));
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "locked.zip", info), 1) << GetLastErrorMessage();
  EXPECT_EQ(ChildTexts(info), std::vector<std::string>{"secret:hidden words"});
}

// Members are named after their container: the scan shows where a hit is, not a work path.
TEST(Containers, DisplayNamesFollowTheContainers) {
  TempDir dir;
  ASSERT_TRUE(doctest::MakeZip(dir / "evil.zip", {{"docs/report.txt", "report"}, {"../up.txt", "up"}}));
  const std::string zip = testutil::Slurp(dir / "evil.zip");
  std::string base64;
  {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes make 24 bits and so four letters of six bits. A short last group is padded: one
    // byte left over gives two letters and "==", two give three letters and "=".
    for (size_t i = 0; i < zip.size(); i += 3) {
      // The casts keep bytes above 0x7F from being sign-extended, which would set higher bits of n
      // and spoil the letters before.
      unsigned n = static_cast<unsigned char>(zip[i]) << 16;
      if (i + 1 < zip.size()) n |= static_cast<unsigned char>(zip[i + 1]) << 8;
      if (i + 2 < zip.size()) n |= static_cast<unsigned char>(zip[i + 2]);
      base64 += kAlphabet[(n >> 18) & 63];
      base64 += kAlphabet[(n >> 12) & 63];
      base64 += i + 1 < zip.size() ? kAlphabet[(n >> 6) & 63] : '=';
      base64 += i + 2 < zip.size() ? kAlphabet[n & 63] : '=';
    }
  }
  const std::string mail =
      "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
      "--b\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"evil.zip\"\r\n\r\n" + base64 + "\r\n--b--\r\n";
  ASSERT_TRUE(testutil::WriteFile(dir / "mail.eml", mail));
  CFileParser parser(true, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "mail.eml", info), 1);
  EXPECT_EQ(info.display_name, dir / "mail.eml");
  ASSERT_EQ(info.vecChild.size(), 1u);
  const _tFileInfo& archive = info.vecChild[0];
  EXPECT_EQ(archive.display_name, dir / "mail.eml!/evil.zip");
  ASSERT_EQ(archive.vecChild.size(), 2u);
  // Each container adds "!/" and the stored name of its member, so the path reads from the mail on
  // disk through the zip to the file.
  EXPECT_EQ(archive.vecChild[0].display_name, dir / "mail.eml!/evil.zip!/docs/report.txt");
  EXPECT_EQ(archive.vecChild[0].text, "report");
  EXPECT_EQ(archive.vecChild[1].display_name, dir / "mail.eml!/evil.zip!/../up.txt");
  EXPECT_EQ(archive.vecChild[1].text, "up");
  std::string json;
  info.WriteJson(json);
  // "/" binds tighter than "+", so the path is put together first and the JSON key is set before
  // it.
  EXPECT_NE(json.find("\"display_name\":\"" + dir / "mail.eml!/evil.zip!/docs/report.txt\""), std::string::npos);
}

// Four attachments against a limit of two: the parse still gives 1, and subject and body are
// complete.
TEST(Containers, MailOverTheAttachmentBudgetKeepsItsBody) {
  TempDir dir;
  std::string mail = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nthe body\r\n";
  for (int i = 1; i <= 4; ++i) {
    mail += "--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"" + std::to_string(i) +
            ".txt\"\r\n\r\npart " + std::to_string(i) + "\r\n";
  }
  mail += "--b--\r\n";
  ASSERT_TRUE(testutil::WriteFile(dir / "many.eml", mail));
  CFileParser parser(true, 9216);
  CFileParser::Limits small;
  small.nMaxMembers = 2;
  parser.SetLimits(small);
  _tFileInfo info;
  EXPECT_EQ(ParseQuietly(parser, dir / "many.eml", info), 1);
  EXPECT_EQ(info.text, "s\r\nthe body\r\n");
  // Two attachments that were read and one record for the rest; the third and fourth do not get
  // one each.
  ASSERT_EQ(info.vecChild.size(), 3u);
  EXPECT_EQ(info.vecChild[0].text, "part 1");
  EXPECT_EQ(info.vecChild[1].text, "part 2");
  EXPECT_NE(info.vecChild[2].not_read.find("more than 2 attachments"), std::string::npos) << info.vecChild[2].not_read;
}
