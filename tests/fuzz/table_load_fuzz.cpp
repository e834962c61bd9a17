// Loading arbitrary data-directory tables through the streaming table reader: the first byte picks
// the table (dictionary, tag records, counts, word list, map, word pairs), the rest is its file. A dictionary's
// file starts with 65536 character ids: the input gives a short list of (code, id) pairs instead
// (a count byte, then 3 bytes a pair: code low, code high, id as a signed byte; every other code
// -1), and the rest of the input follows the ids as it stands. A table that loads must answer every
// lookup inside its arrays (word pairs: the hash as the search in the ranges does); one that does
// not load must keep the table held before and leave a last-error text naming its file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "lexicon/Bigram.h"
#include "lexicon/POS.h"
#include "lexicon/Unigram.h"

namespace {

void PutInt32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}

// The dictionary file of the input: the expanded character ids, then the rest as it stands.
std::string DictionaryFile(const uint8_t* data, size_t size) {
  std::vector<int32_t> ids(65536, -1);
  size_t at = 0;
  const size_t pairs = size > 0 ? data[at++] : 0;
  for (size_t k = 0; k < pairs && at + 3 <= size; ++k, at += 3) {
    ids[data[at] | (data[at + 1] << 8)] = static_cast<int8_t>(data[at + 2]);
  }
  std::string file;
  file.reserve(4 * ids.size() + size);
  for (int32_t id : ids) PutInt32(file, id);
  if (at < size) file.append(reinterpret_cast<const char*>(data) + at, size - at);
  return file;
}

bool Write(const std::string& path, const void* data, size_t size) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  const bool written = fwrite(data, 1, size, fp) == size;
  return fclose(fp) == 0 && written;
}

void Check(bool b) {
  if (!b) __builtin_trap();
}

// A failed load leaves a last-error text that names the file.
void CheckFailure(const std::string& path) { Check(GetLastErrorMessage().find(path) != std::string::npos); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  if (size == 0) return 0;
  static const std::string path = "/tmp/table_load_fuzz." + std::to_string(getpid()) + ".bin";
  const int kind = data[0] % 6;
  ++data;
  --size;
  if (kind == 0) {
    const std::string file = DictionaryFile(data, size);
    if (!Write(path, file.data(), file.size())) return 0;
  } else if (!Write(path, data, size)) {
    return 0;
  }
  SetLastErrorMessage("");
  switch (kind) {
    case 0: {
      CPDAT dict(0);
      dict.AddWord("kept");
      dict.AddWordComplete();
      if (!dict.Load(path.c_str())) {
        CheckFailure(path);
        Check(dict.Find("kept") == 0);
        break;
      }
      const char* texts[] = {"", "a", "ab", "abc", "\xB0\xA1\xB0\xA2", "a b", "\x80\x01\x02\x03"};
      for (const char* t : texts) {
        dict.Find(t);
        dict.GetMaxWord(t, nullptr, nullptr);
      }
      for (int code = 0; code < 65536; code += 13) dict.Find(code);
      break;
    }
    case 1: {
      CPOS table;
      if (!table.Load(path.c_str())) {
        CheckFailure(path);
        Check(table.GetBound() == 0 && table.GetRecordCount() == 0);
        break;
      }
      for (int h = -1; h <= table.GetBound() + 1; ++h) {
        int n = 0;
        const POS_info* records = table.GetPOS(h, &n);
        for (int i = 1; i < n; ++i) Check(records[i - 1].POS_id < records[i].POS_id);
        table.GetPOSFreq(h, 3);
        table.GetMaxPOS(h);
      }
      break;
    }
    case 2: {
      CUnigram table;
      if (!table.Load(path.c_str())) {
        CheckFailure(path);
        break;
      }
      for (int h = -1; h <= table.GetBound() + 1; ++h) table.GetFreq(h);
      break;
    }
    case 3: {
      CWordList list(false);
      if (!list.Load(path.c_str())) {
        CheckFailure(path);
        break;
      }
      for (int h = -1; h <= list.GetBound() + 1; ++h) Check(std::string(list.GetWord(h)).size() <= size);
      break;
    }
    case 5: {
      CBigram table(true, 0);
      if (!table.Load(path.c_str())) {
        CheckFailure(path);
        Check(table.GetCellCount() == 0 && table.GetFreq(0, 0) == 0);
        break;
      }
      const int last = table.GetBound() + 1 < 200 ? table.GetBound() + 1 : 200;
      std::vector<int> first, second, freq;
      for (int h1 = -1; h1 <= last; ++h1) {
        for (int h2 = -1; h2 <= last; ++h2) {
          first.push_back(h1);
          second.push_back(h2);
          freq.push_back(table.SearchFreq(h1, h2));
          Check(table.GetFreq(h1, h2) == freq.back());
        }
      }
      std::vector<int> batch(first.size(), -1);
      table.GetFreqs(first.data(), second.data(), batch.data(), batch.size());
      Check(batch == freq);
      break;
    }
    default: {
      CIDMaps map;
      if (!map.Load(path.c_str())) {
        CheckFailure(path);
        break;
      }
      for (int h = -1; h <= map.GetBound() + 1; ++h) {
        int n = 0;
        const idmaps_info* targets = map.GetMaps(h, &n);
        for (int i = 0; i < n; ++i) Check(targets[i].handle2 >= -1);
        map.GetMapID(h);
        std::vector<int> similar;
        map.GetSimMaps(h, similar);
      }
      break;
    }
  }
  return 0;
}
