/*
 * Checks how file records are turned into one-line JSON and read back. Writing a record and
 * parsing the result has to give the same values, while input that does not fit leaves a record as
 * it was. The tests on ordering and reset fix the comparison and the empty state that callers can
 * count on.
 */
#include "docextract/FileInfo.h"

#include <gtest/gtest.h>

#include <json/value.h>

TEST(FileInfo, TopLevelRecordJsonLine) {
  _tFileInfo info;
  info.filename = "/data/in/a.txt";
  info.org_file = info.filename;
  info.name = "a";
  info.format = 0;
  info.size = 12;
  info.timestamp = 1700000000;
  // Quote, backslash, tab and a control byte need escaping in JSON, while the Chinese bytes are
  // passed through as they are.
  info.text = "\xE4\xB8\xAD\xE6\x96\x87 \"q\" \\ \t\x01";
  std::string json;
  EXPECT_STREQ(info.WriteJson(json),
               "{\"author\":\"\",\"child_count\":0,\"children\":null,\"display_name\":\"/data/in/a.txt\","
               "\"filename\":\"/data/in/a.txt\",\"format\":0,"
               "\"name\":\"a\",\"org_file\":\"/data/in/a.txt\",\"size\":12,\"text\":\"\xE4\xB8\xAD\xE6\x96\x87 "
               "\\\"q\\\" \\\\ \\t\\u0001\",\"timestamp\":1700000000}\n");
  Json::Value parsed;
  ASSERT_TRUE(ParseJsonText(json, parsed));
  EXPECT_EQ(parsed["text"].asString(), info.text);
}

// The count decides, not the vector: one child with child_count 0 is written as null. The second
// WriteJson replaces the string instead of appending to it.
TEST(FileInfo, ChildrenAreWrittenOnlyWithAChildCount) {
  _tFileInfo info;
  _tFileInfo child;
  child.name = "m";
  info.vecChild.push_back(child);
  std::string json;
  info.WriteJson(json);
  EXPECT_NE(json.find("\"children\":null"), std::string::npos);
  info.child_count = 1;
  info.WriteJson(json);
  Json::Value parsed;
  ASSERT_TRUE(ParseJsonText(json, parsed));
  ASSERT_TRUE(parsed["children"].isArray());
  EXPECT_EQ(parsed["children"][0]["name"].asString(), "m");
  EXPECT_TRUE(parsed["children"][0]["children"].isNull());
}

TEST(FileInfo, BasicRecordRoundTripAndHostileInput) {
  // The largest 64-bit size and a negative time would show a loss of range or sign.
  _tFileBasicInfo info("/x/y.doc", -5, 18446744073709551615ull);
  std::string json;
  EXPECT_STREQ(info.WriteJson(json), "{\"filename\":\"/x/y.doc\",\"size\":18446744073709551615,\"timestamp\":-5}\n");
  _tFileBasicInfo back;
  back.ReadJson(json.c_str());
  EXPECT_EQ(back.filename, info.filename);
  EXPECT_EQ(back.timestamp, info.timestamp);
  EXPECT_EQ(back.size, info.size);

  // Texts that are no object, and members of the wrong type, leave the record as it was.
  for (const char* text : {"", "[1,2]", "\"s\"", "{", "{\"size\":\"x\",\"timestamp\":[],\"filename\":7}",
                           "{\"size\":-1,\"timestamp\":1e300}"}) {
    _tFileBasicInfo record(info);
    EXPECT_NO_THROW(record.ReadJson(text)) << text;
    EXPECT_EQ(record.filename, info.filename) << text;
    EXPECT_EQ(record.size, info.size) << text;
    EXPECT_EQ(record.timestamp, info.timestamp) << text;
  }
  // Records are ordered by timestamp alone: with equal times neither is less, whatever the names.
  EXPECT_TRUE(_tFileBasicInfo("a", 1, 0) < _tFileBasicInfo("b", 2, 0));
  EXPECT_FALSE(_tFileBasicInfo("a", 2, 0) < _tFileBasicInfo("b", 2, 0));
}

TEST(FileInfo, ResetClearsEverything) {
  _tFileInfo info;
  info.filename = "f";
  info.format = 3;
  info.child_count = 2;
  info.vecChild.resize(2);
  info.text = "t";
  info.reset();
  EXPECT_EQ(info.filename, "");
  // The empty format is -1 because 0 already stands for a text file.
  EXPECT_EQ(info.format, -1);
  EXPECT_EQ(info.child_count, 0);
  EXPECT_TRUE(info.vecChild.empty());
  EXPECT_EQ(info.text, "");
}
