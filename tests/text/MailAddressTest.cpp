/*
 * Checks how addresses are pulled out of a mail header line, each with its display name and the
 * role given by the header word. The result vector is replaced, not appended to, and stays empty
 * when the line has no address or is null.
 */
#include "text/MailAddress.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

using testutil::G;

// User and domain come out in lower case. The role set by the header word holds for each address
// on the line, and without such a word it is "send". A Chinese display name goes to cnName, a
// Latin one to enName.
TEST(ExtractEmail, Table) {
  struct Want {
    std::string user, domain, cn, en, dir;
  };
  struct Case {
    std::string line;
    std::vector<Want> want;
  } cases[] = {
      {G("收件人：张三 <ZhangSan@Example.COM>"), {{"zhangsan", "example.com", G("张三"), "", "recv"}}},
      {G("抄送：") + "Tom Lee <tom@a.org>, " + G("李四") + " <li.si@b-c.cn>",
       {{"tom", "a.org", "", "Tom Lee", "copy_to"}, {"li.si", "b-c.cn", G("李四"), "", "copy_to"}}},
      {G("密送") + ":x@y.z", {{"x", "y.z", "", "", "secret_to"}}},
      {"From: a_b@mail.net; c@d.e", {{"a_b", "mail.net", "", "", "send"}, {"c", "d.e", "", "", "send"}}},
      // A quoted address is a display name: the walk jumps to the real one's end.
      {"\"joe@x.com\" <joe@x.com>, z@q.com",
       {{"joe", "x.com", "", "", "send"}, {"z", "q.com", "", "", "send"}}},
      {"\"joe@x.com\" no closing bracket", {{"joe", "x.com", "", "", "send"}}},
      {"no address here", {}},
      {"", {}},
  };
  for (auto& c : cases) {
    // Three leftover entries show that old results are removed.
    std::vector<_email> got(3);
    ExtractEmail(c.line.c_str(), got);
    ASSERT_EQ(got.size(), c.want.size()) << c.line;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].username, c.want[i].user) << c.line;
      EXPECT_EQ(got[i].domainname, c.want[i].domain) << c.line;
      EXPECT_EQ(got[i].cnName, c.want[i].cn) << c.line;
      EXPECT_EQ(got[i].enName, c.want[i].en) << c.line;
      EXPECT_EQ(got[i].direction, c.want[i].dir) << c.line;
    }
  }
  std::vector<_email> got(1);
  ExtractEmail(nullptr, got);
  EXPECT_TRUE(got.empty());
}

TEST(ExtractEmail, ChineseNameStopsAtSegmentStartLeadByte) {
  // The name walk never pairs a lead byte with a byte before the segment.
  const std::string line = "a@b.c,\xB0" + G("王") + "<w@x.y>";
  std::vector<_email> got;
  ExtractEmail(line.c_str(), got);
  ASSERT_EQ(got.size(), 2u);
  // The stray 0xB0 after the comma is left out of the name.
  EXPECT_EQ(got[1].cnName, G("王"));
  EXPECT_EQ(got[1].username, "w");
}
