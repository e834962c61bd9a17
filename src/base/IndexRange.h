// The range record that several handle-indexed tables keep per handle (the id maps, the bigram and
// part-of-speech tables of the segmenter): a start and an end (inclusive end, or a record count,
// as each table says); -1/-1 means "no records". Defined here once for the whole program.
#pragma once

struct index_t {
  int start = -1;
  int end = -1;
};
