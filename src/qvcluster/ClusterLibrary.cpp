// The clustering library's state and calls (ClusterLibrary.h).
#include "ClusterLibrary.h"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>

#include "ClusterResult.h"
#include "ParserCore.h"
#include "base/CallerEncoding.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/TableIO.h"
#include "edge/CallerCoding.h"

namespace qvcluster {
namespace {

constexpr size_t kMaxTextBytes = 10000;
constexpr int kDefaultBound = 2000;
// A phrase in more than this share of the documents parsed together says nothing of their topics
// (markers and bylines are also caught by where they stand, see CParserCore::IsBoilerplate); a
// phrase must be found in two documents at least.
constexpr double kMaxDocShare = 0.4;
constexpr int kMinClusterDocs = 2;

CParserCore theParserCore;
CParserCore theSecondParserCore;
std::string sOutputResult;
int nClusParameter = kDefaultBound;
int nDocParameter = kDefaultBound;
// The caller's encoding: a translator for encodings 1 to 5, which the engines also use.
edge::CallerCoding g_coding;

void SetError(const std::string& sText) { ReportError(sText); }

// The first bytes of a text, at most kMaxTextBytes, ending on a whole character of the caller's
// encoding (UTF-8, or a double-byte encoding whose lead bytes are 0x81 and above).
size_t CutLength(const char* sText, size_t nLen) {
  if (nLen <= kMaxTextBytes) return nLen;
  if (g_coding.Translator() != nullptr && IsUtf8Encoding(g_coding.Encoding())) {
    size_t cut = kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(sText[cut]) & 0xC0) == 0x80) --cut;
    return cut;
  }
  size_t i = 0;
  while (i < kMaxTextBytes) {
    const size_t step = static_cast<unsigned char>(sText[i]) >= 0x81 ? 2 : 1;
    if (i + step > kMaxTextBytes) break;
    i += step;
  }
  return i;
}

std::string Result() {
  theParserCore.fn_bDoParser();
  return BuildClusterResult(theParserCore, theSecondParserCore, nClusParameter, nDocParameter,
                            g_coding.Translator());
}

// The first bytes of a regular file (one more than a text may use, so that the cut sees a whole
// character); false when it cannot be opened or is not a regular file (a named pipe is refused
// without waiting for a writer, a directory has no text).
bool ReadHead(const std::string& sName, std::string& sContent) {
  FILE* fp = OpenCallerFile(sName.c_str(), std::numeric_limits<size_t>::max());
  if (fp == nullptr) return false;
  sContent.assign(kMaxTextBytes + 4, '\0');
  const size_t n = std::fread(&sContent[0], 1, sContent.size(), fp);
  const bool ok = std::ferror(fp) == 0;
  std::fclose(fp);
  sContent.resize(n);
  // The text ends at its first NUL, as a text handed to AGGL_AddContent does.
  sContent.resize(std::char_traits<char>::length(sContent.c_str()));
  return ok;
}

}  // namespace

bool Init(const char* sInitDirPath, int encode) {
  Exit();
  std::string dir;
  if (sInitDirPath != nullptr && sInitDirPath[0] != 0) {
    dir = sInitDirPath;
  } else {
    char cwd[4096];
    dir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  }
  dir = SharedDataDirOf(dir);  // the data directory the start folder names (base/DataDirs.h)
  for (CParserCore* core : {&theParserCore, &theSecondParserCore}) {
    if (!core->fn_bInit(dir.c_str(), nullptr)) {
      SetError("Cannot start from " + dir + ": " + core->GetErrorLog());
      Exit();
      return false;
    }
  }
  g_nEncodeType = 0;
  if (!g_coding.Open(dir, encode, edge::CallerCoding::Plan())) {
    Exit();
    return false;
  }
  if (g_coding.Translator() != nullptr) g_nEncodeType = encode;
  theParserCore.SetCodeTranslator(g_coding.Translator());
  theSecondParserCore.SetCodeTranslator(g_coding.Translator());
  theParserCore.SetStoreDocContent(true);
  theParserCore.SetDocShareBounds(kMaxDocShare, kMinClusterDocs);
  // A cluster's sub-phrases describe it when two of its documents hold them.
  theSecondParserCore.SetDocShareBounds(1, kMinClusterDocs);
  return true;
}

bool SetParameter(int nMaxClus, int nMaxDoc) {
  if (nMaxClus <= 0) {
    SetError("parameter nMaxClus is not big than zero!");
    return false;
  }
  if (nMaxDoc <= 0) {
    SetError("parameter nMaxDoc is not big than zero!");
    return false;
  }
  nClusParameter = nMaxClus;
  nDocParameter = nMaxDoc;
  if (nMaxClus > kDefaultBound) theParserCore.SetClusBound(nMaxClus);
  if (nMaxDoc > kDefaultBound) theParserCore.SetDocBound(nMaxDoc);
  return true;
}

bool AddContent(const char* sText, const char* sSignature) {
  if (sText == nullptr) {
    SetError("sText is null!");
    return false;
  }
  const std::string text(sText, CutLength(sText, std::char_traits<char>::length(sText)));
  if (!theParserCore.fn_bAddContent(text.c_str(), sSignature, false)) {
    WriteError(theParserCore.GetErrorLog());
    return false;
  }
  return true;
}

bool AddFile(const char* sFileName, const char* sSignature) {
  if (sFileName == nullptr) return false;
  std::string content;
  std::string name = sFileName;
  bool read = ReadHead(name, content);
  if (!read && g_coding.Translator() != nullptr) {
    name = g_coding.ToGbk(sFileName);
    read = ReadHead(name, content);
  }
  if (!read) {
    SetError("file " + std::string(sFileName) + " open failed!");
    return false;
  }
  return AddContent(content.c_str(), sSignature);
}

bool WriteResult(const char* sXmlFileName) {
  theParserCore.fn_bDoParser();
  if (sXmlFileName == nullptr || sXmlFileName[0] == 0) {
    SetError("result filename if empty!");
    return false;
  }
  sOutputResult = BuildClusterResult(theParserCore, theSecondParserCore, nClusParameter, nDocParameter,
                                     g_coding.Translator());
  CTableWriter writer;
  if (!writer.Open(sXmlFileName, false) || !writer.WriteBytes(sOutputResult.data(), sOutputResult.size()) ||
      !writer.Commit()) {
    SetError(std::string("result file ") + sXmlFileName + " open failed!");
    return false;
  }
  return true;
}

const char* LatestResult() {
  sOutputResult = Result();
  return sOutputResult.c_str();
}

void Exit() {
  theParserCore.fn_vExit();
  theSecondParserCore.fn_vExit();
  theParserCore.SetCodeTranslator(nullptr);
  theSecondParserCore.SetCodeTranslator(nullptr);
  theParserCore.SetStoreDocContent(false);
  g_coding.Close();
  g_nEncodeType = 0;
}

void CleanData() { theParserCore.fn_vResetResult(); }

}  // namespace qvcluster
