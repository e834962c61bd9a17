// Every GBK set held as escaped bytes must equal its characters converted from UTF-8 by iconv,
// and every member must be found by CC_Find where it stands.
#include "text/GbkSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "text/CharClass.h"
#include "TestUtil.h"

using testutil::G;

namespace {

// One GBK table with the text it must hold. The count field is in characters, so a table of 4
// members such as kNumSign is 8 bytes long. The name serves failure messages and, in the straddle
// test, is the key that looks up the members expected to be missed.
struct SetCase {
  const char* name;
  const char* gbkBytes;
  const char* utf8;
  size_t count;
};

// Both set tests below walk this table, so a set is covered by them only once it has a row here.
// The order of characters in the UTF-8 text matters, since the comparison is byte for byte and not
// by membership.
const SetCase kSets[] = {
    {"kNumSign", gbk::kNumSign, "±第—＋", 4},
    {"kNumMark", gbk::kNumMark, "∶·．／", 4},
    {"kNumPercent", gbk::kNumPercent, "％‰", 2},
    {"kNumMagnitude", gbk::kNumMagnitude, "百千万亿佰仟兆", 7},
    {"kChineseNumeral", gbk::kChineseNumeral, "零○一二两三四五六七八九十廿百千万亿壹贰叁肆伍陆柒捌玖拾佰仟兆∶·．／点几上成", 39},
    {"kChineseNumPrefix", gbk::kChineseNumPrefix, "数第", 2},
    {"kYearDigit", gbk::kYearDigit, "’零○〇０一二三四五六七八九壹贰叁肆伍陆柒捌玖", 23},
    {"kYearThousand", gbk::kYearThousand, "千仟零〇○", 5},
    {"kYearThousandShort", gbk::kYearThousandShort, "千仟", 2},
    {"kDayDigit", gbk::kDayDigit, "零一二三四五六七八九十壹贰叁肆伍陆柒捌玖０１２３４５６７８９", 30},
    {"kForeignWestern", gbk::kForeignWestern,
     "·—阿埃艾爱安昂敖奥澳笆芭巴白拜班邦保堡鲍北贝本比毕彼别波玻博勃伯泊卜布才采仓查"
     "差柴彻川茨慈次达大戴代丹旦但当道德得的登迪狄蒂帝丁东杜敦多额俄厄鄂恩尔伐法范菲芬"
     "费佛夫福弗甫噶盖干冈哥戈革葛格各根古瓜哈海罕翰汗汉豪合河赫亨侯呼胡华霍基吉及加贾"
     "坚简杰金京久居君喀卡凯坎康考柯科可克肯库奎拉喇莱来兰郎朗劳勒雷累楞黎理李里莉丽历"
     "利立力连廉良列烈林隆卢虏鲁路伦仑罗洛玛马买麦迈曼茅茂梅门蒙盟米蜜密敏明摩莫墨默姆"
     "木穆那娜纳乃奈南内尼年涅宁纽努诺欧帕潘畔庞培佩彭皮平泼普其契恰强乔切钦沁泉让热荣"
     "肉儒瑞若萨塞赛桑瑟森莎沙山善绍舍圣施诗石什史士守斯司丝苏素索塔泰坦汤唐陶特提汀图"
     "土吐托陀瓦万王旺威韦维魏温文翁沃乌吾武伍西锡希喜夏相香歇谢辛新牙雅亚彦尧叶依伊衣"
     "宜义因音英雍尤于约宰泽增詹珍治中仲朱诸卓孜祖佐伽娅尕腓滕济嘉津赖莲琳律略慕妮聂裴"
     "浦奇齐琴茹珊卫欣逊札哲智兹芙汶迦珀琪梵斐胥黛",
     382},
    {"kForeignRussian", gbk::kForeignRussian,
     "·阿安奥巴比彼波布察茨大德得丁杜尔法夫伏甫盖格哈基加坚捷金卡科可克库拉莱兰勒雷里"
     "历利连列卢鲁罗洛马梅蒙米姆娜涅宁诺帕泼普奇齐乔切日萨色山申什斯索塔坦特托娃维文乌"
     "西希谢亚耶叶依伊以扎佐柴达登蒂戈果海赫华霍吉季津柯理琳玛曼穆纳尼契钦丘桑沙舍泰图"
     "瓦万雅卓兹",
     125},
    {"kForeignJapanese", gbk::kForeignJapanese,
     "安奥八白百邦保北倍本比滨博步部彩菜仓昌长朝池赤川船淳次村大代岛稻道德地典渡尔繁饭"
     "风福冈高工宫古谷关广桂贵好浩和合河黑横恒宏后户荒绘吉纪佳加见健江介金今进井静敬靖"
     "久酒菊俊康可克口梨理里礼栗丽利立凉良林玲铃柳隆鹿麻玛美萌弥敏木纳南男内鸟宁朋片平"
     "崎齐千前浅桥琴青清庆秋丘曲泉仁忍日荣若三森纱杉山善上伸神圣石实矢世市室水顺司松泰"
     "桃藤天田土万望尾未文武五舞西细夏宪相小孝新星行雄秀雅亚岩杨洋阳遥野也叶一伊衣逸义"
     "益樱永由有佑宇羽郁渊元垣原远月悦早造则泽增扎宅章昭沼真政枝知之植智治中忠仲竹助椎"
     "子佐阪坂堀荻菅薰浜濑鸠筱",
     252},
    {"kPlaceSuffixChar", gbk::kPlaceSuffixChar,
     "坝邦堡杯城池村单岛道堤店洞渡队法峰府冈港阁宫沟国海号河湖环集江奖礁角街井郡坑口矿"
     "里岭楼路门盟庙弄牌派坡铺旗桥区渠泉人山省市水寺塔台滩坛堂厅亭屯湾文屋溪峡县线乡巷"
     "型洋窑营屿语园苑院闸寨站镇州庄族陂庵町",
     99},
    {"kFullWidthPunct", gbk::kFullWidthPunct,
     "、。—～‘’“”〔〕〈〉〖〗（）＊＋，－．／：；＜＝＞？［］＿｀｛｜｝˙–―﹐﹑"
     "﹒﹔﹕﹖﹗﹙﹚﹛﹜﹝﹞﹟﹠﹡﹢﹣﹤﹥﹦﹨﹩﹪﹫",
     63},
    {"kDictMarksFullWidth", gbk::kDictMarksFullWidth, "。，；：？！％（）｛＋｝［］／＝", 16},
};

}  // namespace

// The conversion is checked for emptiness first, so that a failed one stops the test instead of
// being compared. The length check then guards the hand-written count: kNumPercent has 2
// characters and must measure 4 bytes.
TEST(GbkSets, EqualTheirTextConvertedByIconv) {
  for (const auto& c : kSets) {
    std::string expect = G(c.utf8);
    ASSERT_FALSE(expect.empty()) << c.name;
    EXPECT_EQ(std::string(c.gbkBytes), expect) << c.name;
    EXPECT_EQ(strlen(c.gbkBytes), 2 * c.count) << c.name;
  }
}

// CC_Find looks only at the first occurrence of a character's bytes, so a member whose bytes
// first appear straddling two earlier characters is never found. That happens in two of the
// foreign-name sets; everywhere else each member is found where it stands.
TEST(GbkSets, MembersFoundAtTheirOwnOffsetExceptStraddledOnes) {
  // Each text lists its characters in the order they stand in the set, because the loop below
  // appends misses in that order and compares the whole string. Reordering a set, or adding a
  // member whose bytes create a new straddle, changes what belongs here.
  const std::map<std::string, std::string> kStraddled = {
      {"kForeignWestern", "丝文夏辛伊雍治赖逊芙迦"},
      {"kForeignJapanese", "敬未夏植"},
  };
  for (const auto& c : kSets) {
    std::set<std::string> seen;
    std::string missed;
    // Steps of two keep i on character boundaries, where a bytewise search could land on an odd
    // offset.
    for (size_t i = 0; c.gbkBytes[i]; i += 2) {
      std::string ch(c.gbkBytes + i, 2);
      const char* at = CC_Find(c.gbkBytes, ch.c_str());
      if (at != c.gbkBytes + i) {
        // A member not found in place must give null. A pointer to some other offset would mean
        // CC_Find had matched a different position, which is a failure even for the listed
        // characters.
        EXPECT_EQ(at, nullptr) << c.name << " at " << i;
        missed += ch;
      }
      // A repeated character would be found at its first place only, so the sets must be free of
      // duplicates.
      EXPECT_TRUE(seen.insert(ch).second) << c.name << " repeats a character at " << i;
    }
    auto it = kStraddled.find(c.name);
    EXPECT_EQ(missed, it == kStraddled.end() ? "" : G(it->second)) << c.name;
  }
}

// The two tables run in parallel, one byte per mark on the half-width side and two on the
// full-width side. Halving the byte offset of a full-width mark therefore gives its index: “ is
// the seventh entry, at offset 12, and its counterpart is at index 6.
TEST(GbkSets, HalfWidthCounterpartsPairWithFullWidthPunctuation) {
  ASSERT_EQ(strlen(gbk::kHalfWidthPunct) * 2, strlen(gbk::kFullWidthPunct));
  // Spot checks across the table, including the ones that are easy to mistype.
  const struct { const char* full; char half; } pairs[] = {
      {"、", ','}, {"“", '"'}, {"〖", '['}, {"｀", '\''}, {"˙", '.'}, {"﹨", '\\'}, {"﹫", '@'},
  };
  for (const auto& p : pairs) {
    std::string full = G(p.full);
    const char* at = CC_Find(gbk::kFullWidthPunct, full.c_str());
    ASSERT_NE(at, nullptr) << p.full;
    EXPECT_EQ(gbk::kHalfWidthPunct[(at - gbk::kFullWidthPunct) / 2], p.half) << p.full;
  }
  // These 16 marks stand in the same order as the 16 characters of kDictMarksFullWidth in the
  // table above, so a change to one list needs the same change in the other.
  EXPECT_STREQ(gbk::kDictMarks, ".,;:?!%(){+}[]/=");
}

// The comparison is by index, so inserting a suffix in the middle of the table means inserting it
// at the same place here. The size assertion comes first because the loop indexes both arrays with
// one bound.
TEST(GbkSets, PlaceSuffixesInOrder) {
  const char* expect[] = {
      "半岛", "草原", "城市", "大堤", "大公国", "大桥", "地区", "帝国", "渡槽", "港口",
      "高速公路", "高原", "公路", "公园", "共和国", "谷地", "广场", "国道", "海峡", "胡同",
      "机场", "集镇", "教区", "街道", "口岸", "码头", "煤矿", "牧场", "农场", "盆地",
      "平原", "丘陵", "群岛", "沙漠", "沙洲", "山脉", "山丘", "水库", "隧道", "特区",
      "铁路", "新村", "雪峰", "盐场", "盐湖", "渔场", "直辖市", "自治区", "自治县", "自治州",
  };
  ASSERT_EQ(std::size(gbk::kPlaceSuffixes), std::size(expect));
  for (size_t i = 0; i < std::size(expect); ++i) EXPECT_EQ(gbk::kPlaceSuffixes[i], G(expect[i])) << expect[i];
}
