// The processor's output word record, handed to callers byte for byte (count x 64 bytes).
#pragma once

#include <cstdint>

struct result_t {
  int32_t start;       // byte offset in the text (GBK, or the caller's text once mapped back)
  int32_t length;      // bytes
  char sPOS[40];       // tag name, NUL-terminated; empty when untagged
  int32_t iPOS;        // tag id
  int32_t word_ID;     // dictionary handle; -1 for class entries, blanks, breaks, user/field words
  int32_t word_type;   // Chinese: 0 ordinary, 1 user or field word, 2 person; English: shape code
  int32_t weight;      // truncated -1000 ln of the word's smoothed unigram probability
};
static_assert(sizeof(result_t) == 64, "result_t is an exchange record of 64 bytes");

// word_type of a Chinese word's record.
enum ResultWordType : int32_t {
  kWordOrdinary = 0,
  kWordUserOrField = 1,  // taken whole from the user or the field dictionary
  kWordPerson = 2,
};

// Copies a tag text into a record's 40-byte field: at most 39 bytes, never half a GBK character.
void CopyTagName(char (&sPOS)[40], const char* sText);
