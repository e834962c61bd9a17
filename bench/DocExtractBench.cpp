// Text extraction speed of the DOCX reader and of the file text extractor on a ZIP of DOCX files,
// side by side with pandoc (docx -> plain) and with unzip + a plain XML text pass, in one run.
// Every benchmark counts the bytes of text the DOCX reader extracts from the same input, so the
// MB/s figures compare directly.
//
// The documents are made from the first 4000 lines of the 1998 corpus (SHARED_DATA_DIR, GBK with
// word/tag marks removed), one paragraph per line, with a small table after every 100 lines.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "docextract/BrowseDir.h"
#include "base/IconvConvert.h"
#include "docextract/DocxParser.h"
#include "docextract/FileParser.h"
#include "base/Globals.h"
#include "base/SystemRun.h"
#include "docextract/ZipPackage.h"

namespace {

// Built once by GetInputs and shared by all benchmarks; the files stay in dir until main clears it
// after the last run.
struct Inputs {
  std::string dir;
  std::string docx;     // one large document
  std::string zip;      // ten documents in one ZIP
  // The two text sizes are the numerators of every MB/s figure, whichever tool is being timed.
  size_t docxText = 0;  // bytes of text the reader extracts
  size_t zipText = 0;
};

// Writes the entries in the given order, each deflated at level 6 with ZIP64 fields switched on
// (the last argument). APPEND_STATUS_CREATE starts a new archive, so an earlier file at path is
// replaced.
bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (z == nullptr) return false;
  for (const auto& e : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(z, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
    zipWriteInFileInZip(z, e.second.data(), static_cast<unsigned>(e.second.size()));
    zipCloseFileInZip(z);
  }
  return zipClose(z, nullptr) == ZIP_OK;
}

// Enough for element text, where quotes may stand as they are. It works in a single pass over the
// input, so the ampersands it writes are not escaped again: "a<b" becomes "a&lt;b".
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Corpus lines without their "word/tag" marks, in UTF-8.
std::vector<std::string> CorpusLines(size_t n) {
  CZipPackage pack;
  std::string text;
  // Without the corpus the list is empty, and the documents built from it have no paragraphs.
  if (!pack.Open(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip") || !pack.ReadPart("199801.txt", text)) return {};
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The limit counts lines kept, not lines read: empty or unconvertible ones do not use it up. It
  // is tested before getline, so no further line is read once n is reached.
  for (std::string line; lines.size() < n && std::getline(in, line);) {
    const std::string plain = benchutil::CorpusPlainLine(line);
    std::string utf8;
    if (!plain.empty() && ConvertCodeSet(plain, "GB18030", "UTF-8", utf8)) lines.push_back(utf8);
  }
  return lines;
}

// The range is clipped to the lines there are; a from past the end gives a valid document with an
// empty body.
std::string Document(const std::vector<std::string>& lines, size_t from, size_t count) {
  std::string body;
  for (size_t i = from; i < from + count && i < lines.size(); ++i) {
    body += "<w:p><w:r><w:rPr><w:rFonts w:eastAsia=\"SimSun\"/><w:sz w:val=\"24\"/></w:rPr><w:t>" +
            Escape(lines[i]) + "</w:t></w:r></w:p>";
    if (i % 100 == 99) {
      body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
              "<w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\""
         "http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
         "<w:sectPr/></w:body></w:document>";
}

// Builds the smallest package: the content types, the root relationship that points to
// word/document.xml, and that part itself. The file stays at path, and its bytes are returned so
// that it can also become a member of another ZIP.
std::string DocxBytes(const std::string& path, const std::string& documentXml) {
  const std::string types =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  WriteZip(path, {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", documentXml}});
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first caller pays for building the files. Every benchmark therefore calls this before its
// timed loop.
const Inputs& GetInputs() {
  static Inputs inputs = [] {
    Inputs in;
    // mkdtemp replaces the X's in place, so the name must be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/docextract-bench-XXXXXX";
    in.dir = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    const std::vector<std::string> lines = CorpusLines(4000);
    in.docx = in.dir + "/large.docx";
    DocxBytes(in.docx, Document(lines, 0, lines.size()));
    std::vector<std::pair<std::string, std::string>> members;
    for (size_t k = 0; k < 10; ++k) {
      members.emplace_back("doc" + std::to_string(k) + ".docx",
                           DocxBytes(in.dir + "/m.docx", Document(lines, k * 400, 400)));
    }
    unlink((in.dir + "/m.docx").c_str());
    in.zip = in.dir + "/docs.zip";
    WriteZip(in.zip, members);
    // The sizes come from one untimed run of the readers that are measured later. For the ZIP it
    // is the sum of the texts of its direct children.
    CDocxParser parser;
    in.docxText = strlen(parser.GetDocxText(in.docx.c_str()));
    CFileParser files(true, 0);
    _tFileInfo info;
    files.Parse(in.zip.c_str(), info, nullptr);
    for (const auto& child : info.vecChild) in.zipText += child.text.size();
    return in;
  }();
  return inputs;
}

// Text outside tags, a line feed at each paragraph end: the plain pass of the peer.
size_t XmlTextPass(const std::string& xml) {
  std::string out;
  out.reserve(xml.size() / 2);
  // Entities are not decoded, so "&amp;" counts as five bytes. For example,
  // "<w:p><w:t>ab</w:t></w:p>" gives "ab" and a line feed, size 3.
  bool inTag = false;
  for (size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    if (c == '<') {
      inTag = true;
      if (xml.compare(i, 6, "</w:p>") == 0) out += '\n';
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      out += c;
    }
  }
  return out.size();
}

// A file that cannot be opened gives size 0 and an empty text.
size_t SlurpSize(const std::string& path, std::string* text = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  if (text != nullptr) *text = s;
  return s.size();
}

void BM_DocxReader(benchmark::State& state) {
  const Inputs& in = GetInputs();
  CDocxParser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.GetDocxText(in.docx.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.docxText));
}

void BM_DocxPandoc(benchmark::State& state) {
  const Inputs& in = GetInputs();
  const std::string out = in.dir + "/pandoc.txt";
  // Each pass starts a new process, so its start-up and the writing of the output file are part of
  // the time.
  for (auto _ : state) {
    if (system_run({"pandoc", in.docx, "-t", "plain", "--wrap=none", "-o", out}) != 0) state.SkipWithError("pandoc failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.docxText));
}

void BM_DocxUnzipXmlPass(benchmark::State& state) {
  const Inputs& in = GetInputs();
  const std::string out = in.dir + "/unz";
  for (auto _ : state) {
    // The -o option lets each pass overwrite the file of the one before; otherwise unzip would ask
    // about the existing file.
    if (system_run({"unzip", "-o", "-q", in.docx, "word/document.xml", "-d", out}) != 0) state.SkipWithError("unzip failed");
    std::string xml;
    SlurpSize(out + "/word/document.xml", &xml);
    benchmark::DoNotOptimize(XmlTextPass(xml));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.docxText));
}

void BM_ZipOfDocxExtractor(benchmark::State& state) {
  const Inputs& in = GetInputs();
  CFileParser parser(true, 0);
  for (auto _ : state) {
    // A fresh info for each pass keeps the children of earlier passes from piling up.
    _tFileInfo info;
    parser.Parse(in.zip.c_str(), info, nullptr);
    benchmark::DoNotOptimize(info.vecChild.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.zipText));
}

void BM_ZipOfDocxPandoc(benchmark::State& state) {
  const Inputs& in = GetInputs();
  const std::string out = in.dir + "/zp";
  for (auto _ : state) {
    system_run({"unzip", "-o", "-q", in.zip, "-d", out});
    // The count and the names must match the members that GetInputs puts into the ZIP, doc0.docx
    // to doc9.docx.
    for (int k = 0; k < 10; ++k) {
      const std::string doc = out + "/doc" + std::to_string(k) + ".docx";
      system_run({"pandoc", doc, "-t", "plain", "--wrap=none", "-o", doc + ".txt"});
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.zipText));
}

void BM_ZipOfDocxUnzipXmlPass(benchmark::State& state) {
  const Inputs& in = GetInputs();
  const std::string out = in.dir + "/zu";
  for (auto _ : state) {
    system_run({"unzip", "-o", "-q", in.zip, "-d", out});
    size_t total = 0;
    for (int k = 0; k < 10; ++k) {
      const std::string doc = out + "/doc" + std::to_string(k) + ".docx";
      // Every document holds the same member path, so each gets a folder of its own, such as
      // doc3.docx.d, to keep the extracted parts apart.
      const std::string dest = doc + ".d";
      system_run({"unzip", "-o", "-q", doc, "word/document.xml", "-d", dest});
      std::string xml;
      SlurpSize(dest + "/word/document.xml", &xml);
      total += XmlTextPass(xml);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.zipText));
}

}  // namespace

// Real time is used throughout because the peers work in child processes, whose CPU time does not
// show in this process's own.
BENCHMARK(BM_DocxReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocxPandoc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DocxUnzipXmlPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipOfDocxExtractor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipOfDocxPandoc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ZipOfDocxUnzipXmlPass)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  g_bLog = false;
  benchmark::Initialize(&argc, argv);
  // Progress lines and the spawn traces of the peers are not wanted in the report: the standard
  // streams go to /dev/null and the report to a copy of the original standard output.
  const int report = dup(1);
  // The buffer takes over the duplicated descriptor and closes it when destroyed. The duplicate
  // has to be made before freopen redirects standard output, or it would lead to /dev/null as
  // well.
  __gnu_cxx::stdio_filebuf<char> buf(report, std::ios::out);
  std::ostream out(&buf);
  if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) return 1;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  out.flush();
  // If a filter left no benchmark to run, this call is the one that builds the inputs.
  const Inputs& in = GetInputs();
  gfn_bCleanDirectory(in.dir.c_str(), "*.*");
  return 0;
}
