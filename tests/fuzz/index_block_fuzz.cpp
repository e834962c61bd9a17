// Loading an arbitrary index file (the block files the clustering index spills and merges): a file
// that loads must give posting lists that lie inside the posting array; one that does not load
// must leave the index as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Indexer.h"
#include "dict/PDAT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CPDAT* dict = [] {
    auto* d = new CPDAT(1);
    for (int i = 0; i < 8; ++i) d->AddWord(("w" + std::to_string(i)).c_str(), i);
    d->AddWordComplete();
    return d;
  }();
  static const std::string path = "/tmp/index_block_fuzz." + std::to_string(getpid());
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  const bool written = fwrite(data, 1, size, fp) == size;
  if (fclose(fp) != 0 || !written) return 0;
  CIndexer index(dict, false, true);
  index.termid_indexing(1, 2, 3);
  if (!index.Load(path.c_str())) {
    if (index.IsReadOnly() || index.GetPostCount() != 1) __builtin_trap();
    return 0;
  }
  long long sum = 0;
  for (int id = -1; id <= index.GetIDCount(); ++id) {
    const int df = index.GetDF(id);
    const tINDEX_STRUCTURE* list = index.GetPostList(id);
    for (int k = 0; k < df; ++k) sum += static_cast<long long>(list[k].doc_id) + list[k].offset;  // read every posting (any int values)
  }
  tINDEX_STRUCTURE* result = nullptr;
  index.InterSection(0, 1, 1, result);
  free(result);
  return static_cast<int>(sum & 0);
}
