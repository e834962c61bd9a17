// Dictionaries of the core that the segmenter's stages consult besides their own tables. The core
// sets them when it starts or replaces a dictionary; null means "not loaded". They are read while
// lines are processed and written only while no line is being processed.
#pragma once

class CPDAT;
class CTrie;

extern CTrie* g_pUserDict;     // the user dictionary (priority words when g_bUserDictPrior is on)
// Whether g_pUserDict already holds the words of the saved UserDict.pdat (read at the start or
// before the first change), or a clean dropped them on purpose. Until then the first change reads
// the file, so that a save never drops words an earlier run saved.
extern bool g_bUserDictFileRead;
extern CPDAT* g_pFieldDict;    // the field dictionary (priority words when g_bUserDictPrior is on)
extern CPDAT* g_pEnglishDict;  // English words (a final period of a letter run that ends a word)
