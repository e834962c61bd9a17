// The worker pool: which worker a claim gets, growth of the processor table, releases, restarts,
// the tables every worker shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"
#include "segmenter/LineRoad.h"

namespace {

class WorkerPool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("pool").c_str(), 0));
    m_nBase = GetWorkerCount();
  }
  void TearDown() override { TAVRO_Exit(); }
  size_t m_nBase = 0;  // null entries left by earlier starts in this process
};

}  // namespace

TEST_F(WorkerPool, FirstFreeWorkerIsReusedAndTheTableGrowsByFive) {
  CTAVRO* w1 = GetActiveInstance();
  ASSERT_NE(nullptr, w1);
  EXPECT_EQ(1u, w1->GetHandle());
  EXPECT_FALSE(w1->IsAvailable());
  CTAVRO* w2 = GetActiveInstance();
  ASSERT_NE(nullptr, w2);
  EXPECT_EQ(2u, w2->GetHandle());
  EXPECT_TRUE(w1->SetAvailable(true));
  EXPECT_TRUE(w2->SetAvailable(true));
  EXPECT_EQ(w1, GetActiveInstance());
  EXPECT_EQ(m_nBase + 2, GetWorkerCount());

  // w1 is held; three more fill slots 2 to 4, the fifth grows the table to 10 and takes slot 5.
  std::vector<CTAVRO*> held = {w1};
  for (int k = 0; k < 4; ++k) held.push_back(GetActiveInstance());
  EXPECT_EQ(w2, held[1]);
  EXPECT_EQ(3u, held[2]->GetHandle());
  EXPECT_EQ(4u, held[3]->GetHandle());
  EXPECT_EQ(5u, held[4]->GetHandle());
  EXPECT_EQ(10u, g_nCopyMemSize);
  for (unsigned k = 6; k < 10; ++k) EXPECT_EQ(nullptr, g_vecTAVRO[k]) << k;
  for (CTAVRO* w : held) {
    EXPECT_EQ(g_vecTAVRO[w->GetHandle()], w->GetProcessor());
    EXPECT_TRUE(w->SetAvailable(true));
  }
  EXPECT_EQ(m_nBase + 5, GetWorkerCount());
}

TEST_F(WorkerPool, ReleasesAlwaysSucceedAndDoubleReleasesChangeNothing) {
  CTAVRO* w = GetActiveInstance();
  ASSERT_NE(nullptr, w);
  EXPECT_FALSE(w->SetAvailable(false));  // held already
  EXPECT_TRUE(w->SetAvailable(true));
  EXPECT_FALSE(w->SetAvailable(true));   // nobody holds it
  EXPECT_TRUE(w->IsAvailable());
  // Still handed out once only.
  EXPECT_EQ(w, GetActiveInstance());
  CTAVRO* other = GetActiveInstance();
  EXPECT_NE(w, other);
  w->SetAvailable(true);
  other->SetAvailable(true);
}

TEST_F(WorkerPool, RunOnWorkerReleasesItsWorker) {
  unsigned int nHandle = RunOnWorker<unsigned int>(0, [](CTAVRO& w) { return w.GetHandle(); });
  EXPECT_EQ(1u, nHandle);
  EXPECT_EQ(1u, RunOnWorker<unsigned int>(0, [](CTAVRO& w) { return w.GetHandle(); }));
  EXPECT_EQ(m_nBase + 1, GetWorkerCount());
}

TEST_F(WorkerPool, RestartSkipsTheOldEntriesAndBeginsAtSlotOne) {
  CTAVRO* w = GetActiveInstance();
  ASSERT_NE(nullptr, w);
  w->SetAvailable(true);
  const size_t nBefore = GetWorkerCount();
  ASSERT_TRUE(TAVRO_Exit());
  EXPECT_EQ(nullptr, g_vecWorker[nBefore - 1]);
  EXPECT_EQ(nullptr, GetActiveInstance());
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("pool").c_str(), 0));
  CTAVRO* again = GetActiveInstance();
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(1u, again->GetHandle());
  EXPECT_EQ(nBefore + 1, GetWorkerCount());
  again->SetAvailable(true);
}

TEST_F(WorkerPool, TagMapReachesEveryProcessorAndLaterWorkers) {
  CTAVRO* w = GetActiveInstance();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, TAVRO_SetPOSmap(2));
  EXPECT_EQ(2, g_pTAVRO->GetPosmap());
  EXPECT_EQ(2, w->GetProcessor()->GetPosmap());
  CTAVRO* later = GetActiveInstance();
  EXPECT_EQ(2, later->GetProcessor()->GetPosmap());
  // Out of range: nothing changes.
  EXPECT_EQ(0, TAVRO_SetPOSmap(4));
  EXPECT_EQ(0, TAVRO_SetPOSmap(-1));
  EXPECT_EQ(2, g_nPosMap);
  EXPECT_EQ(2, later->GetProcessor()->GetPosmap());
  w->SetAvailable(true);
  later->SetAvailable(true);
}

TEST(WorkerPoolTaggerOff, TagMapIsOnlyStoredForLaterWorkers) {
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("untagged", {{"Tagger", "off"}}).c_str(), 0));
  EXPECT_EQ(0, TAVRO_SetPOSmap(2));
  EXPECT_EQ(2, g_nPosMap);
  EXPECT_EQ(0, g_pTAVRO->GetPosmap());
  TAVRO_Exit();
}

namespace {

// A start folder over the build's data directory, which holds the organisation role tables.
std::string BuiltDataDir(const std::string& sRoot) {
  namespace fs = std::filesystem;
  const fs::path data = fs::absolute(sRoot) / "Data";
  fs::remove_all(data.parent_path());
  fs::create_directories(data);
  for (const auto& entry : fs::directory_iterator(fs::path(PROJECT_BUILD_DIR) / "Data")) {
    fs::create_symlink(entry.path(), data / entry.path().filename());
  }
  return data.parent_path().string();
}

}  // namespace

// The organisation stage's tables are made once at the start and read by every worker built later;
// a worker answers as a processor with tables of its own does, and the stop lets them go.
TEST(WorkerTables, WorkersShareTheOrganisationTablesMadeAtTheStart) {
  ASSERT_EQ(1, TAVRO_Init(BuiltDataDir("built").c_str(), 0)) << GetLastErrorMessage();
  const std::shared_ptr<const COrgJoinerTables> pShared = CoreSharedTables().pOrgJoiner;
  ASSERT_NE(nullptr, pShared) << "the build's data holds nt.role and nt.ctx";
  const long nUsers = pShared.use_count();
  std::vector<CTAVRO*> held;
  for (int k = 0; k < 3; ++k) {
    held.push_back(GetActiveInstance());
    ASSERT_NE(nullptr, held.back());
  }
  EXPECT_EQ(nUsers + 3, pShared.use_count()) << "each new worker holds the tables of the start";
  CMainSystem own(CoreTables());
  ASSERT_TRUE(own.IsValid());
  EXPECT_EQ(nUsers + 3, pShared.use_count()) << "a processor given none makes its own";
  size_t nOrganizations = 0;
  for (const char* sText : {"浙江上风集团和中国人民银行的代表出席了会议。", "美国国务院发言人在记者招待会上说。",
                            "北京大学和清华大学的学生参加了吉首市风机厂的活动。", "香港特别行政区政府今天宣布。"}) {
    const std::string gbk = testutil::G(sText);
    const std::string expected = own.Process(gbk.c_str(), 1);
    nOrganizations += expected.find("/nt") != std::string::npos;
    for (CTAVRO* w : held) EXPECT_EQ(expected, w->ParagraphProcess(gbk.c_str(), 1)) << sText;
  }
  EXPECT_GT(nOrganizations, 0u) << "the texts reach the organisation stage";
  for (CTAVRO* w : held) w->SetAvailable(true);
  ASSERT_TRUE(TAVRO_Exit());
  EXPECT_EQ(nullptr, CoreSharedTables().pOrgJoiner);
  EXPECT_EQ(1, pShared.use_count()) << "no processor holds them after the stop";
}
