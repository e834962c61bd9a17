/*
 * Turns the bytes of an HTML page into readable plain text. HtmlToText first settles the encoding
 * and converts to UTF-8, then has libxml2 build a tree, which Walk visits in document order. Walk
 * decides which elements count as text and where lines and cells break, and passes the text to a
 * TextWriter, which merges blanks across element borders. Named references still spelled out in a
 * text node are looked up in a table on the way.
 */
#include "HtmlText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cstring>
#include <mutex>

#include "DocText.h"
#include "base/IconvConvert.h"

namespace doctext {

namespace {

#include "Html5Entities.inc"

// The text of a named reference ("" when HTML5 defines none).
const char* NamedReference(const std::string& sName) {
  // Binary search over the half-open range from nLow to nHigh. The table must be sorted in strcmp
  // order, and names are case-sensitive.
  size_t nLow = 0, nHigh = sizeof(kHtml5Entities) / sizeof(kHtml5Entities[0]);
  while (nLow < nHigh) {
    const size_t nMid = (nLow + nHigh) / 2;
    const int nCmp = strcmp(kHtml5Entities[nMid].name, sName.c_str());
    if (nCmp == 0) return kHtml5Entities[nMid].text;
    if (nCmp < 0) {
      nLow = nMid + 1;
    } else {
      nHigh = nMid;
    }
  }
  return "";
}

// The parser decodes the references HTML4 names; those only HTML5 names stay as "&name;" in the
// text and are decoded here.
std::string DecodeNamed(const char* s) {
  std::string sOut;
  while (*s != '\0') {
    const char* pAmp = strchr(s, '&');
    if (pAmp == nullptr) break;
    sOut.append(s, pAmp);
    const char* p = pAmp + 1;
    while (isalnum(static_cast<unsigned char>(*p)) && p - pAmp < 40) ++p;
    // A name needs at least one character and a closing ";", and the scan above stops after 39
    // characters. Otherwise the "&" is copied and the search resumes right behind it, so "a &foo;
    // b" with an unknown name comes out unchanged.
    const char* sText = *p == ';' && p > pAmp + 1 ? NamedReference(std::string(pAmp + 1, p)) : "";
    if (*sText != '\0') {
      sOut += sText;
      s = p + 1;
    } else {
      sOut += '&';
      s = pAmp + 1;
    }
  }
  sOut += s;
  return sOut;
}

bool IsOneOf(const char* sName, std::initializer_list<const char*> names) {
  for (const char* s : names) {
    if (strcasecmp(sName, s) == 0) return true;
  }
  return false;
}

// Collects text with blanks held back: a blank is noted in m_bBlank and written when the next
// visible character arrives. So "a <b> b</b>" gives "a b", although the two blanks lie in
// different nodes, and blanks at the start or end of a line vanish.
class TextWriter {
 public:
  void Text(const char* s) {
    for (; *s != '\0'; ++s) {
      const char c = *s;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        m_bBlank = true;
        continue;
      }
      if (m_bBlank && !AtLineStart()) m_sText += ' ';
      m_bBlank = false;
      m_sText += c;
    }
  }
  void EndLine() {
    m_bBlank = false;
    // Adds nothing at the start of the text or after a line break, so nested blocks that close
    // together, as in "<div><p>a</p></div>", end one line and leave no empty ones.
    if (!m_sText.empty() && m_sText.back() != '\n') m_sText += '\n';
  }
  void Cell() {
    m_bBlank = false;
    // The tab goes before a cell, unless the line has just begun or a tab was just written: cells
    // a, empty and c give a, one tab, c.
    if (!AtLineStart()) m_sText += '\t';
  }
  std::string Take() {
    EndLine();
    return std::move(m_sText);
  }

 private:
  bool AtLineStart() const { return m_sText.empty() || m_sText.back() == '\n' || m_sText.back() == '\t'; }
  std::string m_sText;
  bool m_bBlank = false;
};

// Siblings are handled by the loop and children by recursion, so the call depth follows the
// nesting of the tree and not the length of the page. Elements that are neither block nor cell add
// nothing of their own.
void Walk(xmlNode* node, TextWriter& out, int nDepth) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content != nullptr) {
        const char* sText = reinterpret_cast<const char*>(node->content);
        // The temporary string from DecodeNamed lives until the end of this full statement, so its
        // pointer is valid while Text copies from it.
        out.Text(strchr(sText, '&') != nullptr ? DecodeNamed(sText).c_str() : sText);
      }
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    const char* sName = reinterpret_cast<const char*>(node->name);
    if (IsOneOf(sName, {"script", "style", "template", "noembed", "noframes"})) continue;
    if (strcasecmp(sName, "head") == 0) {
      // Of the head only the title is shown.
      for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && strcasecmp(reinterpret_cast<const char*>(child->name), "title") == 0) {
          Walk(child->children, out, nDepth + 1);
          out.EndLine();
        }
      }
      continue;
    }
    const bool bBlock = IsOneOf(sName, {"p", "div", "br", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "table",
                                        "ul", "ol", "dl", "dt", "dd", "pre", "blockquote", "section", "article",
                                        "header", "footer", "nav", "aside", "hr", "title", "address", "figure",
                                        "figcaption", "form", "fieldset", "legend", "caption", "main", "option"});
    const bool bCell = IsOneOf(sName, {"td", "th"});
    // Ending the line before the block as well as after it keeps loose text apart:
    // "a<div>b</div>c" gives three lines.
    if (bBlock) out.EndLine();
    if (bCell) out.Cell();
    // The tree's depth is bounded by the parser (256 levels without HTML_PARSE_HUGE).
    if (nDepth < 1024) Walk(node->children, out, nDepth + 1);
    if (bBlock) out.EndLine();
  }
}

// The charset a page declares in a meta element (HTML5 or HTML4 form), lower-cased; "" when none.
std::string DeclaredCharset(const std::string& sBytes) {
  const size_t nLimit = sBytes.size() < 4096 ? sBytes.size() : 4096;
  std::string sHead = sBytes.substr(0, nLimit);
  for (char& c : sHead) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Finds both <meta charset="GBK"> and content="text/html; charset=gbk", each giving "gbk". The
  // skip of 8 below is the length of "charset=".
  const size_t nPos = sHead.find("charset=");
  if (nPos == std::string::npos) return "";
  size_t i = nPos + 8;
  while (i < sHead.size() && (sHead[i] == '"' || sHead[i] == '\'' || sHead[i] == ' ')) ++i;
  std::string sName;
  while (i < sHead.size() && (isalnum(static_cast<unsigned char>(sHead[i])) || sHead[i] == '-' || sHead[i] == '_')) {
    sName += sHead[i++];
  }
  return sName;
}

}  // namespace

std::string HtmlToText(const std::string& sBytes) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  std::string sUtf8;
  const std::string sCharset = DeclaredCharset(sBytes);
  // The declaration is consulted when the bytes are not valid UTF-8, so a page that says gb2312
  // but is stored as UTF-8 is not converted a second time.
  if (!IsValidUtf8(sBytes) && (sCharset.rfind("gb", 0) == 0 || sCharset == "cp936")) {
    // GB2312, GBK and GB18030 pages: GBK is the superset the converters know.
    ANSIToUTF8(sBytes.c_str(), sUtf8);
  } else {
    sUtf8 = ToUtf8(sBytes);
  }
  if (sUtf8.empty()) return "";
  // The text is UTF-8 by now, so HTML_PARSE_IGNORE_ENC keeps a charset named in the page from
  // making libxml2 decode it again. HTML_PARSE_NONET keeps the parser off the network.
  htmlDocPtr doc = htmlReadMemory(sUtf8.data(), static_cast<int>(sUtf8.size()), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                      HTML_PARSE_IGNORE_ENC);
  if (doc == nullptr) return "";
  TextWriter out;
  // A document without a root element passes null, which Walk takes as nothing to do. The tree
  // must stay allocated until Walk has copied its text.
  Walk(xmlDocGetRootElement(doc), out, 0);
  xmlFreeDoc(doc);
  std::string sText = out.Take();
  if (sText == "\n") sText.clear();
  return sText;
}

}  // namespace doctext
