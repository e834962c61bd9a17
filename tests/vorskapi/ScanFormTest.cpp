// The scan form of a GBK text: blank space dropped but between ASCII letters or digits (one blank
// kept), full-width ASCII made ASCII, letters lower-cased; each byte of the form names the byte of
// the text it came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VorskText.h"

namespace {

TEST(ScanForm, TextsAndTheirUnits) {
  struct Case {
    const char* sText;  // GBK bytes
    const char* sForm;
    std::vector<int> vecUnit;
  } cases[] = {
      {"\xD6\xD0\xB9\xFA", "\xD6\xD0\xB9\xFA", {0, 0, 2, 2}},                      // 中国
      {"\xD6\xD0 \xB9\xFA", "\xD6\xD0\xB9\xFA", {0, 0, 3, 3}},                     // 中 国
      {"\xD6\xD0\xA1\xA1\xB9\xFA", "\xD6\xD0\xB9\xFA", {0, 0, 4, 4}},              // ideographic space
      {"\xD6\xD0\xA3\xC1\xB9\xFA", "\xD6\xD0" "a\xB9\xFA", {0, 0, 2, 4, 4}},       // 中Ａ国
      {"red  car", "red car", {0, 1, 2, 3, 5, 6, 7}},
      {"AB\xD6\xD0", "ab\xD6\xD0", {0, 1, 2, 2}},
      {"\xA3\xC1\xA1\xA1\xA3\xE2", "a b", {0, 2, 4}},                               // Ａ　ｂ
      {"\xD6\xD0\x81", "\xD6\xD0\x81", {0, 0, 2}},                                 // a lone last high byte
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sText);
    std::string sForm;
    std::vector<int> vecUnit;
    ScanStandard(c.sText, sForm, vecUnit);
    EXPECT_EQ(sForm, c.sForm);
    EXPECT_EQ(vecUnit, c.vecUnit);
  }
}

}  // namespace
