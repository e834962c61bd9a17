// The classifier library as a client sees it: loaded with dlopen, started on the build's data,
// trained on short news-like texts of three topics in GBK and UTF-8, loaded, every export called;
// the handle table, the lifecycle and creation from many threads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LibHarness.h"
#include "Ordane.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using GetWorkerFn = CSVMTextClassifier* (*)(int);

struct OrdaneApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, OD_Init);
  LIBTEST_FN(Exit, OD_Exit);
  LIBTEST_FN(NewInstance, OD_NewInstance);
  LIBTEST_FN(DeleteInstance, OD_DeleteInstance);
  LIBTEST_FN(AddTrain, OD_AddTrain);
  LIBTEST_FN(AddTrainFile, OD_AddTrainFile);
  LIBTEST_FN(Train, OD_Train);
  LIBTEST_FN(LoadTrainResult, OD_LoadTrainResult);
  LIBTEST_FN(ExportFeatures, OD_ExportFeatures);
  LIBTEST_FN(Classify, OD_Classify);
  LIBTEST_FN(ClassifyEx, OD_ClassifyEx);
  LIBTEST_FN(ClassifyFile, OD_ClassifyFile);
  LIBTEST_FN(ClassifyExFile, OD_ClassifyExFile);
  LIBTEST_FN(GetLastErrorMsg, OD_GetLastErrorMsg);
  GetWorkerFn Worker = Find<GetWorkerFn>("_Z9GetWorkeri");
};

// A start folder of its own whose Data shows the build's data; the classifier folder is always a
// real folder of the test (never a link into the build's data).
std::string OrdaneStartDir() {
  const std::string dir = libtest::StartDir();
  fs::remove(fs::path(dir) / "Data" / "Ordane");
  return dir;
}

std::string Std(const char* s) { return s != nullptr ? s : "(null)"; }

// Eight texts of each topic (UTF-8): each names two or three of its topic's words.
struct Topic {
  const char* name;
  std::vector<std::string> texts;
};
const std::vector<Topic>& Topics() {
  static const std::vector<Topic> topics = {
      {"体育",
       {"足球比赛今天开始，球队表现出色。", "这场足球比赛吸引了很多观众，球员很努力。", "球队在比赛中获得冠军。",
        "教练认为球员在足球比赛中发挥很好。", "冠军球队的球员接受采访。", "观众为足球比赛的球队加油。",
        "球员和教练准备下一场比赛。", "比赛结束后球队庆祝冠军。"}},
      {"经济",
       {"银行今天公布了股票市场的价格。", "股票价格上涨，银行利润增加。", "投资者关注市场和股票。",
        "银行提高贷款利率，市场价格稳定。", "企业投资增加，股票市场活跃。", "市场价格变化影响投资者。",
        "银行发布投资报告，股票上涨。", "投资者在市场上购买股票。"}},
      {"天气",
       {"明天有大雨，气温下降。", "今天天气晴朗，气温升高。", "北方地区出现大风和降雨。",
        "气象台预报明天降雨，气温较低。", "大风天气影响交通，气温下降。", "今年冬天降雨较少，天气干燥。",
        "天气预报说明天有大风。", "降雨过后天气凉爽，气温适宜。"}},
  };
  return topics;
}

class OrdaneLibrary : public ::testing::TestWithParam<int> {};

TEST_P(OrdaneLibrary, TrainLoadClassifyEveryExport) {
  const int encode = GetParam();
  libtest::Client<OrdaneApi> ordane;
  ASSERT_TRUE(ordane.Open("Ordane"));
  const OrdaneApi& api = *ordane;
  auto enc = [&](const std::string& utf8) { return encode == 1 ? utf8 : testutil::G(utf8); };
  // The classifier's fixed kernel width suits texts of some length: every text is said six times.
  auto text6 = [&](const std::string& utf8) { return enc(utf8 + utf8 + utf8 + utf8 + utf8 + utf8); };

  const std::string dir = OrdaneStartDir();
  ASSERT_EQ(api.Init(dir.c_str(), encode, 50, nullptr), 1) << api.GetLastErrorMsg();
  EXPECT_TRUE(fs::is_directory(dir + "/Data/Ordane"));
  EXPECT_NE(api.Worker(0), nullptr);
  // Class names are kept byte for byte; texts are converted.
  std::vector<std::string> names;
  for (const Topic& t : Topics()) names.push_back(enc(t.name));
  for (size_t c = 0; c < Topics().size(); ++c) {
    for (size_t i = 0; i + 1 < Topics()[c].texts.size(); ++i) {
      ASSERT_EQ(api.AddTrain(names[c].c_str(), text6(Topics()[c].texts[i]).c_str(), 0), 1);
    }
    const std::string file = "train" + std::to_string(c) + ".txt";
    ASSERT_TRUE(testutil::WriteFile(file, text6(Topics()[c].texts.back())));
    ASSERT_EQ(api.AddTrainFile(names[c].c_str(), file.c_str(), 0), 1);
  }
  EXPECT_EQ(api.AddTrain("", enc("足球").c_str(), 0), 0);
  ASSERT_EQ(api.Train(0), 1) << api.GetLastErrorMsg();
  EXPECT_STREQ(api.Classify(enc("足球比赛").c_str(), 0), "");  // not loaded yet
  ASSERT_EQ(api.LoadTrainResult(0), 1) << api.GetLastErrorMsg();
  for (const char* f : {"Channel0_od_train.dat", "Channel0_od_model.dat", "Channel0_od_class.pdat",
                               "Channel0_od_class.wordlist", "Channel0_od_class.features.sel"}) {
    EXPECT_TRUE(fs::exists(dir + "/Data/Ordane/" + std::string(f))) << f;
  }

  EXPECT_EQ(Std(api.Classify(text6("球队赢得足球比赛冠军。").c_str(), 0)), names[0]);
  EXPECT_EQ(Std(api.Classify(text6("银行股票价格下跌，投资者担心市场。").c_str(), 0)), names[1]);
  EXPECT_EQ(Std(api.Classify(text6("明天降雨，气温下降，有大风。").c_str(), 0)), names[2]);
  const std::string ex = Std(api.ClassifyEx(text6("银行股票市场").c_str(), 0));
  EXPECT_EQ(ex.rfind(names[1] + "/2.00##", 0), 0u) << ex;
  ASSERT_TRUE(testutil::WriteFile("doc.txt", text6("气温下降，明天降雨。")));
  EXPECT_EQ(Std(api.ClassifyFile("doc.txt", 0)), names[2]);
  EXPECT_EQ(Std(api.ClassifyExFile("doc.txt", 0)).rfind(names[2] + "/", 0), 0u);
  EXPECT_EQ(api.ExportFeatures("features.txt", 0), 1);
  EXPECT_NE(testutil::Slurp("features.txt").find(testutil::G("股票")), std::string::npos);

  // A second instance has files of its own; a later instance with the same number loads them.
  const int h = api.NewInstance(100);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(api.LoadTrainResult(h), 0);
  EXPECT_STREQ(api.Classify(enc("足球").c_str(), h), "");
  EXPECT_EQ(api.DeleteInstance(h), 1);
  api.Exit();
  ASSERT_EQ(api.Init(dir.c_str(), encode, 0, nullptr), 1);
  ASSERT_EQ(api.LoadTrainResult(0), 1);
  EXPECT_EQ(Std(api.Classify(text6("球队赢得足球比赛冠军。").c_str(), 0)), names[0]);
  api.Exit();
}

INSTANTIATE_TEST_SUITE_P(Encodings, OrdaneLibrary, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "GBK" : "UTF8"; });

// The library loaded and its exports found; each test starts it itself.
class OrdaneClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("Ordane"));
  }
  libtest::Client<OrdaneApi> api_;
};
class OrdaneLibraryHandles : public OrdaneClient {};
class OrdaneLibraryFiles : public OrdaneClient {};
class OrdaneLibraryConcurrency : public OrdaneClient {};

TEST_F(OrdaneLibraryHandles, BadHandlesTable) {
  const OrdaneApi& api = *api_;

  api.Exit();
  EXPECT_EQ(Std(api.GetLastErrorMsg()), "Not Init, no operation!");
  EXPECT_EQ(api.NewInstance(10), -1);
  const std::string dir = OrdaneStartDir();
  ASSERT_EQ(api.Init(dir.c_str(), 0, 0, nullptr), 1);
  // A refused second start changes nothing: messages stay GBK.
  EXPECT_EQ(api.Init(dir.c_str(), 1, 0, nullptr), 0);
  const std::string gbkName = testutil::G("无此文件.txt");
  EXPECT_EQ(api.AddTrainFile("a", gbkName.c_str(), 0), 0);
  EXPECT_EQ(Std(api.GetLastErrorMsg()), "Cannot open file " + gbkName);

  const int deleted = api.NewInstance(10);
  ASSERT_EQ(deleted, 1);
  EXPECT_EQ(api.DeleteInstance(deleted), 1);
  EXPECT_EQ(api.DeleteInstance(deleted), 1);  // an empty slot stays empty
  EXPECT_EQ(api.NewInstance(10), 2);          // never the deleted handle
  ASSERT_TRUE(testutil::WriteFile("doc.txt", "text"));
  for (int handle : {-1, 3, deleted}) {
    const std::string what = "handle " + std::to_string(handle);
    EXPECT_EQ(api.AddTrain("a", "text", handle), 0) << what;
    EXPECT_EQ(Std(api.GetLastErrorMsg()), "ordane not init!") << what;
    EXPECT_EQ(api.AddTrainFile("a", "doc.txt", handle), 0) << what;
    EXPECT_EQ(api.Train(handle), 0) << what;
    EXPECT_EQ(api.LoadTrainResult(handle), 0) << what;
    EXPECT_EQ(api.ExportFeatures("f.txt", handle), 0) << what;
    EXPECT_EQ(api.Classify("text", handle), nullptr) << what;
    EXPECT_EQ(api.ClassifyEx("text", handle), nullptr) << what;
    EXPECT_EQ(api.ClassifyFile("doc.txt", handle), nullptr) << what;
    EXPECT_EQ(api.ClassifyExFile("doc.txt", handle), nullptr) << what;
    EXPECT_EQ(api.Worker(handle), nullptr) << what;
  }
  EXPECT_EQ(api.DeleteInstance(-1), 0);
  EXPECT_EQ(Std(api.GetLastErrorMsg()), "OD_DeleteInstance  argument(handle -1) is invalid!");
  EXPECT_EQ(api.DeleteInstance(3), 0);
  // Empty or unreadable files.
  ASSERT_TRUE(testutil::WriteFile("empty.txt", ""));
  EXPECT_STREQ(api.ClassifyFile("empty.txt", 0), "");
  EXPECT_EQ(Std(api.GetLastErrorMsg()), "Ordane: empty file empty.txt");
  EXPECT_STREQ(api.ClassifyExFile("absent.txt", 0), "");
  EXPECT_EQ(api.Train(0), 0);  // nothing to train
  api.Exit();
  EXPECT_EQ(api.AddTrain("a", "text", 0), 0);
  ASSERT_EQ(api.Init(dir.c_str(), 0, 0, nullptr), 1);
  EXPECT_EQ(api.NewInstance(5), 1);  // the table starts afresh
  api.Exit();
}

// Training and classification files are read as the other libraries read a caller's file: regular
// files up to the size limit. A 2 GB sparse file, a named pipe and a folder are refused at once,
// each with its name in the last-error text, and nothing is read from them.
TEST_F(OrdaneLibraryFiles, OnlyRegularFilesWithinTheLimit) {
  const OrdaneApi& api = *api_;
  const std::string dir = OrdaneStartDir();
  ASSERT_EQ(api.Init(dir.c_str(), 0, 0, nullptr), 1);
  const std::string big = "big-sparse.txt";
  {
    std::ofstream out(big, std::ios::binary);
    out << "足球比赛";
  }
  fs::resize_file(big, uint64_t{2} << 30);
  const std::string pipe = "od-pipe";
  fs::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories("od-folder");
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {{big, "File larger than the limit "}, {pipe, "Not a regular file "}, {"od-folder", "Not a regular file "}};
  for (const auto& entry : cases) {
    EXPECT_EQ(api.AddTrainFile("a", entry.name.c_str(), 0), 0) << entry.name;
    EXPECT_EQ(Std(api.GetLastErrorMsg()), entry.reason + entry.name);
    EXPECT_STREQ(api.ClassifyFile(entry.name.c_str(), 0), "") << entry.name;
    EXPECT_EQ(Std(api.GetLastErrorMsg()), entry.reason + entry.name);
    EXPECT_STREQ(api.ClassifyExFile(entry.name.c_str(), 0), "") << entry.name;
  }
  fs::remove(big);
  fs::remove(pipe);
  api.Exit();
}

// Instances created from many threads get distinct handles, each naming its own files, while
// other threads classify on an instance of their own.
TEST_F(OrdaneLibraryConcurrency, CreationFromManyThreads) {
  const OrdaneApi& api = *api_;
  const std::string dir = OrdaneStartDir();
  ASSERT_EQ(api.Init(dir.c_str(), 1, 0, nullptr), 1);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 12;
  std::vector<std::vector<int>> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const int h = api.NewInstance(20);
        handles[t].push_back(h);
        // The instance is usable at once, and its answers are its own.
        api.AddTrain("a", "足球比赛", h);
        if (i % 3 == 0) api.DeleteInstance(h);
        if (i % 3 == 1) api.Classify("足球", h);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<int> all;
  for (const auto& list : handles) {
    for (int h : list) {
      EXPECT_GE(h, 1);
      all.insert(h);
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(*all.rbegin(), kThreads * kPerThread);
  api.Exit();
}

// Eight instances loaded from the same training classify at once on eight threads; every answer
// equals the one-thread answer of the same text.
TEST_F(OrdaneLibraryConcurrency, ClassifyOnManyInstances) {
  const OrdaneApi& api = *api_;
  const std::string dir = OrdaneStartDir();
  ASSERT_EQ(api.Init(dir.c_str(), 1, 0, nullptr), 1);
  auto text6 = [](const std::string& s) { return s + s + s + s + s + s; };
  std::vector<std::string> texts;
  for (const Topic& t : Topics()) {
    for (const std::string& text : t.texts) {
      ASSERT_EQ(api.AddTrain(t.name, text6(text).c_str(), 0), 1);
      texts.push_back(text6(text.substr(0, text.size() / 2)));
    }
  }
  ASSERT_EQ(api.Train(0), 1);
  constexpr int kThreads = 8;
  const fs::path folder = fs::path(dir) / "Data" / "Ordane";
  for (int h = 1; h <= kThreads; ++h) {
    ASSERT_EQ(api.NewInstance(1000), h);
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Channel0_", 0) != 0) continue;
      fs::copy_file(entry.path(), folder / ("Channel" + std::to_string(h) + "_" + name.substr(9)),
                    fs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(api.LoadTrainResult(h), 1);
  }
  ASSERT_EQ(api.LoadTrainResult(0), 1);
  std::vector<std::string> expected;
  for (const std::string& text : texts) expected.push_back(Std(api.ClassifyEx(text.c_str(), 0)));
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
          if (Std(api.ClassifyEx(texts[i].c_str(), t + 1)) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  api.Exit();
}

}  // namespace
