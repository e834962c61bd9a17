// The clustering library as a client sees it: loaded with dlopen, started on the build's data in
// GBK and UTF-8, sample documents on three topics clustered, the file and string results, the
// limits, the messages, clean-up and restart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LibHarness.h"
#include "QVCluster.h"
#include "TestUtil.h"

namespace {

struct ClusterApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, AGGL_Init);
  LIBTEST_FN(SetParameter, AGGL_SetParameter);
  LIBTEST_FN(AddContent, AGGL_AddContent);
  LIBTEST_FN(AddFile, AGGL_AddFile);
  LIBTEST_FN(GetLatestResult, AGGL_GetLatestResult);
  LIBTEST_FN(GetLatestResultE, AGGL_GetLatestResultE);
  LIBTEST_FN(CleanData, AGGL_CleanData);
  LIBTEST_FN(Exit, AGGL_Exit);
  LIBTEST_FN(GetLastErrMsg, AGGL_GetLastErrMsg);
};

// The example client's sample documents: (signature, UTF-8 text).
std::vector<std::pair<std::string, std::string>> SampleDocuments() {
  std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/../../examples/cluster_texts.txt");
  std::vector<std::pair<std::string, std::string>> docs;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    docs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return docs;
}

struct Cluster {
  std::string sFeature;
  std::set<std::string> docs;
};

// The clus elements of a result, in order.
std::vector<Cluster> Clusters(const std::string& xml) {
  std::vector<Cluster> out;
  const std::regex clus("<clus id=\"\\d+\">\\n\\t<feature>([^<]*)</feature>\\n\\t<docs num=\"\\d+\">((?:\\n\\t\\t<doc>[^<]*</doc>)*)");
  const std::regex doc("<doc>([^<]*)</doc>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), clus); it != std::sregex_iterator(); ++it) {
    Cluster c;
    c.sFeature = (*it)[1];
    const std::string docs = (*it)[2];
    for (auto d = std::sregex_iterator(docs.begin(), docs.end(), doc); d != std::sregex_iterator(); ++d) {
      c.docs.insert((*d)[1]);
    }
    out.push_back(c);
  }
  return out;
}

int ClusNum(const std::string& xml) {
  std::smatch m;
  return std::regex_search(xml, m, std::regex("<clusnum>(\\d+)</clusnum>")) ? std::stoi(m[1]) : -1;
}

class QVClusterLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("QVCluster"));
  }
  void TearDown() override {
    if (api_.get() && api_->Complete()) api_->Exit();
  }
  libtest::Client<ClusterApi> api_;
};

struct EncodingRun {
  int nEncode;
  const char* sDeclared;
  bool bUtf8;
};

// Each topic's documents end up together: every cluster whose feature names a topic's phrase holds
// only that topic's documents, and each topic has such a cluster.
TEST_F(QVClusterLibrary, ClustersTheSampleTopicsInGbkAndUtf8) {
  const auto docs = SampleDocuments();
  ASSERT_EQ(docs.size(), 20u);
  const std::vector<std::pair<std::string, std::set<std::string>>> topics = {
      {"天气预报", {"1", "5", "9", "13", "17"}},
      {"足球比赛", {"2", "6", "10", "14", "18"}},
      {"人民代表大会", {"3", "7", "11", "15", "19"}},
      {"上证综合指数", {"4", "8", "12", "16", "20"}}};
  for (const EncodingRun run : {EncodingRun{0, "GBK", false}, EncodingRun{6, "GBK", false}, EncodingRun{1, "utf-8", true}}) {
    SCOPED_TRACE(run.nEncode);
    ASSERT_TRUE(api_->Init(libtest::StartDir().c_str(), nullptr, run.nEncode));
    auto enc = [&](const std::string& utf8) { return run.bUtf8 ? utf8 : testutil::G(utf8); };
    for (const auto& [sig, text] : docs) ASSERT_TRUE(api_->AddContent(enc(text).c_str(), sig.c_str()));
    const std::string xml = api_->GetLatestResultE();
    EXPECT_EQ(xml.rfind(std::string("<?xml version=\"1.0\" encoding=\"") + run.sDeclared + "\"", 0), 0u) << xml;
    const std::vector<Cluster> clusters = Clusters(xml);
    ASSERT_FALSE(clusters.empty()) << xml;
    EXPECT_GE(ClusNum(xml), static_cast<int>(clusters.size()));
    for (const auto& [phrase, members] : topics) {
      bool found = false;
      for (const Cluster& c : clusters) {
        if (c.sFeature.find(enc(phrase)) == std::string::npos) continue;
        found = true;
        for (const std::string& d : c.docs) EXPECT_TRUE(members.count(d)) << phrase << " holds " << d;
      }
      EXPECT_TRUE(found) << phrase << "\n" << xml;
    }
    // Without new documents the second result describes the same clusters; the file holds the
    // same document.
    ASSERT_TRUE(api_->GetLatestResult("result.xml"));
    EXPECT_EQ(testutil::Slurp("result.xml"), xml);
    api_->Exit();
  }
}

TEST_F(QVClusterLibrary, LimitsFilesMessagesAndCleanUp) {
  const std::string start = libtest::StartDir();
  EXPECT_FALSE(api_->Init((start + "/missing").c_str(), nullptr, 0));
  EXPECT_EQ(api_->GetLastErrMsg(), "Cannot start from " + start + "/missing/Data: " + start +
                                       "/missing/Data/userfilterword.txt init failed!")
      << "a failed start names the file it could not read";
  EXPECT_FALSE(api_->AddContent(testutil::G("天气").c_str(), "1")) << "a failed start leaves it unstarted";

  ASSERT_TRUE(api_->Init(start.c_str(), nullptr, 0));
  EXPECT_EQ(ClusNum(api_->GetLatestResultE()), 0) << "nothing added: head and tail only";

  struct Bad {
    int nClus, nDoc;
    const char* sMessage;
  };
  for (const Bad& b : {Bad{0, 10, "parameter nMaxClus is not big than zero!"},
                       Bad{10, 0, "parameter nMaxDoc is not big than zero!"}}) {
    EXPECT_FALSE(api_->SetParameter(b.nClus, b.nDoc));
    EXPECT_STREQ(api_->GetLastErrMsg(), b.sMessage);
  }
  EXPECT_FALSE(api_->AddContent(nullptr, "1"));
  EXPECT_STREQ(api_->GetLastErrMsg(), "sText is null!");
  EXPECT_FALSE(api_->AddContent("x", nullptr));
  EXPECT_STREQ(api_->GetLastErrMsg(), "sText is null!") << "an engine failure leaves the message";
  EXPECT_FALSE(api_->AddFile("no-such-file.txt", "1"));
  EXPECT_STREQ(api_->GetLastErrMsg(), "file no-such-file.txt open failed!");

  // Documents from files (a UTF-8 name given as is), then a result into a file name that is empty:
  // the documents are parsed all the same, and the next result shows their clusters.
  const auto docs = SampleDocuments();
  for (size_t i = 0; i < docs.size(); ++i) {
    const std::string name = "文档" + std::to_string(i) + ".txt";
    ASSERT_TRUE(testutil::WriteFile(name, testutil::G(docs[i].second)));
    ASSERT_TRUE(api_->AddFile(name.c_str(), docs[i].first.c_str())) << api_->GetLastErrMsg();
  }
  EXPECT_FALSE(api_->GetLatestResult(""));
  EXPECT_STREQ(api_->GetLastErrMsg(), "result filename if empty!");
  EXPECT_FALSE(api_->GetLatestResult("no-such-dir/result.xml"));
  EXPECT_STREQ(api_->GetLastErrMsg(), "result file no-such-dir/result.xml open failed!");
  const std::string full = api_->GetLatestResultE();
  const std::vector<Cluster> all = Clusters(full);
  ASSERT_GE(all.size(), 2u) << full;

  ASSERT_TRUE(api_->SetParameter(1, 2));
  const std::string limited = api_->GetLatestResultE();
  EXPECT_EQ(ClusNum(limited), 1);
  const std::vector<Cluster> one = Clusters(limited);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_LE(one[0].docs.size(), 2u);
  ASSERT_TRUE(api_->SetParameter(2000, 2000));

  // A text over 10000 bytes is used up to a whole character at most 10000 bytes in.
  std::string longText;
  while (longText.size() < 10001) longText += testutil::G("足球比赛");
  longText = "x" + longText;  // 10001 bytes of characters cut in the middle of one
  EXPECT_TRUE(api_->AddContent(longText.c_str(), "long"));

  api_->CleanData();
  EXPECT_EQ(ClusNum(api_->GetLatestResultE()), 0) << "clean-up drops documents and clusters";
  api_->Exit();
  EXPECT_FALSE(api_->AddContent("x", "1"));
  ASSERT_TRUE(api_->Init(start.c_str(), nullptr, 0)) << "a stopped library starts again";
}

// Phrases that always stand in the same documents make one cluster, whose feature names both; the
// library prints nothing while it builds the result.
TEST_F(QVClusterLibrary, ClustersOfTheSameDocumentsAreOneAndNothingIsPrinted) {
  ASSERT_TRUE(api_->Init(libtest::StartDir().c_str(), nullptr, 1));
  const std::vector<std::pair<const char*, const char*>> docs = {
      {"1", "昨天发生的地震造成严重损失，救援队伍连夜赶往现场，灾区群众得到妥善安置。"},
      {"2", "救援队伍在废墟中搜救幸存者，灾区群众领到了帐篷和食品，地震余震不断。"},
      {"3", "地震发生后，各地救援队伍陆续抵达，灾区群众的生活逐步恢复正常。"},
      {"4", "今天的足球比赛中主队获胜，球迷十分高兴。"},
      {"5", "这场足球比赛吸引了很多观众，客队表现不佳。"}};
  for (const auto& [sig, text] : docs) ASSERT_TRUE(api_->AddContent(text, sig));
  ::testing::internal::CaptureStdout();
  const std::string xml = api_->GetLatestResultE();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const std::vector<Cluster> clusters = Clusters(xml);
  std::set<std::set<std::string>> sets;
  for (const Cluster& c : clusters) {
    EXPECT_TRUE(sets.insert(c.docs).second) << "two clusters hold the same documents\n" << xml;
    EXPECT_GE(c.docs.size(), 2u) << "a phrase of one document groups nothing\n" << xml;
  }
  ASSERT_FALSE(clusters.empty()) << xml;
  EXPECT_EQ(clusters[0].docs, (std::set<std::string>{"1", "2", "3"})) << xml;
  for (const char* phrase : {"地震", "救援队伍"}) {
    EXPECT_NE(clusters[0].sFeature.find(phrase), std::string::npos) << phrase << "\n" << xml;
  }
}

// A byline that texts of every topic carry at their head founds no cluster (it would gather a
// quarter of the texts across the topics), while the topics still do.
TEST_F(QVClusterLibrary, BoilerplateFoundsNoCluster) {
  ASSERT_TRUE(api_->Init(libtest::StartDir().c_str(), nullptr, 1));
  const std::vector<std::pair<std::string, std::vector<std::string>>> topics = {
      {"天气预报", {"中央气象台发布天气预报，", "北方地区将有大风降温，", "南方地区持续降雨，", "气温明显下降，",
                    "夜间有霜冻，", "请注意防寒保暖，", "风力较小，", "部分地区有暴雨，"}},
      {"足球比赛", {"在昨晚的足球比赛中，", "主队以二比一战胜客队，", "前锋打进制胜一球，", "主教练表示满意，",
                    "球迷十分高兴，", "下半场双方互有攻守，", "客队表现不佳，", "联赛进行到第十轮，"}},
      {"人民代表大会", {"人民代表大会在北京开幕，", "代表们审议政府工作报告，", "会议通过了法律草案，",
                        "代表们就经济发展建言，", "大会举行全体会议，", "听取了工作报告，", "委员们分组讨论，",
                        "会议选举产生了新一届领导，"}}};
  const std::vector<std::string> names = {"王平", "李明", "张华", "刘伟", "陈静", "杨帆", "赵刚", "黄河", "周立", "吴江"};
  std::map<std::string, std::string> topicOf;
  int n = 0;
  for (size_t round = 0; round < 20; ++round) {
    for (const auto& [phrase, parts] : topics) {
      std::string text;
      if (n % 4 == 0) text = "新华社消息记者" + names[static_cast<size_t>(n / 4) % names.size()] + "报道：";
      for (size_t k : {0, 2, 3, 5, 6}) text += parts[(round + k) % parts.size()];
      text += "今年" + phrase + "。";
      topicOf[std::to_string(n)] = phrase;
      ASSERT_TRUE(api_->AddContent(text.c_str(), std::to_string(n++).c_str()));
    }
  }
  const std::string xml = api_->GetLatestResultE();
  const std::vector<Cluster> clusters = Clusters(xml);
  ASSERT_FALSE(clusters.empty()) << xml;
  for (const Cluster& c : clusters) {
    EXPECT_NE(c.sFeature.rfind("新华社", 0), 0u) << "the byline founds a cluster\n" << xml;
  }
  for (const auto& [phrase, parts] : topics) {
    const auto found = std::find_if(clusters.begin(), clusters.end(),
                                    [&](const Cluster& c) { return c.sFeature.rfind(phrase, 0) == 0; });
    ASSERT_NE(found, clusters.end()) << phrase << "\n" << xml;
    for (const std::string& d : found->docs) EXPECT_EQ(topicOf[d], phrase) << d;
  }
}

// Only regular files are read: a directory and a named pipe are refused at once (a pipe without a
// writer would otherwise block the call for ever).
TEST_F(QVClusterLibrary, AddFileTakesRegularFilesOnly) {
  ASSERT_TRUE(api_->Init(libtest::StartDir().c_str(), nullptr, 0));
  const std::string dir = "cluster-not-a-file.d";
  const std::string fifo = "cluster-not-a-file.fifo";
  mkdir(dir.c_str(), 0700);
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {dir, fifo}) {
    EXPECT_FALSE(api_->AddFile(name.c_str(), "1")) << name;
    EXPECT_EQ(api_->GetLastErrMsg(), "file " + name + " open failed!");
  }
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

}  // namespace
