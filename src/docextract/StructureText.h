// Text of the structure documents' XML elements. Paragraph texts are the raw XML text of a DOCX
// (character references kept), so they are written with "<" and ">" as "&lt;" and "&gt;" and an
// "&" escaped only where it does not already begin a reference; that keeps DOCX texts as they are
// and makes texts of other imports (a raw "AT&T") well-formed too. The reader takes texts back as
// they stand. Names, paths and ids are plain values, written with XmlEscape (base/XmlEscape.h):
// every "&", "<" and ">" is escaped, and decoded when read back. Control characters XML cannot
// hold (all below 0x20 but tab, LF, CR) are written as blanks in both.
#pragma once

#include <string>

#include "base/XmlEscape.h"

std::string XmlText(const std::string& sText);
std::string XmlValueBack(const std::string& sValue);
