// The batch functions of the keyword-scan library: the directory scan on worker threads with its
// progress logs and resumption, the merge of result files into the ranked table, and the
// descrambling of scrambled result files.
//
// A batch (scan or descrambling) runs alone: g_mutexBatch is held from its start until its threads
// are joined and its merge is written. Inside a batch the job list is claimed in order under the
// library mutex, so every file is scanned by one thread exactly once.
//
// Progress logs: every thread of a scan appends to "<init>/<thread>_<batch>.vklog" (batch = the
// start time "%Y%m%d%H%M%S"), first a line describing the batch (input and result folders, filter,
// modes), then one line per finished file. Result files are written without a flush to the disk of
// their own; a thread's finished files are handed in batches (every kLogBatch files or kLogSeconds)
// to the batch's log writer, a thread of its own that syncs the file system once for every batch
// handed to it since its last sync and only then appends their lines, so a logged file's result is
// on the disk and no scan thread waits for the disk. A scan that ends removes its logs once its
// table is on the disk (before the merged result files are removed); when every job was done, the
// files finished after the threads' last handed batches are never logged (a scan stopped before its
// table is on the disk scans them again). The logs left are those of interrupted scans, and a resumed scan
// takes the newest of them, walks the same folder again and skips every file that its logs list as
// finished (files finished after the last logged batch are scanned again and their results
// replaced, never added twice). A running scan holds an exclusive lock (flock) on each of its logs,
// so a resume in another process passes over a scan that is still running.
//
// Merge: every result file below the folder is read. A scan thread keeps the records of each result
// file it writes with the file's identity (device, inode, size, modification time): the records as
// the engine wrote them when every text of theirs comes back from the file unchanged (the
// characters that do are tried once a scan), else the file read back while it is still in the page
// cache; the merge takes those records for a file whose identity
// is unchanged and reads the other files (earlier scans', a resumed scan's first part, files put
// there by hand) on several threads. The records are put in the order of the sorted file names
// either way, so the table is the same as one made by reading every file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <climits>
#include <condition_variable>
#include <deque>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BatchFiles.h"
#include "VorskDir.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/TableIO.h"
#include "base/CallerEncoding.h"
#include "edge/EdgeCall.h"
#include "docextract/BrowseDir.h"
#include "docextract/FileInfo.h"
#include "docextract/FileParser.h"
#include "ScanResult.h"
#include "Vorsk.h"
#include "VorskGlobals.h"
#include "VorskLibrary.h"

namespace {

const int kMaxThreads = 64;
const int kMaxDecryptThreads = 10;
const char kLogExt[] = ".vklog";
const int kRemoveThreads = 8;    // threads that remove merged result files
const size_t kLogBatch = 64;     // finished files a thread logs at once
const double kLogSeconds = 2.0;  // or after this long
// Result names (without ".vk" and a writer's temporary suffix) longer than this are shortened to a
// readable prefix and a hash of the whole name, so that every input path has a result file.
const size_t kMaxResultName = 200;
const size_t kResultPrefix = 160;

// Progress messages go to the library's log, never to the caller's standard output.
void Progress(const std::string& sMessage) { WriteLog(sMessage); }

std::mutex g_mutexBatch;  // one batch at a time; VK_MergeResult waits for a running batch

// Result files written by this library's directory scans (real paths): the only files a merge
// removes. Guarded by g_mutexOwn.
std::set<std::string> g_setOwnResults;
std::mutex g_mutexOwn;

std::string RealPath(const std::string& sPath) {
  char* p = realpath(sPath.c_str(), nullptr);
  if (p == nullptr) return sPath;
  std::string s(p);
  std::free(p);
  return s;
}

// The real path of a file: for a file right below a folder named by its real path, the name
// itself unless the file is a symbolic link (one look-up instead of one per folder of the path).
// pStat, when given, receives the file's status where that one look-up found it no link (it is left
// as it was otherwise).
std::string RealPathIn(const std::string& sRealFolder, const std::string& sFile, struct stat* pStat = nullptr) {
  const size_t n = sRealFolder.size();
  struct stat st;
  if (n > 0 && sFile.size() > n + 1 && sFile.compare(0, n, sRealFolder) == 0 && sFile[n] == '/' &&
      sFile.find('/', n + 1) == std::string::npos && lstat(sFile.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    if (pStat != nullptr) *pStat = st;
    return sFile;
  }
  return RealPath(sFile);
}

void RememberOwnResult(const std::string& sFolder, const std::string& sPath, struct stat* pStat = nullptr) {
  const std::string sReal = RealPathIn(sFolder, sPath, pStat);
  std::lock_guard<std::mutex> lock(g_mutexOwn);
  g_setOwnResults.insert(sReal);
}

std::string Now(const char* sFormat) {
  const time_t t = time(nullptr);
  struct tm tmNow;
  localtime_r(&t, &tmNow);
  char buf[64];
  strftime(buf, sizeof buf, sFormat, &tmNow);
  return buf;
}

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An absolute folder name: the name as given when it exists, else its local-code-set form; made
// absolute against the current directory (which the library never changes), and resolved ("..",
// "." and links) when it exists, as the directory walk names the files below it.
std::string FolderName(const char* sPath) {
  std::string sName;
  GetAnsiFilename(sPath != nullptr ? sPath : "", sName, false);
  if (sName.empty()) return sName;
  if (sName[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) sName = std::string(cwd) + "/" + sName;
  }
  return StripSlash(RealPath(sName));
}

// The whole content of a file as bytes (NUL bytes kept); false when it cannot be read.
bool ReadBytes(const std::string& sFile, std::string& sBytes) {
  sBytes.clear();
  FILE* fp = std::fopen(sFile.c_str(), "rb");
  if (fp == nullptr) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) sBytes.append(buf, n);
  const bool bOk = std::ferror(fp) == 0;
  std::fclose(fp);
  return bOk;
}

bool WriteBytes(const std::string& sFile, const std::string& sBytes) {
  CTableWriter writer;
  return writer.Open(sFile.c_str()) && writer.WriteBytes(sBytes.data(), sBytes.size()) && writer.Commit();
}

// ---- progress logs ----

// "<time>: <json>\n"
std::string LogLine(const Json::Value& root) { return Now("%Y-%m-%d %H:%M:%S") + ": " + WriteCompactJson(root); }

Json::Value BatchHeader(const BatchLog& batch) {
  Json::Value root;
  root["batch"] = batch.sBatch;
  root["input"] = batch.sInput;
  root["output"] = batch.sOutput;
  root["filter"] = batch.sFilter;
  root["encript"] = batch.bEncript;
  root["scan_mode"] = batch.nScanMode;
  return root;
}

// The batch of a log file name "<thread>_<batch>.vklog"; "" for other names.
std::string BatchOfLog(const std::string& sName) {
  const size_t n = sName.size();
  const size_t ext = sizeof kLogExt - 1;
  if (n <= ext || sName.compare(n - ext, ext, kLogExt) != 0) return "";
  const size_t us = sName.find('_');
  if (us == std::string::npos || us == 0 || us + 1 >= n - ext) return "";
  for (size_t i = 0; i < us; ++i) {
    if (sName[i] < '0' || sName[i] > '9') return "";
  }
  return sName.substr(us + 1, n - ext - us - 1);
}

// The log files in the init folder, by batch, each batch's in order of their names. Only the init
// folder itself holds the logs: its own entries are read, not the folders below it (the data).
std::map<std::string, std::vector<std::string>> FindLogs(const std::string& sInitDir) {
  std::map<std::string, std::vector<std::string>> logs;
  const std::string sFolder = StripSlash(sInitDir);
  DIR* pDir = opendir(sFolder.c_str());
  if (pDir == nullptr) return logs;
  while (const struct dirent* pEntry = readdir(pDir)) {
    const std::string sBatch = BatchOfLog(pEntry->d_name);
    if (sBatch.empty()) continue;
    const std::string sFile = sFolder + "/" + pEntry->d_name;
    struct stat st;
    if (stat(sFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) logs[sBatch].push_back(sFile);
  }
  closedir(pDir);
  for (auto& entry : logs) std::sort(entry.second.begin(), entry.second.end());
  return logs;
}

// Reads the logs of one batch. A line cut short by a crash is passed over.
bool ReadBatch(const std::string& sBatch, const std::vector<std::string>& vecLogs, BatchLog& batch) {
  batch = BatchLog();
  batch.sBatch = sBatch;
  batch.vecLogs = vecLogs;
  bool bHeader = false;
  for (const std::string& log : vecLogs) {
    std::string sText;
    if (ReadBytes(log, sText) && ParseBatchLog(sText, batch)) bHeader = true;
  }
  return bHeader;
}

// ---- result files ----

// The records of one result file as read, and the file's identity when it was read.
struct ResultRead {
  dev_t nDev = 0;
  ino_t nIno = 0;
  off_t nSize = -1;
  struct timespec tModified = {0, 0};
  bool bRead = false;   // read whole, every line a record: a merge may remove the file
  std::vector<_tScanResult> records;

  bool SameFile(const struct stat& st) const {
    return st.st_dev == nDev && st.st_ino == nIno && st.st_size == nSize && st.st_mtim.tv_sec == tModified.tv_sec &&
           st.st_mtim.tv_nsec == tModified.tv_nsec;
  }
};

// The library's answers, and so the result files, are UTF-8 for encodings 1, 4, 5 and -1.
bool ResultsInUtf8() { return IsUtf8Encoding(VorskEncodeType()) || VorskEncodeType() == kEncodeDetect; }

// A record's line in a result file as a scan writes it, with the byte-order mark that starts a
// result file of UTF-8 records ("" for a record without hits).
std::string ResultLine(CVorsk& worker, _tScanResult& record) {
  const char* sLine = worker.WriteJson(record);
  if (sLine == nullptr || sLine[0] == 0) return "";
  return std::string(ResultFileHasBOM(VorskEncodeType()) ? "\xEF\xBB\xBF" : "") + sLine + "\n";
}

// Reads one result file into read (its records and identity); bRead is false when it could not be
// read or a line was no record (the records of the other lines are kept). A scrambled result file
// (its first unit does not start with "{") is unscrambled first.
void ReadResult(const std::string& sFile, ResultRead& read) {
  read = ResultRead();
  const int fd = open(sFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  std::string sText;
  bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (bOk) {
    // Its size first; a file grown since is read on to its end.
    sText.resize(static_cast<size_t>(st.st_size));
    size_t nHave = 0;
    char buf[4096];
    for (;;) {
      const bool bInto = nHave < sText.size();
      const ssize_t n = bInto ? ::read(fd, &sText[nHave], sText.size() - nHave) : ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        bOk = n == 0;
        break;
      }
      if (!bInto) sText.append(buf, static_cast<size_t>(n));
      nHave += static_cast<size_t>(n);
    }
    sText.resize(nHave);
  }
  close(fd);
  if (!bOk || sText.empty()) return;
  read.nDev = st.st_dev;
  read.nIno = st.st_ino;
  read.nSize = st.st_size;
  read.tModified = st.st_mtim;
  const size_t nStart = sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (nStart < sText.size() && sText[nStart] != '{' && std::strchr(" \t\r\n", sText[nStart]) == nullptr) {
    sText = DescrambleResultText(sText, GetResultFileKey());
  }
  read.bRead = ParseResultText(std::move(sText), ResultsInUtf8(), read.records);
}

// Keeps the records a scan thread has just written to a result file as the file's read: when every
// one of them would come back from the file as it stands (else false, and the file is to be read).
// The records keep what the ranked table shows; their rule texts are dropped. stKnown: the file's
// status if the caller has just read it (st_nlink 0: not read, looked up here).
bool KeepWritten(const std::string& sFile, std::vector<_tScanResult>& records, const CResultCharset& charset,
                 const struct stat& stKnown, ResultRead& read) {
  read = ResultRead();
  struct stat st = stKnown;
  if (records.empty() || (st.st_nlink == 0 && stat(sFile.c_str(), &st) != 0) || !S_ISREG(st.st_mode)) return false;
  for (const _tScanResult& record : records) {
    if (!charset.ComesBack(record)) return false;
  }
  read.nDev = st.st_dev;
  read.nIno = st.st_ino;
  read.nSize = st.st_size;
  read.tModified = st.st_mtim;
  read.bRead = true;
  // Moved one by one into room of their number: records keeps its room for the next file.
  read.records.reserve(records.size());
  for (_tScanResult& record : records) {
    record.vecRule.clear();
    read.records.push_back(std::move(record));
  }
  records.clear();
  return true;
}

// Result files a directory scan's threads read back as they wrote them, by path.
using KeptResults = std::unordered_map<std::string, ResultRead>;

// ---- the scan threads ----

struct Job {
  _tFileBasicInfo file;
  std::string dsnFile;
  bool bDone = false;  // claimed by a thread
};

// Makes the results written so far durable: the result folder's file system is synced (one call
// for many files, instead of one flush per file).
void SyncResults(int nOutputFd) {
  if (nOutputFd >= 0) {
    syncfs(nOutputFd);
  } else {
    sync();
  }
}

// Finished files handed over by one scan thread, to be logged once their results are on the disk.
struct LogBatch {
  FILE* fpLog = nullptr;  // the thread's log (null: none could be opened)
  std::vector<std::pair<const Job*, bool>> files;  // finished job, and whether it has a result file
};

// The log lines of a finished file: its description, and its result file when one was written.
std::string FinishedLine(const Job& job, bool bWritten) {
  Json::Value root;
  job.file.WriteJson(root);
  if (bWritten) root["result"] = job.dsnFile;
  return LogLine(root);
}

// The loop of a thread that works off a queue: waits until the queue holds items or bEnd is set
// (both under mutex, wake notified), takes every item and works them off (take(items)) with the
// mutex released; returns once bEnd is set and the queue is empty.
template <typename Queue, typename Take>
void TakeUntilEnd(std::mutex& mutex, std::condition_variable& wake, Queue& queue, const bool& bEnd, Take take) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait(lock, [&] { return bEnd || !queue.empty(); });
    if (queue.empty()) return;
    Queue items;
    items.swap(queue);
    lock.unlock();
    take(items);
    lock.lock();
  }
}

// The log writer of a scan: takes the batches the scan threads hand over, syncs the file system
// once for all batches handed over since its last sync, then appends their lines to the threads'
// logs (each flushed and synced). Runs until Finish, which logs what is left.
class LogWriter {
 public:
  explicit LogWriter(int nOutputFd) : m_nOutputFd(nOutputFd), m_thread([this] { Run(); }) {}
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;
  ~LogWriter() { Finish(); }

  void Hand(LogBatch&& batch) {
    if (batch.files.empty()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(std::move(batch));
    }
    m_wake.notify_one();
  }
  // Logs every batch handed over and ends the writer's thread.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnd = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Run() {
    TakeUntilEnd(m_mutex, m_wake, m_queue, m_bEnd, [this](const std::deque<LogBatch>& batches) {
      // Every result of these batches was written before it was handed over: one sync covers all.
      SyncResults(m_nOutputFd);
      std::set<FILE*> written;
      for (const LogBatch& batch : batches) {
        if (batch.fpLog == nullptr) continue;
        for (const auto& file : batch.files) {
          const std::string line = FinishedLine(*file.first, file.second);
          std::fwrite(line.data(), 1, line.size(), batch.fpLog);
        }
        written.insert(batch.fpLog);
      }
      for (FILE* fp : written) {
        std::fflush(fp);
        fsync(fileno(fp));
      }
    });
  }

  int m_nOutputFd;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<LogBatch> m_queue;
  bool m_bEnd = false;
  std::thread m_thread;  // last: starts once the members above are made
};

struct ScanBatch {
  BatchLog log;
  std::string sInitDir;
  std::vector<Job> jobs;
  std::vector<FILE*> vecLogFiles;  // per thread, locked; null when a log could not be opened
  int nOutputFd = -1;              // the result folder, for syncing its file system
  LogWriter* pLogWriter = nullptr;
  std::vector<std::vector<std::pair<std::string, ResultRead>>> kept;  // per thread: results kept
  std::vector<LogBatch> rest;      // per thread: finished files not handed to the log writer
  std::vector<int> handles;        // per thread: its instance (-1: none), deleted by WriteThreadStats
  CResultCharset charset;          // what comes back from a result file as written
  std::once_flag charsetProbed;
  size_t nNext = 0;              // next job to claim (under g_mutexVK)
  std::atomic<bool> bStop{false};  // set when a thread could not be started
  size_t nFinished = 0;          // jobs finished (under g_mutexVK)
  size_t nFailed = 0;            // jobs whose result could not be written (under g_mutexVK)
};

void FileScanThread(ScanBatch* pBatch, int nThread) {
  ScanBatch& batch = *pBatch;
  const std::string sThread = std::to_string(nThread);
  Progress("Thread " + sThread + " started!");
  FILE* fpLog = static_cast<size_t>(nThread) < batch.vecLogFiles.size() ? batch.vecLogFiles[static_cast<size_t>(nThread)] : nullptr;
  if (fpLog != nullptr) {
    const std::string header = LogLine(BatchHeader(batch.log));
    std::fwrite(header.data(), 1, header.size(), fpLog);
    std::fflush(fpLog);
  }
  std::vector<std::pair<std::string, ResultRead>>& kept = batch.kept[static_cast<size_t>(nThread)];
  // Finished files not handed to the log writer yet.
  LogBatch pending;
  pending.fpLog = fpLog;
  auto tLogged = std::chrono::steady_clock::now();
  auto handPending = [&]() {
    batch.pLogWriter->Hand(std::move(pending));
    pending = LogBatch();
    pending.fpLog = fpLog;
    tLogged = std::chrono::steady_clock::now();
  };
  std::vector<_tScanResult> records;  // of the file being scanned
  const int handle = VorskLibrary().batch.newInstance(0);
  while (handle >= 0 && !batch.bStop) {
    Job* job = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_mutexVK);
      if (batch.nNext < batch.jobs.size()) {
        job = &batch.jobs[batch.nNext++];
        job->bDone = true;
      }
    }
    if (job == nullptr) break;
    const std::string& sFile = job->file.filename;
    bool bWritten = false;
    bool bFailed = false;
    records.clear();
    WithVorskWorkerQuiet(handle, [&](CVorsk& worker) {
      if (batch.log.nScanMode == 0) {
        std::call_once(batch.charsetProbed, [&] {
          // Tried once a start of the library (about 130M instructions), not once a scan.
          std::unique_ptr<CResultCharset>& pKnown = VorskLibrary().pResultCharset;
          if (pKnown == nullptr) {
            pKnown.reset(new CResultCharset);
            pKnown->Probe([&worker](_tScanResult& record) { return ResultLine(worker, record); }, ResultsInUtf8());
          }
          batch.charset = *pKnown;
        });
        int nHitLines = 0;
        const int nResult = worker.ScanLine(sFile.c_str(), job->dsnFile.c_str(), batch.log.bEncript != 0, 0,
                                            &nHitLines, &records);
        bFailed = nResult == -3;
        bWritten = nResult == 0 && nHitLines > 0;
      } else {
        const char* sAnswer = worker.ScanFileDetail(sFile.c_str());
        if (sAnswer != nullptr && sAnswer[0] != 0) {
          std::string sUnit = ResultFileHasBOM(VorskEncodeType()) ? "\xEF\xBB\xBF" : "";
          sUnit += sAnswer;
          sUnit += "\n";
          CTableWriter writer;
          writer.SetSync(false);
          bWritten = writer.Open(job->dsnFile.c_str(), false) && writer.WriteBytes(sUnit.data(), sUnit.size()) &&
                     writer.Commit();
          bFailed = !bWritten;
        }
      }
    });
    if (bWritten) {
      // The look-up that names it also gives its identity for the kept records.
      struct stat st {};
      RememberOwnResult(batch.log.sOutput, job->dsnFile, &st);
      // Its records as written, or read back at once from the page cache: the merge need not
      // read it again.
      kept.emplace_back(job->dsnFile, ResultRead());
      if (!KeepWritten(job->dsnFile, records, batch.charset, st, kept.back().second)) {
        ReadResult(job->dsnFile, kept.back().second);
      }
    }
    {
      std::lock_guard<std::mutex> lock(g_mutexVK);
      const size_t nCount = ++g_iProcessCount;
      if (bFailed) {
        // Never listed as finished: a resume scans it again.
        ++batch.nFailed;
        ReportError("Error write VK result " + job->dsnFile + " for " + sFile);
        continue;
      }
      ++batch.nFinished;
      char sLine[64];
      std::snprintf(sLine, sizeof sLine, "\t%zu/%zu(from thread ", nCount, g_iTotalDocCount);
      Progress(sLine + sThread + ")\t" + sFile + " finished!");
    }
    pending.files.emplace_back(job, bWritten);
    if (pending.files.size() >= kLogBatch ||
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tLogged).count() >= kLogSeconds) {
      handPending();
    }
  }
  batch.rest[static_cast<size_t>(nThread)] = std::move(pending);
  // Its statistics are written and added up once every thread is done (WriteThreadStats).
  batch.handles[static_cast<size_t>(nThread)] = handle;
  Progress("Thread " + sThread + " end!");
}

// Writes instance 0's statistics (the sum of every scan's) to KeyStat.xls in a result folder.
void WriteKeyStat(const std::string& sPath) {
  WithVorskWorkerQuiet(0, [&](CVorsk& first) { first.FreqStat((sPath + "/KeyStat.xls").c_str()); });
}

// Once a scan's threads are done: writes each thread's statistics to
// "<result folder>/<thread>_<batch>_KeyStat.xls", adds them to instance 0 and deletes the
// thread's instance, then writes KeyStat.xls.
void WriteThreadStats(ScanBatch& batch) {
  for (size_t i = 0; i < batch.handles.size(); ++i) {
    if (batch.handles[i] < 0) continue;
    const std::string sStat = batch.log.sOutput + "/" + std::to_string(i) + "_" + batch.log.sBatch + "_KeyStat.xls";
    VorskLibrary().batch.addStat(sStat.c_str(), batch.handles[i]);
    VorskLibrary().batch.deleteInstance(batch.handles[i]);
  }
  WriteKeyStat(batch.log.sOutput);
}

// Starts n threads on body; when a start fails, stop is raised, the threads already started are
// joined, and the answer is false.
template <typename Body>
bool RunThreads(int n, std::atomic<bool>& stop, Body body) {
  std::vector<std::thread> threads;
  bool bOk = true;
  for (int i = 0; i < n; ++i) {
    try {
      threads.emplace_back(body, i);
      Progress("create thread : " + std::to_string(i));
    } catch (const std::exception& e) {
      ReportError(std::string("can't create thread: ") + e.what());
      stop = true;
      bOk = false;
      break;
    }
  }
  for (std::thread& t : threads) t.join();
  return bOk;
}

// ---- merge ----

bool EndsWith(const std::string& s, const char* sEnd) {
  const size_t n = std::strlen(sEnd);
  return s.size() >= n && s.compare(s.size() - n, n, sEnd) == 0;
}

// The result files below a folder: the ".vk" files, and the ".vk.txt" files that descrambling
// writes (unless the ".vk" file they came from lies beside them, which is read instead).
std::vector<std::string> ResultFiles(const std::string& sPath) {
  std::vector<std::string> found;
  gfn_vScanFiles(sPath.c_str(), found, ".vk;.txt");
  std::set<std::string> setFound(found.begin(), found.end());
  std::vector<std::string> files;
  for (const std::string& file : found) {
    if (EndsWith(file, ".vk") || (EndsWith(file, ".vk.txt") && setFound.count(file.substr(0, file.size() - 4)) == 0)) {
      files.push_back(file);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs body(i) for every i below n on up to nThreads threads (the calling one among them).
template <typename Body>
void ForEachOnThreads(size_t n, int nThreads, Body body) {
  std::atomic<size_t> next{0};
  auto run = [&]() {
    for (size_t i = next++; i < n; i = next++) body(i);
  };
  std::vector<std::thread> threads;
  const size_t nExtra = std::min<size_t>(static_cast<size_t>(std::max(nThreads, 1)), n) - (n > 0 ? 1 : 0);
  for (size_t k = 0; k < nExtra; ++k) {
    try {
      threads.emplace_back(run);
    } catch (const std::exception&) {
      break;  // the threads started (or the calling one alone) do the work
    }
  }
  run();
  for (std::thread& t : threads) t.join();
}

// The places of the records in the table's order: ranked (_tScanResult::operator<), then by file
// and line, then as read (the order a stable sort gives). Parts are sorted on the threads and then
// merged pairwise, also on the threads.
std::vector<size_t> TableOrder(const std::vector<const _tScanResult*>& records, int nThreads) {
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto less = [&records](size_t i, size_t k) {
    const _tScanResult& a = *records[i];
    const _tScanResult& b = *records[k];
    if (a < b) return true;
    if (b < a) return false;
    if (a.filename != b.filename) return a.filename < b.filename;
    if (a.line_id != b.line_id) return a.line_id < b.line_id;
    return i < k;
  };
  // Parts of at least 2,048 keys, a power of two of them (merged in rounds of pairs).
  size_t nParts = 1;
  while (nParts * 2 <= static_cast<size_t>(std::max(nThreads, 1)) && order.size() / (nParts * 2) >= 2048) nParts *= 2;
  std::vector<size_t> bounds(nParts + 1);
  for (size_t k = 0; k <= nParts; ++k) bounds[k] = k * order.size() / nParts;
  ForEachOnThreads(nParts, nThreads, [&](size_t k) { std::sort(order.begin() + bounds[k], order.begin() + bounds[k + 1], less); });
  for (size_t step = 1; step < nParts; step *= 2) {
    ForEachOnThreads(nParts / (step * 2), nThreads, [&](size_t m) {
      const size_t k = m * step * 2;
      std::inplace_merge(order.begin() + bounds[k], order.begin() + bounds[k + step], order.begin() + bounds[k + step * 2], less);
    });
  }
  return order;
}

// Removes files (and closes removed ones) and releases their disk blocks later, on a thread of its
// own. On a file system that discards the blocks of a removed file (ext4 mounted with "discard"),
// the last close of a removed file waits for the disk: the file is held open (O_PATH) while its
// name is removed, and the thread closes it; the name is gone when Remove returns. At most a quarter of the process's
// open-file limit is held (and at most kMaxHeld): beyond that, or when a file cannot be held, the
// removal releases the blocks at once. The thread ends with the library (in the process that
// started it: a forked child has none).
class BlockReleaser {
 public:
  static BlockReleaser& Instance() {
    static BlockReleaser releaser;
    return releaser;
  }
  BlockReleaser(const BlockReleaser&) = delete;
  BlockReleaser& operator=(const BlockReleaser&) = delete;
  ~BlockReleaser() {
    if (m_pThread == nullptr || m_nPid.load() != getpid()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnd = true;
    }
    m_wake.notify_one();
    m_pThread->join();
    delete m_pThread;
  }

  // Closes fd on the releaser's thread (at once when there is no room).
  void Close(int fd) {
    if (Hold()) {
      Queue(fd);
    } else {
      close(fd);
    }
  }

  // As unlink: 0 when the name was removed, else -1 with errno.
  int Remove(const std::string& sFile) {
    if (!Hold()) return unlink(sFile.c_str());
    const int fd = open(sFile.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      Let();
      return unlink(sFile.c_str());
    }
    if (unlink(sFile.c_str()) != 0) {
      const int nError = errno;
      close(fd);
      Let();
      errno = nError;
      return -1;
    }
    Queue(fd);
    return 0;
  }

 private:
  static constexpr size_t kMaxHeld = 4096;

  BlockReleaser() {
    struct rlimit limit;
    m_nMaxHeld = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                     ? std::min<size_t>(kMaxHeld, static_cast<size_t>(limit.rlim_cur) / 4)
                     : kMaxHeld;
  }
  // Counts one more held file when there is room for it (and the thread runs). A forked child of
  // a process whose thread runs never takes the lock (the thread may have held it at the fork):
  // it has no room.
  bool Hold() {
    const pid_t nPid = m_nPid.load();
    if (nPid != 0 && nPid != getpid()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nHeld >= m_nMaxHeld) return false;
    if (m_pThread == nullptr) {
      try {
        m_pThread = new std::thread([this] { Run(); });
        m_nPid = getpid();
      } catch (const std::exception&) {
        m_nMaxHeld = 0;  // no thread: every removal releases its blocks itself
        return false;
      }
    }
    ++m_nHeld;
    return true;
  }
  // Hands a held file to the thread.
  void Queue(int fd) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_held.push_back(fd);
    }
    m_wake.notify_one();
  }
  // Gives back the room Hold counted.
  void Let() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nHeld > 0) --m_nHeld;
  }
  void Run() {
    TakeUntilEnd(m_mutex, m_wake, m_held, m_bEnd, [this](const std::vector<int>& fds) {
      for (const int fd : fds) {
        close(fd);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nHeld;
      }
    });
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<int> m_held;   // removed files held open, to be closed
  size_t m_nHeld = 0;        // held or about to be
  size_t m_nMaxHeld = 0;
  bool m_bEnd = false;
  std::thread* m_pThread = nullptr;  // never destroyed in a forked child, where it does not run
  std::atomic<pid_t> m_nPid{0};      // the process that started the thread
};

// Merges the result files below a folder into Result.xls (the statistics are the caller's),
// then removes the result files read whole that this library wrote. pKept: results the scan
// threads read back as they wrote them; nThreads: threads that read the other files; tableWritten:
// called once Result.xls is in place, before any result file is removed.
int MergeDir(const std::string& sPath, KeptResults* pKept, int nThreads,
             const std::function<void()>& tableWritten = [] {}) {
  const std::vector<std::string> files = ResultFiles(sPath);
  // Each file's records: kept ones when the file is the one read back, else read now.
  std::vector<ResultRead> reads(files.size());
  std::vector<ResultRead*> from(files.size(), nullptr);
  ForEachOnThreads(files.size(), nThreads, [&](size_t i) {
    if (pKept != nullptr) {
      const auto it = pKept->find(files[i]);
      struct stat st;
      if (it != pKept->end() && stat(files[i].c_str(), &st) == 0 && it->second.SameFile(st)) {
        from[i] = &it->second;
        return;
      }
    }
    ReadResult(files[i], reads[i]);
    from[i] = &reads[i];
  });
  // The records stay where they were read or kept: the table is made from their places (a record
  // is many texts: moving it is moving them).
  size_t nRecords = 0;
  for (const ResultRead* read : from) nRecords += read->records.size();
  std::vector<const _tScanResult*> records;
  records.reserve(nRecords);
  std::vector<std::string> vecRead;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const _tScanResult& record : from[i]->records) records.push_back(&record);
    if (from[i]->bRead) vecRead.push_back(files[i]);
  }
  Progress("Merged " + std::to_string(vecRead.size()) + " result files of " + sPath);
  // The order of the records: ranked, then by file and line, so that the table does not depend on
  // which thread wrote which file.
  const std::vector<size_t> order = TableOrder(records, nThreads);
  // The rows are made in parts on the threads and written in order.
  const size_t nParts = std::min<size_t>(static_cast<size_t>(std::max(nThreads, 1)) * 4, order.size() / 256 + 1);
  std::vector<std::string> parts(nParts);
  ForEachOnThreads(nParts, nThreads, [&](size_t k) {
    for (size_t i = k * order.size() / nParts; i < (k + 1) * order.size() / nParts; ++i) {
      AppendResultRow(parts[k], i + 1, *records[order[i]]);
    }
  });
  CTableWriter writer;
  if (!writer.Open((sPath + "/Result.xls").c_str())) return -1;
  writer.Printf("%s", kResultTableHeader);
  for (const std::string& part : parts) writer.WriteBytes(part.data(), part.size());
  if (!writer.Commit()) return -1;
  tableWritten();
  // Only now that the table is in place: remove the result files read whole that this library
  // wrote, on kRemoveThreads threads at least (a removal that releases its blocks at once waits
  // for the disk); their blocks are released on the releaser's thread.
  BlockReleaser& releaser = BlockReleaser::Instance();
  ForEachOnThreads(vecRead.size(), std::max(nThreads, kRemoveThreads), [&](size_t i) {
    const std::string& file = vecRead[i];
    const std::string sReal = RealPathIn(sPath, file);
    bool bOwn = false;
    {
      std::lock_guard<std::mutex> lock(g_mutexOwn);
      bOwn = g_setOwnResults.erase(sReal) > 0;
    }
    if (bOwn && releaser.Remove(file) != 0) WriteError(file + ": " + std::strerror(errno));
  });
  return static_cast<int>(records.size());
}

// A new batch name: the start time, made unique against logs still lying in the init folder.
std::string NewBatchName(const std::string& sInitDir) {
  const auto logs = FindLogs(sInitDir);
  std::string sBatch = Now("%Y%m%d%H%M%S");
  while (logs.count(sBatch) != 0) sBatch += "a";
  return sBatch;
}

// Removes a batch's logs (synced files: their blocks are released on the releaser's thread).
void RemoveLogs(const std::string& sInitDir, const std::string& sBatch) {
  const auto logs = FindLogs(sInitDir);
  const auto it = logs.find(sBatch);
  if (it == logs.end()) return;
  for (const std::string& log : it->second) BlockReleaser::Instance().Remove(log);
}

// The open, locked log files of one batch, by name; closing them releases the locks.
class BatchLocks {
 public:
  BatchLocks() = default;
  BatchLocks(const BatchLocks&) = delete;
  BatchLocks& operator=(const BatchLocks&) = delete;
  ~BatchLocks() { Release(); }
  // Opens a log for appending and locks it; false when another scan holds its lock (or it cannot
  // be opened: then Open answers true with a null file, and the scan runs without that log).
  bool Lock(const std::string& sLog) {
    if (m_files.count(sLog) != 0) return true;
    FILE* fp = std::fopen(sLog.c_str(), "a");
    if (fp == nullptr) {
      ReportError("Error write VK log " + sLog);
      m_files[sLog] = nullptr;
      return true;
    }
    if (flock(fileno(fp), LOCK_EX | LOCK_NB) != 0) {
      std::fclose(fp);
      return false;
    }
    m_files[sLog] = fp;
    return true;
  }
  FILE* File(const std::string& sLog) const {
    const auto it = m_files.find(sLog);
    return it == m_files.end() ? nullptr : it->second;
  }
  // bLater: the files are closed on the block releaser's thread (logs just removed: the last close
  // releases their blocks); their locks are held until then.
  void Release(bool bLater = false) {
    for (auto& entry : m_files) {
      if (entry.second == nullptr) continue;
      const int fd = bLater ? dup(fileno(entry.second)) : -1;
      std::fclose(entry.second);
      if (fd >= 0) BlockReleaser::Instance().Close(fd);
    }
    m_files.clear();
  }

 private:
  std::map<std::string, FILE*> m_files;
};

std::string LogName(const std::string& sInitDir, int nThread, const std::string& sBatch) {
  return sInitDir + "/" + std::to_string(nThread) + "_" + sBatch + kLogExt;
}

// Reports the walk's progress to the library's log.
void WalkProgress(void*, const char* sInfo) { Progress(sInfo != nullptr ? sInfo : ""); }

}  // namespace

namespace vorsk {

int ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount, int bEncript,
            int scan_mode) {
  if (!IsVorskStarted()) {
    ReportError("Not Init, no operation!");
    return -1;
  }
  if (nThreadCount <= 0) {
    ReportError("nThreadCount must be positive, not " + std::to_string(nThreadCount));
    return -1;
  }
  std::lock_guard<std::mutex> batchLock(g_mutexBatch);
  ScanBatch batch;
  BatchLocks locks;
  batch.sInitDir = StripSlash(RealPath(VorskInitDir()));
  if (sInputDirPath == nullptr || sInputDirPath[0] == 0) {
    // Resume the newest interrupted scan, with its own folders, filter and modes: a scan whose logs
    // another running scan holds is not interrupted and is passed over.
    const auto logs = FindLogs(batch.sInitDir);
    bool bFound = false;
    bool bRunning = false;
    for (auto it = logs.rbegin(); it != logs.rend() && !bFound; ++it) {
      bool bLocked = true;
      for (const std::string& log : it->second) bLocked = bLocked && locks.Lock(log);
      if (!bLocked) {
        locks.Release();
        bRunning = true;
        continue;
      }
      if (ReadBatch(it->first, it->second, batch.log)) {
        bFound = true;
      } else {
        locks.Release();
      }
    }
    if (!bFound) {
      ReportError(std::string(bRunning ? "Only running directory scans, none interrupted, to resume in "
                                       : "No interrupted directory scan to resume in ") +
                  batch.sInitDir);
      return 0;
    }
    for (const std::string& sResult : batch.log.vecResults) RememberOwnResult("", sResult);
    Progress("\xB6\xCF\xB5\xE3\xD0\xF8\xC9\xA8\xA3\xAC" + batch.log.sBatch + ": " +
             std::to_string(batch.log.setFinished.size()));
  } else {
    batch.log.sInput = FolderName(sInputDirPath);
    batch.log.sOutput = FolderName(sResultPath);
    batch.log.sFilter = sFilter != nullptr ? sFilter : "";
    batch.log.bEncript = bEncript != 0 ? 1 : 0;
    batch.log.nScanMode = scan_mode;
    batch.log.sBatch = NewBatchName(batch.sInitDir);
  }
  if (batch.log.sOutput.empty() || !MakeFolders(batch.log.sOutput)) {
    ReportError("Cannot make result folder " + batch.log.sOutput);
    return -1;
  }
  batch.log.sOutput = StripSlash(RealPath(batch.log.sOutput));
  CBrowseDir* pBrowser = VorskBrowser();
  Progress("Start Browsing dir " + batch.log.sInput);
  if (pBrowser == nullptr || pBrowser->SetInitDir(batch.log.sInput.c_str()) != 1) {
    ReportError("Cannot open folder " + batch.log.sInput);
    return 0;
  }
  pBrowser->SetMinTimestamp(0);
  {
    CFileParser parser(true, 0);
    pBrowser->BeginBrowse(batch.log.sFilter.empty() ? parser.GetExtList() : batch.log.sFilter.c_str(), nullptr,
                          WalkProgress);
  }
  const std::vector<_tFileBasicInfo> found = pBrowser->Files();
  if (found.empty()) return 0;
  const std::string sRoot = batch.log.sInput + "/";
  for (const _tFileBasicInfo& file : found) {
    if (batch.log.setFinished.count(file.filename) != 0) continue;
    Job job;
    job.file = file;
    job.dsnFile = batch.log.sOutput + "/" + FittedName(EscapedName(file.filename, sRoot), kMaxResultName, kResultPrefix) + ".vk";
    batch.jobs.push_back(std::move(job));
  }
  // Several threads take the largest files first (documents and archives, whose extraction costs
  // the most, among them), so that no thread is left with a large file when the others run out of
  // files; equal sizes keep the walk's order.
  if (nThreadCount > 1) {
    std::stable_sort(batch.jobs.begin(), batch.jobs.end(),
                     [](const Job& a, const Job& b) { return a.file.size > b.file.size; });
  }
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_iTotalDocCount = batch.jobs.size();
    g_iProcessCount = 0;
  }
  Progress(batch.log.sBatch + ": Get files " + std::to_string(batch.jobs.size()) + ", ScanDir started!");
  const int n = static_cast<int>(std::min<size_t>(std::min(nThreadCount, kMaxThreads), std::max<size_t>(batch.jobs.size(), 1)));
  for (int i = 0; i < n; ++i) {
    const std::string sLog = LogName(batch.sInitDir, i, batch.log.sBatch);
    if (!locks.Lock(sLog)) {
      ReportError("Directory scan " + batch.log.sBatch + " is running in another process");
      return 0;
    }
    batch.vecLogFiles.push_back(locks.File(sLog));
  }
  batch.nOutputFd = open(batch.log.sOutput.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  batch.kept.resize(static_cast<size_t>(n));
  batch.rest.resize(static_cast<size_t>(n));
  batch.handles.assign(static_cast<size_t>(n), -1);
  bool bStarted = false;
  try {
    LogWriter logWriter(batch.nOutputFd);
    batch.pLogWriter = &logWriter;
    if (n == 1) {
      // One scan thread: the calling one, which waits for it anyway (its memory arena and caches
      // are those of the caller's own text scans).
      FileScanThread(&batch, 0);
      bStarted = true;
    } else {
      bStarted = RunThreads(n, batch.bStop, [&batch](int i) { FileScanThread(&batch, i); });
    }
    // The files the threads finished last are logged only when a job was left undone: with every
    // job done the logs stay until the table holding their records is on the disk (a scan stopped
    // before that scans them again on its resume), so neither they nor their results need to
    // reach the disk.
    if (batch.nFinished != batch.jobs.size()) {
      for (LogBatch& rest : batch.rest) logWriter.Hand(std::move(rest));
    }
    logWriter.Finish();
  } catch (const std::exception& e) {
    ReportError(std::string("can't create thread: ") + e.what());
  }
  batch.pLogWriter = nullptr;
  if (batch.nOutputFd >= 0) close(batch.nOutputFd);
  if (!bStarted) return -1;
  const bool bAllDone = batch.nFinished == batch.jobs.size();
  if (!bAllDone && batch.nFailed > 0) {
    ReportError(std::to_string(batch.nFailed) + " results could not be written to " + batch.log.sOutput +
                "; a resume scans those files again");
    edge::KeepLastError();
  }
  KeptResults kept;
  for (auto& results : batch.kept) {
    for (auto& result : results) kept[result.first] = std::move(result.second);
  }
  batch.kept.clear();
  // The logs stay until the table is on the disk: a scan stopped before that resumes with nothing
  // left to scan and merges every result file again. Once every job was done and the table holds
  // their records, the logs are no longer needed for a resumption.
  // The statistics are written beside the merge, on a thread of their own (joined at the latest
  // when the scan returns).
  std::thread stats;
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joinStats{stats};
  try {
    stats = std::thread([&batch] { WriteThreadStats(batch); });
  } catch (const std::exception&) {
    WriteThreadStats(batch);
  }
  MergeDir(batch.log.sOutput, &kept, n, [&] {
    if (bAllDone) RemoveLogs(batch.sInitDir, batch.log.sBatch);
    locks.Release(bAllDone);
  });
  locks.Release();
  const std::vector<std::string>& tooLong = pBrowser->TooLong();
  if (!tooLong.empty()) {
    ReportError(std::to_string(tooLong.size()) + " paths reach the system's path limit (" + std::to_string(PATH_MAX) +
                " bytes) and could not be opened through their folders either; their files were not scanned, the first: " + tooLong.front().substr(0, 240) + "...");
    edge::KeepLastError();
  }
  return static_cast<int>(found.size());
}

int MergeResult(const char* sPath) {
  std::lock_guard<std::mutex> batchLock(g_mutexBatch);
  const std::string sFolder = FolderName(sPath);
  if (sFolder.empty()) {
    ReportError("VK_MergeResult: no folder given");
    return -1;
  }
  WriteKeyStat(sFolder);
  return MergeDir(sFolder, nullptr, static_cast<int>(std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u)));
}

int Decrypt(const char* sInputDirPath, const char* sResultPath) {
  std::lock_guard<std::mutex> batchLock(g_mutexBatch);
  const std::string sInput = FolderName(sInputDirPath);
  const std::string sOutput = FolderName(sResultPath);
  std::vector<std::string> files;
  gfn_vScanFiles(sInput.c_str(), files, ".vk");
  if (sInput.empty() || files.empty()) return 0;
  if (!MakeFolders(sOutput)) {
    ReportError("Cannot make result folder " + sOutput);
    return 0;
  }
  struct DecryptJob {
    std::string sFile;
    std::string sDsn;
  };
  // Result files are named escaped already: only the folders below the input folder are escaped
  // again ("sub/a.vk" -> "sub%2Fa.vk.txt"); a name taken twice gets the hash of its path.
  std::vector<DecryptJob> jobs;
  std::set<std::string> setNames;
  for (const std::string& file : files) {
    std::string sName = FittedName(EscapedName(file, sInput + "/", false), kMaxResultName, kResultPrefix);
    if (!setNames.insert(sName).second) sName = FittedName(sName + std::string(kMaxResultName, '~'), 0, kResultPrefix);
    setNames.insert(sName);
    jobs.push_back({file, sOutput + "/" + sName + ".txt"});
  }
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_iTotalDocCount = jobs.size();
    g_iProcessCount = 0;
  }
  size_t nNext = 0;
  std::atomic<bool> stop{false};
  auto body = [&](int) {
    for (;;) {
      const DecryptJob* job = nullptr;
      {
        std::lock_guard<std::mutex> lock(g_mutexVK);
        if (!stop && nNext < jobs.size()) job = &jobs[nNext++];
      }
      if (job == nullptr) return;
      std::string sBytes;
      if (ReadBytes(job->sFile, sBytes) && !WriteBytes(job->sDsn, DescrambleResultText(sBytes, GetResultFileKey()))) {
        ReportError("Cannot write file " + job->sDsn);
      }
      std::lock_guard<std::mutex> lock(g_mutexVK);
      const size_t nCount = ++g_iProcessCount;
      char sLine[64];
      std::snprintf(sLine, sizeof sLine, "\t%zu/%zu\t", nCount, g_iTotalDocCount);
      Progress(sLine + job->sFile + " finished!");
    }
  };
  const int n = static_cast<int>(std::min<size_t>(kMaxDecryptThreads, jobs.size()));
  if (!RunThreads(n, stop, body)) return 0;
  return static_cast<int>(jobs.size());
}

}  // namespace vorsk
