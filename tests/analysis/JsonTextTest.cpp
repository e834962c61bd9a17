// The JSON writer of the results, byte for byte: layout, member order, escapes, raw GBK.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "analysis/JsonText.h"
#include "encoding/UnicodeCoders.h"
#include "encoding/EncodingDetector.h"
#include "TestUtil.h"

namespace {

TEST(JsonText, WritesTheStyledLayoutWithRawTextBytes) {
  Json::Value v;
  v["word"] = testutil::G("经济");
  v["utf8"] = "\xE7\xBB\x8F";
  v["esc"] = std::string("q\" b\\ \b\f\n\r\t \x01", 13);
  v["n"] = 2;
  v["list"].append(1.5);
  const std::string expected = std::string("{\n") +
                               "\t\"esc\" : \"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\",\n"
                               "\t\"list\" : \n\t[\n\t\t1.5\n\t],\n"
                               "\t\"n\" : 2,\n"
                               "\t\"utf8\" : \"\xE7\xBB\x8F\",\n"
                               "\t\"word\" : \"" + testutil::G("经济") + "\"\n}";
  const std::string json = WriteJson2Str(v);
  EXPECT_EQ(json, expected);

  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value back;
  std::string errors;
  ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &back, &errors)) << errors;
  EXPECT_EQ(back["esc"].asString(), v["esc"].asString());
  EXPECT_EQ(back["word"].asString(), v["word"].asString());
}

// GBK answers are converted to the caller's encoding after writing: a pair with a trail 0x5C must
// read as JSON both in GBK and once converted to UTF-8, whether or not it is a GBK character.
TEST(JsonText, GbkAnswerStaysJsonOnceConvertedToUtf8) {
  struct Case {
    std::string word;     // GBK bytes
    std::string utf8;     // what the word reads as after the answer is converted
  };
  const Case cases[] = {
      {"\x95\x5C", "\xE6\x98\x9E"},           // a GBK character with a trail 0x5C
      {"\xA1\x5C", "?\\"},                  // a pair that is no character: the lead byte goes
      {"a\xA1\x5C\xA1\x5C", "a?\\?\\"},
  };
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (const Case& c : cases) {
    Json::Value v;
    v["word"] = c.word;
    const std::string gbk = WriteJsonGbk(v);
    std::string utf8;
    CodeToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), utf8);
    Json::Value back;
    std::string errors;
    ASSERT_TRUE(reader->parse(utf8.data(), utf8.data() + utf8.size(), &back, &errors)) << errors << utf8;
    EXPECT_EQ(back["word"].asString(), c.utf8);
  }
}

}  // namespace
