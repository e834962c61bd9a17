// Repeating-key XOR scrambling and the shared word-list key.
#include "dict/RKTEncript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "base/Globals.h"
#include "dict/ScrambleKey.h"
#include "text/CharClass.h"
#include "TestUtil.h"

using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Oracle: byte i XOR key[i mod len].
std::string Xor(const std::string& data, const std::string& key) {
  // The key index wraps with the remainder, so the key must not be empty here.
  std::string out = data;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

}  // namespace

// Each case runs the string form and then the pointer form on the same buffer. XOR with the same
// key undoes itself, so the second call must bring the original back. Five zero bytes under the
// key "ab" turn into "ababa", which shows the key directly.
TEST(RKTEncript, BufferCasesMatchTheRepeatingKeyRule) {
  struct Case {
    const char* name;
    std::string key;
    std::string data;
  } cases[] = {
      {"zero bytes", "k", ""},
      {"shorter than the key", "secret", "abc"},
      {"exactly the key", "abc", "xyz"},
      {"longer than the key repeats it from byte 0", "ab", std::string("\x00\x00\x00\x00\x00", 5)},
      {"NULs and high bytes", "\xB4\xCA", std::string("\xC4\x00\xFF\x01", 4)},
  };
  for (const Case& c : cases) {
    CRKTEncript rkt(c.key);
    std::string buf = c.data;
    EXPECT_TRUE(rkt.Encrypt(buf)) << c.name;
    EXPECT_EQ(buf, Xor(c.data, c.key)) << c.name;
    EXPECT_TRUE(rkt.Encrypt(&buf[0], buf.size())) << c.name;
    EXPECT_EQ(buf, c.data) << c.name;
  }
}

// A null key counts as an empty one. Failure is reported by the result, and the buffer keeps its
// content.
TEST(RKTEncript, EmptyKeyLeavesTheBufferAndFails) {
  CRKTEncript rkt("");
  CRKTEncript nullKey(static_cast<const char*>(nullptr));
  std::string buf = "data";
  EXPECT_FALSE(rkt.Encrypt(buf));
  EXPECT_FALSE(nullKey.Encrypt(&buf[0], buf.size()));
  EXPECT_EQ(buf, "data");
  EXPECT_FALSE(rkt.Encrypt("a", "b"));
}

TEST(RKTEncript, EveryCallRestartsAtKeyByteZero) {
  // Scrambling a buffer in two calls is not the same as scrambling it in one: the key restarts.
  CRKTEncript rkt("abc");
  std::string whole = "hello world";
  std::string split = whole;
  rkt.Encrypt(whole);
  // The split at 4 is deliberate: in one call byte 4 meets key byte 4 mod 3 = 1, in the second
  // call key byte 0. A split at a multiple of 3 would give equal results and prove nothing.
  rkt.Encrypt(&split[0], 4);
  rkt.Encrypt(&split[4], split.size() - 4);
  EXPECT_EQ(split.substr(0, 4), whole.substr(0, 4));
  EXPECT_EQ(split.substr(4), Xor("o world", "abc"));
  EXPECT_NE(split, whole);
}

TEST(RKTEncript, RandomBuffersFollowTheOracleAndRoundTrip) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Keys have 1 to 200 bytes, none of them zero, while data may be empty and holds zero bytes as
    // well. The fixed seed repeats the same buffers on each run.
    std::string key(1 + rng() % 200, '\0');
    for (char& ch : key) ch = static_cast<char>(1 + rng() % 255);
    std::string data(rng() % 1000, '\0');
    for (char& ch : data) ch = static_cast<char>(rng());
    CRKTEncript rkt(key);
    std::string buf = data;
    rkt.Encrypt(buf);
    ASSERT_EQ(buf, Xor(data, key));
    rkt.Encrypt(buf);
    ASSERT_EQ(buf, data);
  }
}

TEST(RKTEncript, FileIntoItselfKeepsAndScramblesTheData) {
  // The explicit length keeps the text behind the embedded NUL, which the file form must carry
  // through too.
  const std::string data("\x01plain text\x00 with NUL", 21);
  ASSERT_TRUE(WriteFile("same.bin", data));
  CRKTEncript rkt("key");
  // Source and destination are one file, so its content has to be read before the file is emptied
  // for writing.
  ASSERT_TRUE(rkt.Encrypt("same.bin", "same.bin", 0));
  EXPECT_EQ(Slurp("same.bin"), Xor(data, "key"));
  ASSERT_TRUE(rkt.Encrypt("same.bin", "other.bin", 0));
  EXPECT_EQ(Slurp("other.bin"), data);
}

// A source that cannot be opened must be noticed before the destination is truncated. The error
// message names the missing file.
TEST(RKTEncript, MissingSourceLeavesTheDestinationWhole) {
  ASSERT_TRUE(WriteFile("dst.bin", "old"));
  CRKTEncript rkt("key");
  EXPECT_FALSE(rkt.Encrypt("no-such-file", "dst.bin", 0));
  EXPECT_EQ(Slurp("dst.bin"), "old");
  EXPECT_NE(GetLastErrorMessage().find("no-such-file"), std::string::npos);
}

TEST(RKTEncript, StreamFormReadsFromTheStartAndLeavesTheStreamAtItsEnd) {
  ASSERT_TRUE(WriteFile("src.bin", "0123456789"));
  FILE* fp = std::fopen("src.bin", "rb");
  ASSERT_NE(fp, nullptr);
  // The position set here is ignored: all ten bytes are scrambled, with key byte 0 on the first.
  // The stream stays open and belongs to the caller, who closes it.
  std::fseek(fp, 3, SEEK_SET);
  CRKTEncript rkt("xy");
  EXPECT_TRUE(rkt.Encrypt(fp, "out.bin"));
  EXPECT_EQ(std::ftell(fp), 10);
  std::fclose(fp);
  EXPECT_EQ(Slurp("out.bin"), Xor("0123456789", "xy"));
  EXPECT_FALSE(rkt.Encrypt(static_cast<FILE*>(nullptr), "out.bin"));
}

// The counts fit together: 58 two-byte characters and 20 single bytes make 136. They catch a
// damaged key text without spelling it out.
TEST(ScrambleKey, DefaultIsOneFixedGbkTextAndTheSetterOverridesIt) {
  const std::string def = GetDefaultWordListKey();
  ASSERT_EQ(def.size(), 136u);
  size_t single = 0;
  size_t multi = 0;
  CharStat(def.c_str(), single, multi, false);
  EXPECT_EQ(multi, 58u);
  EXPECT_EQ(single, 20u);
  EXPECT_EQ(GetWordListKey(), def);
  SetWordListKey("other");
  EXPECT_EQ(GetWordListKey(), "other");
  // Null brings the default back. The key is shared state, so leaving "other" in place would
  // affect whatever uses it later in the same process.
  SetWordListKey(nullptr);
  EXPECT_EQ(GetWordListKey(), def);
}
