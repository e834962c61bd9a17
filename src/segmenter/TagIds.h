// Tag ids with a fixed role in the code. Every id's name in each of the four tag sets, and the
// meaning of each id, are in data/tags.tsv, from which the tag-map files are generated; a test
// checks that the two agree.
#pragma once

enum TagId : unsigned char {
  TAG_LINE_BREAK = 1,        // blank runs and line breaks between pieces
  TAG_MORPHEME_NOUN = 4,     // 4, 12, 22, 41, 71: morphemes (one-character words of the corpus's
  TAG_MORPHEME_ADJ = 12,     //   Ng, Ag, Tg, Dg, g)
  TAG_MORPHEME_TIME = 22,
  TAG_MORPHEME_ADVERB = 41,
  TAG_MORPHEME_OTHER = 71,
  TAG_PREPOSITION = 9,       // English: 9, 10, 11 start no entity; 9 is tolerated inside one
  TAG_CONJUNCTION = 10,
  TAG_AUXILIARY = 11,
  TAG_NUMERAL = 18,
  TAG_DEFAULT = 21,          // words without records; tag texts missing from a map
  TAG_PERSON = 24,
  TAG_PERSON_TRANSLIT = 27,
  TAG_PERSON_JAPANESE = 28,
  TAG_PLACE = 29,
  TAG_PLACE_TRANSLIT = 30,
  TAG_ORGANIZATION = 31,
  TAG_PROPER = 32,
  TAG_NAME_PARTICLE = 34,    // English: of, de, van, von between the parts of a name
  TAG_ENGLISH_CLOSED_FIRST = 40,  // 40..50: capitalised English words with these tags start no entity
  TAG_ENGLISH_CLOSED_LAST = 50,
  TAG_TIME = 52,
  TAG_INITIAL = 54,          // English: single-letter initials, tolerated inside an entity
  TAG_ABBREVIATION = 74,
  TAG_PUNCT = 78,            // 78..92: punctuation subtypes; 78 is the default of punctuation atoms
  TAG_PUNCT_OPEN_BRACKET = 79,
  TAG_PUNCT_OPEN_QUOTE = 80,
  TAG_PUNCT_FULL_STOP = 81,
  TAG_PUNCT_QUESTION = 82,
  TAG_PUNCT_PERCENT = 83,    // 83, 84, 87 continue number runs
  TAG_PUNCT_COLON = 84,
  TAG_PUNCT_COMMA = 85,
  TAG_PUNCT_ENUM_COMMA = 86,
  TAG_PUNCT_MATH = 87,
  TAG_PUNCT_EXCLAMATION = 88,
  TAG_PUNCT_SEMICOLON = 89,
  TAG_PUNCT_ELLIPSIS = 90,
  TAG_PUNCT_CLOSE = 91,      // closing quotes and brackets: join the sentence before them
  TAG_PUNCT_DASH = 92,
  TAG_PUNCT_LAST = 92,
  TAG_LATIN = 93,            // Latin strings: the English parser chooses the tag at output
  TAG_URL = 96,
  TAG_EMAIL = 97,
  TAG_DOUBLE_SLASH = 98,
  TAG_SYMBOL = 99,
  TAG_TELEPHONE = 100,
  TAG_ID_CARD = 101,
  TAG_SENTENCE_BEGIN = 102,  // tag of the class entry 始##始
  TAG_SENTENCE_END = 103,    // tag of the class entry 末##末
  TAG_NONE = 255,
};
