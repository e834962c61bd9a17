// Process-wide state of the foundation: configuration globals filled by the core's start call,
// the last-error text, the default directory, and the few string routines Windows offers that the
// C library here lacks.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <string>

class CBufferManager;

// ---- Configuration globals (written during start and stop only, read in between) ----
extern std::string g_sDefaultDir;   // directory given to the start call, or the current directory
extern std::string g_sDataPath;     // data directory below it
extern int g_nEncodeType;           // encoding code of the caller's text (CallerEncoding.h)
// Logging switch; true until the start call reads "Log" = "off". Atomic, because every call's log
// line reads it while a concurrent start (which the core turns away) may be setting it.
extern std::atomic<bool> g_bLog;
extern std::string g_sLogPath;      // default log directory, fixed by the first write without a directory
extern std::string g_sLine;         // the shared empty result text of the core
extern CBufferManager* g_pBufManager;  // owned-string pool; null before start and after exit
extern pthread_mutex_t g_mutex;     // the core mutex (statically initialised, usable before start)
extern int g_nLangType;             // 1: a high-bit byte and its follower form one character

extern std::string g_sTagset;        // output tag-map file
extern std::string g_sPOSDelimiter;  // word/tag separator
extern std::string g_sWordBoundary;  // word separator
extern int g_nPOSPresent;
extern int g_nGranularity;

extern bool g_bWordMerged;
extern bool g_bNERPerson;
// Organisation names are joined into one word (Configure.xml key Organization, on unless "off").
extern bool g_bNEROrganization;
extern bool g_bPOSTagger;
extern bool g_bUserDictPrior;

// Core-dictionary handles of the special entries, looked up at start.
extern int gSent_StartID;
extern int gSent_EndID;
extern int gUnknown_x_ID;
extern int gUnknown_nr_ID;
extern int gUnknown_ns_ID;
extern int gUnknown_nt_ID;
extern int gUnknown_t_ID;
extern int gUnknown_m_ID;
extern int gUnknown_nz_ID;
extern int gQuatation_LD_ID;
extern int gQuatation_RD_ID;
extern int gQuatation_LS_ID;
extern int gQuatation_RS_ID;
extern int gPunctation_WP_ID;
extern int gOneID;

// Finished and total files of a directory scan of the keyword scanner.
extern size_t g_iProcessCount;
extern size_t g_iTotalDocCount;

// ---- The last-error text ----
// One process-wide GBK text that failing operations overwrite. It is held privately behind its own
// mutex (not g_mutex, so no lock order arises): threads set it while others read it, and a bare
// shared std::string would be a data race. Use these functions instead of touching it directly.
void SetLastErrorMessage(const std::string& sText);
void SetLastErrorMessage(std::string&& sText) noexcept;  // takes the text over
void AppendLastErrorMessage(const std::string& sText);
std::string GetLastErrorMessage();  // a copy, GBK as stored

// The last-error text for a library's caller: a fresh copy, converted to UTF-8 when g_nEncodeType
// is 1 (unchanged for every other encoding, -1 included). When the pool exists the copy is
// registered there and stays valid until the pool frees it (at least 10000 registrations later).
// Without a pool it lives in a per-thread buffer, valid until this thread's next call. Never null.
const char* GetLastErrorMsg();

// ---- Default directory and file names ----
// Sets g_sDefaultDir to sPath (through GetAnsiFilename) or, for null/"", to the current directory;
// returns its text. No separator is appended.
const char* GetDefaultPath(const char* sPath);

// The name under which a file is to be opened. An existing name is kept (result false). Otherwise
// the name is taken as UTF-8 and converted to the process's own code set (nl_langinfo(CODESET); the
// locale is never changed); the converted form is used, with result true, when it exists or when
// bUTF8 is set. In every other case (also when the name cannot be represented in that code set)
// sAnsi is the name unchanged and the result false. A null name gives "" and false.
bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8);
// The same with an explicit code set for the converted form (e.g. "CP936").
bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8, const char* sCodeSet);

// ---- String routines missing from the C library here (byte-wise, in place, return their argument) ----
char* itoa(int value, char* str, int radix);  // "%o" for radix 8, "%x" for 16, "%d" for any other
char* strlwr(char* _src);                     // ASCII A-Z to a-z; GBK characters (both bytes) unchanged
char* strupr(char* _src);                     // ASCII a-z to A-Z; GBK characters (both bytes) unchanged
char* strrev(char* szt);                      // reverses the bytes
char GetUpperLetter(char ch);                 // a-z to A-Z, every other value unchanged
char GetLowerLetter(char ch);                 // A-Z to a-z, every other value unchanged
