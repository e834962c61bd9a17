#include "SegGlobals.h"

CTrie* g_pUserDict = nullptr;
CPDAT* g_pFieldDict = nullptr;
CPDAT* g_pEnglishDict = nullptr;
