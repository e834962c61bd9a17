/*
 * Builds throwaway folders and small archives for tests and lists what a run left behind. The
 * archive makers write their entries in the order given and report one flag: the first failure
 * stops further writing, yet an opened handle is still closed. MakeDocx wraps a body through
 * DocumentXml and passes the parts to MakeZip. A TempDir has to outlive the use of the paths below
 * it, since its destructor removes the tree.
 */
#include "DocextractTestUtil.h"

#include <archive.h>
#include <archive_entry.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

namespace doctest {

TempDir::TempDir() {
  std::string tmpl = (fs::current_path() / "case-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so tmpl holds the real name only after the
  // call. If it fails, m_sPath stays empty and the destructor removes nothing.
  if (mkdtemp(tmpl.data()) != nullptr) m_sPath = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!m_sPath.empty()) fs::remove_all(m_sPath, ec);
}

bool MakeZip(const std::string& path, const std::vector<Entry>& entries, bool bUtf8Names) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (z == nullptr) return false;
  bool ok = true;
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    // Once ok is false, && skips the later minizip calls. Bit 11 of the flags marks the name as
    // UTF-8; the bytes of the name are the same either way.
    ok = ok && zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, bUtf8Names ? (1 << 11) : 0, 1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(z) == ZIP_OK;
  }
  // zipClose stands before && ok so that the handle is released after a failed entry too.
  return zipClose(z, nullptr) == ZIP_OK && ok;
}

bool MakeArchive(const std::string& path, const std::string& format, const std::vector<Entry>& entries,
                 const std::string& passphrase) {
  archive* a = archive_write_new();
  if (format == "zip") {
    archive_write_set_format_zip(a);
    if (!passphrase.empty() && (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
                                archive_write_set_passphrase(a, passphrase.c_str()) != ARCHIVE_OK)) {
      archive_write_free(a);
      return false;
    }
  } else if (format == "7z") {
    archive_write_set_format_7zip(a);
  } else if (format == "gz" || format == "bz2") {
    // The raw format has no headers and takes one entry only, so a second entry makes
    // archive_write_header fail and the result false.
    archive_write_set_format_raw(a);
    if (format == "gz") archive_write_add_filter_gzip(a); else archive_write_add_filter_bzip2(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    if (format == "tar.gz") archive_write_add_filter_gzip(a);
    if (format == "tar.bz2") archive_write_add_filter_bzip2(a);
  }
  // Names are written as the bytes given, whatever the locale.
  if (format.rfind("tar", 0) == 0) archive_write_set_format_option(a, "pax", "hdrcharset", "BINARY");
  bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const Entry& e : entries) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 1700000000, 0);
    if (e.kind == Entry::kSymlink) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.data.c_str());
    } else if (e.kind == Entry::kHardlink) {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_hardlink(entry, e.data.c_str());
    } else if (e.kind == Entry::kDir) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    }
    ok = archive_write_header(a, entry) == ARCHIVE_OK;
    // Links and folders carry no data block: for links, e.data was already used as the target. A
    // short write counts as a failure.
    if (ok && e.kind == Entry::kFile && !e.data.empty()) {
      ok = archive_write_data(a, e.data.data(), e.data.size()) == static_cast<la_ssize_t>(e.data.size());
    }
    archive_entry_free(entry);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

std::string DocumentXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

bool MakeDocx(const std::string& path, const std::string& body, const std::vector<Entry>& extra) {
  std::vector<Entry> entries = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"word/document.xml", DocumentXml(body)},
  };
  // An extra part with the name of one of the two above becomes a second entry and does not
  // replace it.
  entries.insert(entries.end(), extra.begin(), extra.end());
  return MakeZip(path, entries);
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing folder sets ec and yields an empty list. Folders are listed as well as files, and
  // links to folders are not entered.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    out.push_back(it->path().lexically_relative(folder).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace doctest
