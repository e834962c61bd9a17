/*
 * Defines the shared dictionary pointers, null until the core sets them.
 */
#include "SegGlobals.h"

CTrie* g_pUserDict = nullptr;
bool g_bUserDictFileRead = false;
CPDAT* g_pFieldDict = nullptr;
CPDAT* g_pEnglishDict = nullptr;
