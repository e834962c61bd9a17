// Small record types shared by the lexicon tables (unigram, bigram, part-of-speech, id maps).
#pragma once

#include <functional>

// index_t (IndexRange.h): an inclusive range of record positions in the bigram table; in the
// part-of-speech table the second field is a record count instead. -1/-1 means "no records".
#include "base/IndexRange.h"

// One (handle, count) pair of a unigram table. Its own order is by handle; less_unigram_cmp orders
// by count, largest first.
struct unigram_elem {
  int handle = -1;
  int freq = 0;
  bool operator<(const unigram_elem& other) const { return handle < other.handle; }
};

bool less_unigram_cmp(const unigram_elem& a, const unigram_elem& b);

// One cell of the bigram table: the second word of a pair and the pair's count.
struct bigram_info {
  int handle2 = -1;
  int freq = 0;
};

// One tag record of a word: tag id (255 none) and how often the word carried it. Eight bytes in
// memory and on file (tag id, three unused bytes, count).
struct POS_info {
  unsigned char POS_id = 255;
  int freq = 0;
};

// A tag record together with the word's handle: the build and listing record of CPOS. Records
// equal in handle and tag are equivalent whatever their count.
struct POS_elem : POS_info {
  int handle = -1;
  bool operator<(const POS_elem& other) const {
    return handle != other.handle ? handle < other.handle : POS_id < other.POS_id;
  }
};

// The text of a word handle for the text exports. A word list, or any table of words indexed by
// handle, provides it; nullptr means "no text for this handle" and is written as an empty word.
using WordTextFn = std::function<const char*(int handle)>;

// The binary files store these records as plain int32 pairs and read them in one block.
static_assert(sizeof(index_t) == 8 && sizeof(bigram_info) == 8, "index_t and bigram_info are two int32 each");
