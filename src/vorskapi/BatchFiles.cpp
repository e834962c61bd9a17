/*
 * Reads batch logs and result texts back into records, derives file names and writes records as
 * table rows. ParseBatchLog recovers a batch's settings, its finished files and their result
 * texts; DescrambleResultText undoes the keyed XOR, and ParseResultText turns JSON lines into GBK
 * records that AppendResultRow can print. CResultCharset must run Probe before ComesBack is asked,
 * because Probe fills the tables of characters that survive writing and reading.
 */
#include "BatchFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "base/IconvConvert.h"
#include "docextract/FileInfo.h"
#include "ScanResult.h"

namespace {

// root must be an object, which ParseBatchLog checks first. A missing member reads as null and so,
// like one of another type, gives an empty string.
std::string StringMember(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isString() ? v.asString() : std::string();
}

int IntMember(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isInt() ? v.asInt() : 0;
}

// UTF-8 text in GBK; a text that is no UTF-8 (or holds what GBK cannot) is kept as it stands.
std::string ToGbk(const std::string& s) {
  // ASCII is the same in both (a NUL would end the text for the converter).
  if (std::all_of(s.begin(), s.end(), [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; })) return s;
  std::string gbk;
  return UTF8ToANSI(s.c_str(), gbk) == 1 ? gbk : s;
}

// The keys are read as string_view, so the converted texts go into a new list that replaces the
// old one.
void SideToGbk(_tScanResultBasic& side) {
  for (auto& c : side.vecClass) c.word = ToGbk(c.word);
  CTextList keys;
  for (std::string_view k : side.vecKey) keys.push_back(ToGbk(std::string(k)));
  side.vecKey = std::move(keys);
}

// Appends a text in double quotes, inner quotes doubled.
void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t at = 0;;) {
    const size_t quote = s.find('"', at);
    if (quote == std::string_view::npos) {
      out.append(s.data() + at, s.size() - at);
      break;
    }
    // The copy includes the quote found, and the next line adds its twin: a"b becomes "a""b".
    out.append(s.data() + at, quote + 1 - at);
    out += '"';
    at = quote + 1;
  }
  out += '"';
}

// Appends the items joined by "#" (an empty item adds no mark of its own) in double quotes.
template <class List>
void AppendQuotedJoined(std::string& out, const List& items) {
  std::string joined;
  for (const auto& item : items) {
    // The items "a", "" and "b" give a#b. Joining comes before quoting so that the whole list sits
    // in one pair of quotes.
    if (!joined.empty() && !item.empty()) joined += '#';
    joined.append(item.data(), item.size());
  }
  AppendQuoted(out, joined);
}

void AppendNumber(std::string& out, double value) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.2f", value);
  // snprintf returns the length it wanted, which for a huge value exceeds the buffer; the text is
  // then cut to 63 bytes.
  out.append(buf, n > 0 ? std::min(static_cast<size_t>(n), sizeof buf - 1) : 0);
}

}  // namespace

// The eleven columns must keep the order in which AppendResultRow writes them.
const char kResultTableHeader[] =
    "\nNo.\tScore\tFilename\tIllegal_Score\tIllegal_Class\tIllegal_Keys\tLegal_Score\tLegal_Class\tLegal_Keys\tDetail\t"
    "Org_File\r\n";

bool ParseBatchLog(const std::string& sText, BatchLog& batch) {
  bool bHeader = false;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    const std::string line = sText.substr(pos, end - pos);
    pos = end + 1;
    // The JSON follows the time "YYYY-mm-dd HH:MM:SS" and ": ".
    if (line.size() < 22 || line.compare(19, 2, ": ") != 0) continue;
    Json::Value root;
    if (!ParseJsonText(line.substr(21), root) || !root.isObject()) continue;
    if (root.isMember("batch")) {
      // A header without both folders is passed over.
      if (StringMember(root, "input").empty() || StringMember(root, "output").empty()) continue;
      // A later header replaces the settings of an earlier one, while finished files and results
      // keep adding up. The caller's batch is not cleared here.
      batch.sInput = StringMember(root, "input");
      batch.sOutput = StringMember(root, "output");
      batch.sFilter = StringMember(root, "filter");
      batch.bEncript = IntMember(root, "encript");
      batch.nScanMode = IntMember(root, "scan_mode");
      bHeader = true;
    } else {
      const std::string sFile = StringMember(root, "filename");
      if (sFile.empty()) continue;
      batch.setFinished.insert(sFile);
      const std::string sResult = StringMember(root, "result");
      if (!sResult.empty()) batch.vecResults.push_back(sResult);
    }
  }
  return bHeader;
}

// With root "/data/in", "/data/in/a/b%.txt" becomes "a%2Fb%25.txt". Escaping '%' keeps a file
// named "a%2Fb" apart from "b" in folder "a"; without bEscapePercent both get the same name. A
// file outside the root keeps its whole path, less the leading slashes.
std::string EscapedName(const std::string& sFile, const std::string& sRoot, bool bEscapePercent) {
  std::string sRel = sFile.compare(0, sRoot.size(), sRoot) == 0 ? sFile.substr(sRoot.size()) : sFile;
  while (!sRel.empty() && sRel[0] == '/') sRel.erase(0, 1);
  std::string out;
  for (char c : sRel) {
    if (c == '%' && bEscapePercent) {
      out += "%25";
    } else if (c == '/') {
      out += "%2F";
    } else {
      out += c;
    }
  }
  return out;
}

std::string FittedName(const std::string& sName, size_t nMax, size_t nPrefix) {
  if (sName.size() <= nMax) return sName;
  // FNV-1a, 64 bits.
  uint64_t h = 0xCBF29CE484222325ull;
  // The hash covers the whole name, so long names with the same beginning still get different
  // endings, barring a collision.
  for (unsigned char c : sName) h = (h ^ c) * 0x100000001B3ull;
  // The cut moves back to the start of a UTF-8 character. The ending adds 17 bytes, '~' and 16 hex
  // digits, so the result fits nMax only if nPrefix is at most nMax - 17.
  size_t n = std::min(nPrefix, sName.size());
  while (n > 0 && (static_cast<unsigned char>(sName[n]) & 0xC0) == 0x80) --n;
  char sHash[24];
  std::snprintf(sHash, sizeof sHash, "~%016llx", static_cast<unsigned long long>(h));
  return sName.substr(0, n) + sHash;
}

std::string DescrambleResultText(const std::string& sScrambled, const std::string& sKey) {
  std::string out;
  if (sKey.empty()) return sScrambled;
  out.reserve(sScrambled.size());
  size_t i = 0;
  // The byte order mark is not scrambled: it is copied as it stands and uses up no key bytes.
  if (sScrambled.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out.append(sScrambled, 0, 3);
    i = 3;
  }
  size_t k = 0;  // position in the key, within the current unit
  for (; i < sScrambled.size(); ++i) {
    const char c = static_cast<char>(sScrambled[i] ^ sKey[k % sKey.size()]);
    out.push_back(c);
    ++k;
    // An empty line ends a unit and the key starts again: after "ab\n\n" the next byte meets
    // sKey[0]. The test reads the decoded bytes, and k >= 2 demands that both line feeds belong to
    // the current unit.
    if (c == '\n' && k >= 2 && out[out.size() - 2] == '\n') k = 0;
  }
  return out;
}

bool ParseResultText(std::string sText, bool bUtf8, std::vector<_tScanResult>& records) {
  if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    sText.erase(0, 3);
    // The mark overrides the caller's bUtf8, so the fields below are converted to GBK.
    bUtf8 = true;
  }
  bool bClean = true;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    std::string line = sText.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    _tScanResult record;
    if (!record.ReadJson(line.c_str())) {
      // An unreadable line makes the answer false but does not stop the reading; the records
      // around it are still appended. A record without a file name is dropped without affecting
      // the answer.
      bClean = false;
      continue;
    }
    if (record.filename.empty()) continue;
    if (bUtf8) {
      record.filename = ToGbk(record.filename);
      record.org_file = ToGbk(record.org_file);
      SideToGbk(record.illegal);
      SideToGbk(record.legal);
      CTextList details;
      for (std::string_view d : record.vecDetail) details.push_back(ToGbk(std::string(d)));
      record.vecDetail = std::move(details);
    }
    records.push_back(std::move(record));
  }
  return bClean;
}

std::string ResultRow(size_t nRank, const _tScanResult& r) {
  std::string row;
  AppendResultRow(row, nRank, r);
  return row;
}

void AppendResultRow(std::string& out, size_t nRank, const _tScanResult& r) {
  std::string sClasses;
  // A side's columns: its value, classes and keys, each after a tab.
  const auto side = [&](const _tScanResultBasic& b) {
    out += '\t';
    AppendNumber(out, b.scan_val);
    out += '\t';
    b.GetClassStr(sClasses);
    AppendQuoted(out, sClasses);
    out += '\t';
    AppendQuotedJoined(out, b.vecKey);
  };
  out += std::to_string(nRank);
  out += '\t';
  AppendNumber(out, r.score);
  out += '\t';
  AppendQuoted(out, r.filename);
  side(r.illegal);
  side(r.legal);
  out += '\t';
  AppendQuotedJoined(out, r.vecDetail);
  out += '\t';
  // The last column falls back on the file name, so it is empty only when both names are.
  AppendQuoted(out, r.org_file.empty() ? r.filename : r.org_file);
  out += '\n';
}

void CResultCharset::Probe(const std::function<std::string(_tScanResult&)>& writeLine, bool bUtf8) {
  // The tables are cleared, not resized. They must already have their full size: 128 entries for
  // single bytes and 65536 for pairs, since TextComesBack may index up to 0xFFFF.
  std::fill(m_vecSingle.begin(), m_vecSingle.end(), false);
  std::fill(m_vecDouble.begin(), m_vecDouble.end(), false);
  // Lead 0: the single bytes 1-0x7F; then every lead byte 0x81-0xFE with every trail 0x40-0xFE.
  for (unsigned nLead = 0; nLead <= 0xFE; nLead = nLead == 0 ? 0x81 : nLead + 1) {
    _tScanResult probe;
    // ParseResultText drops records without a file name, so the probe needs one.
    probe.filename = "probe";
    probe.illegal.hit_count = 1;
    std::vector<unsigned> units;
    for (unsigned c = nLead == 0 ? 1 : 0x40; c <= (nLead == 0 ? 0x7Fu : 0xFEu); ++c) {
      if (nLead != 0 && c == 0x7F) continue;
      const char unit[2] = {static_cast<char>(nLead), static_cast<char>(c)};
      // Each character is an item of its own, so one that changes spoils only its own entry. A
      // lead byte has 190 trails, the single bytes make 127 items.
      probe.vecDetail.push_back(nLead == 0 ? std::string_view(unit + 1, 1) : std::string_view(unit, 2));
      // The number is also the table index: B0 A1 gives 176 * 256 + 161 = 45217.
      units.push_back(nLead * 256 + c);
    }
    std::vector<_tScanResult> back;
    if (!ParseResultText(writeLine(probe), bUtf8, back) || back.size() != 1 ||
        back[0].vecDetail.size() != probe.vecDetail.size()) {
      // If the line cannot be read or the item count differs, items can no longer be paired, and
      // all characters of this lead stay marked as lost.
      continue;
    }
    for (size_t i = 0; i < units.size(); ++i) {
      if (back[0].vecDetail[i] != probe.vecDetail[i]) continue;
      if (nLead == 0) {
        m_vecSingle[units[i]] = true;
      } else {
        m_vecDouble[units[i]] = true;
      }
    }
  }
}

bool CResultCharset::TextComesBack(std::string_view s) const {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!m_vecSingle[c]) return false;
    } else if (i + 1 >= s.size() || !m_vecDouble[c * 256u + static_cast<unsigned char>(s[++i])]) {
      return false;
    }
  }
  return true;
}

bool CResultCharset::ComesBack(const _tScanResult& r) const {
  // Infinities, NaN and values too small for a normal double count as not coming back; zero does.
  const auto exact = [](double d) { return std::isfinite(d) && (d == 0 || std::fabs(d) >= std::numeric_limits<double>::min()); };
  const auto side = [&](const _tScanResultBasic& b) {
    return exact(b.scan_val) &&
           std::all_of(b.vecClass.begin(), b.vecClass.end(), [&](const _stTermFreq& c) { return TextComesBack(c.word); }) &&
           std::all_of(b.vecKey.begin(), b.vecKey.end(), [&](std::string_view k) { return TextComesBack(k); });
  };
  // An empty file name fails because reading would drop the record, whereas an empty org_file
  // passes.
  return !r.filename.empty() && exact(r.score) && TextComesBack(r.filename) && TextComesBack(r.org_file) &&
         side(r.illegal) && side(r.legal) &&
         std::all_of(r.vecDetail.begin(), r.vecDetail.end(), [&](std::string_view d) { return TextComesBack(d); });
}
