// The text of an HTML page as a reader sees it, for both the file text extractor and the import.
#pragma once

#include <string>

namespace doctext {

// The page's bytes as UTF-8 text: the encoding found as for text files (byte-order mark, valid
// UTF-8, then a charset the page declares, then the detector, else GBK), parsed by libxml2's HTML
// parser (which forgives broken markup and decodes every character reference, decimal and
// hexadecimal, and the named ones). The contents of script, style and template elements are not
// text; block elements (paragraphs, headings, list items, rows, line breaks ...) end a line, table
// cells are separated by a tab, and blanks run together as a browser shows them. Inline markup
// adds nothing, so a word split by <b> or <span> stays one word.
std::string HtmlToText(const std::string& sBytes);

}  // namespace doctext
