// The JSON writer of the results, byte for byte: layout, member order, escapes, raw GBK.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "analysis/JsonText.h"
#include "TestUtil.h"

namespace {

// Builds one object holding strings, an integer and an array, compares the writer's output with
// the exact expected text, then parses that output to show that the escaped and GBK strings
// survive the round trip.
TEST(JsonText, WritesTheStyledLayoutWithRawTextBytes) {
  Json::Value v;
  v["word"] = testutil::G("经济");
  v["utf8"] = "\xE7\xBB\x8F";
  v["esc"] = std::string("q\" b\\ \b\f\n\r\t \x01", 13);
  v["n"] = 2;
  v["list"].append(1.5);
  // Members are expected in name order, so "esc" leads although "word" was set first.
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

}  // namespace
