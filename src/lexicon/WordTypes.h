// Words of the segmenter's road through a line: atoms, the cells of the word graph and the words
// of a path all share one record.
#pragma once

// One atom, one word of a graph cell, or one word of a path.
struct word_t {
  int handle = -1;          // core-dictionary handle (or a class entry's); -1 none
  int start = -1;           // byte offset of the first byte in the line
  int end = -1;             // byte offset just past the last byte
  double value = 0;         // path score; the shortest-path stage leaves the unigram count here
  unsigned char type = 255;   // atom type (the character class of the first character, or a rule's type)
  unsigned char POS_id = 255; // tag id; 255 none
};

using word_vector = word_t*;
// Cells of the word graph: cell (byte offset + 1) holds the words starting at that byte.
using word_graph = word_t**;

// Atom types set by rules rather than by character classes.
enum AtomType : unsigned char {
  ATOM_CARET_SPAN = 99,    // "^^ ... ^^" kept whole
  ATOM_PRIORITY_WORD = 101,  // user or field word taken before the class rules
  ATOM_PERSON = 102,       // a merged person word once tagged
  ATOM_ORGANIZATION = 103, // an organisation name joined from the words of its role run
  ATOM_PLACE = 104,        // a place name of several words (香港特别行政区) joined the same way
  ATOM_SENT_BEGIN = 120,
  ATOM_SENT_END = 121,
};
