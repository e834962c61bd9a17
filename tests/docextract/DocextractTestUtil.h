// Helpers of the document extraction tests: a private folder per test and small containers
// (ZIP through minizip, other archives through libarchive's writer) made at run time.
#pragma once

#include <string>
#include <vector>

namespace doctest {

// A fresh folder below the test process's folder, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return m_sPath; }
  std::string operator/(const std::string& name) const { return m_sPath + "/" + name; }

 private:
  std::string m_sPath;
};

struct Entry {
  std::string name;
  std::string data;
  enum Kind { kFile, kSymlink, kHardlink, kDir } kind = kFile;  // links: data is the target
};

// A ZIP file with the entries stored under their names exactly as given (minizip; no checks),
// flagged as UTF-8 names when asked.
bool MakeZip(const std::string& path, const std::vector<Entry>& entries, bool bUtf8Names = false);
// An archive through libarchive: format "zip", "7z", "tar", "tar.gz", "tar.bz2"; or a lone stream
// "gz" / "bz2" of the first entry's data.
// With a passphrase a "zip" is encrypted (traditional PKWARE encryption).
bool MakeArchive(const std::string& path, const std::string& format, const std::vector<Entry>& entries,
                 const std::string& passphrase = "");

// A minimal DOCX package whose word/document.xml has the given body; extra parts may be added.
std::string DocumentXml(const std::string& body);
bool MakeDocx(const std::string& path, const std::string& body, const std::vector<Entry>& extra = {});

// Files below a folder (relative paths, sorted), links included.
std::vector<std::string> ListTree(const std::string& folder);

}  // namespace doctest
