/* VorskAPI: keyword scanning of texts, files and directory trees against compiled keyword
 * dictionaries ("filters"), with per-keyword statistics and merged, ranked result tables.
 *
 * Calling order: VK_Init (creates instance 0 on filter 0); optionally VK_NewInstance for more
 * instances (on any filter index); VK_ImportUserDict through a handle to build or extend the
 * filter's dictionary (files in <dir>/Data/Vorskner/Filter<n>_*); scans; VK_Exit.
 * VK_StatResultFilter and VK_ScanResultFilter need no start.
 *
 * Encodings (the encode argument of VK_Init): 0 GBK; 1 UTF-8; 2 BIG5; 3 the GBKA variant of GBK;
 * 4 and 5 UTF-8 through other code tables; -1 detected per text. Texts given to the scans and the
 * keyword lists given to VK_ImportUserDict / VK_DeleteUserDict are in that encoding (lists in GBK for
 * 0 and -1); answers come back in it (UTF-8 for -1). File names are bytes: a name that does not
 * exist is retried once converted from UTF-8 to the local code set, never twice.
 *
 * Answers: a returned text belongs to the instance behind the handle and is overwritten by that
 * instance's next call, from any thread (or freed by its deletion, or VK_Exit): copy it before
 * another call on the same handle is made, and when threads share a handle, copy it before any
 * other thread may call on that handle. Never free it. VK_GetLastErrorMsg's text stays valid until
 * at least 10000 further texts were handed out.
 *
 * Keyword lists (VK_ImportUserDict): one keyword a line, "keyword class weight pinyin-flag",
 * fields separated by blanks or tabs. Missing fields take the defaults class "filter", weight 1,
 * flag 0; the weight is an integer (a field that is not a whole integer ends the line there). A
 * weight of 0 or more is an illegal class, a negative one a legal class. A keyword holding blanks
 * is written in square brackets ("[red car] vehicle 5 1"). Keywords of one GBK character (or one
 * byte) are not imported. Matching ignores the case of ASCII letters (full-width ones as ASCII);
 * records, reports and exports name a keyword with its letters as the list wrote them ("USA"; the
 * first writing when a list writes one keyword in several ways). A keyword holding "+" is a
 * complex rule. The pinyin flag 1 lets the pinyin pass match the keyword by its spelling (and,
 * with bPinyinAbbrevNeeded, by its initials): written pinyin ("bai tiao") and characters of the
 * same sound ("白跳") where the text's own words there are no ordinary words (not 背景 for 北京).
 *
 * Records (VK_ScanDetail, VK_ScanFileDetail, result files): one compact JSON line,
 *   {"Details":[contexts],"Rules":[rule texts]|null,"filename":"...","illegal":{side},
 *    "legal":{side},"line_id":n,"org_file":"...","score":x}
 * a side being {"classes":[{"freq":n,"word":"class"}],"hit_count":n,"keys":[keywords],
 * "scan_val":x}. Each hit adds its class weight x keyword length in GBK bytes / 6 to the side of
 * its class (a tenth of that for a keyword already hit in the same text); score = illegal scan_val
 * + 2 x legal scan_val (legal values are negative). "filename" is the file or embedded item the
 * text came from, an item inside an archive or mail named by its container
 * ("arc.zip!/inner/a.txt", "mail.eml!/report.docx"); "org_file" is the file the caller gave;
 * "line_id" the line of a per-line scan (non-empty lines from 1), else 0.
 *
 * Whole texts: the file scans read the whole text of every file and embedded item, and long texts
 * (also those given to VK_Scan and VK_ScanDetail) are scanned in pieces, so memory does not grow
 * with the text; a hit never falls between two pieces and is counted once. A keyword hit again in
 * a later piece of a long text counts at full value once per piece.
 *
 * Handles: a handle is an instance's place in the instance table; handles are never reused. A
 * negative, unknown or deleted handle fails with the last-error text "Vorskner not init!" (after
 * "GetVorskWorker  argument(handle N) is invalid!" for one that never existed) and the call's
 * failure value.
 *
 * Threads: calls on different handles may run at once, VK_NewInstance and VK_DeleteInstance
 * beside them; calls on one handle are served one at a time (see Answers: a shared handle's
 * answer must be copied before another thread calls on it). An import or deletion of a dictionary
 * waits for the scans of instances on the same filter index. VK_Init and VK_Exit must not overlap
 * any other call. One directory scan or descrambling runs at a time; a second one waits.
 *
 * Complex rules (keyword-list lines whose keyword holds "+", "-" or ";"): the rule text is cut
 * into segments at "+" and "-". The first segment and every segment after "+" is a required group;
 * every segment after "-" is excluded (a leading "-" excludes the first segment: "-a+b" is b
 * without a). Inside a segment, ";", "{", "}" and blanks separate alternatives: a group is met when
 * the text has a hit of any of its keywords. Of several separators in a row the first decides. So
 * "a+b" is a and b, "a;b+c" is (a or b) and c, "a+b-c;d" is a and b, neither c nor d, "a-b" is a
 * without b (never the keyword "a-b"). The rule's keywords are matched like plain keywords. Every
 * rule that a text meets is a hit of the rule's class with the rule's weight (added to the side of
 * its sign), its text in "Rules" and its hit keywords in "keys", beside the plain keyword hits.
 *
 * Result files (".vk"): one unit per hit line: the record's JSON line and one more line feed; a
 * UTF-8 byte-order mark first for encodings 1 and 5. Scrambling (bEncript) XORs each unit with the
 * result-file key from its first byte. THE SCRAMBLING HIDES, IT DOES NOT PROTECT: every unit
 * starts with known text, so any scrambled file gives the key away, and the built-in default key is
 * the same in every copy of this library. The key is a setting: "VorskResultKey" in
 * <dir>/Data/Configure.xml replaces the default (scrambler and VK_Decrypt must use the same one).
 */
#ifndef VORSKAPI_H
#define VORSKAPI_H

#if defined(_WIN32)
#define VORSK_API __declspec(dllexport)
#else
#define VORSK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library on sInitDirPath + "/Data" (null or "": the current directory) with the
 * callers' encoding; the last argument is not read. 1 started (also when already started: nothing
 * is redone); 0 when a step failed (reason in VK_GetLastErrorMsg), e.g. "Failed read " + the path
 * of Data/CodeTrans.model. Missing glyph-variant or pinyin tables are logged and scanning goes on
 * without those passes. */
VORSK_API int VK_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
/* Deletes every instance and dictionary and stops the library; harmless when not started. Every
 * text the library returned dies here. */
VORSK_API void VK_Exit(void);

/* A new instance on filter nFilterIndex, 0 to 4095 (its dictionary is loaded on first use; a
 * filter without files gives an instance that scans nothing until an import): its handle, or -1
 * when the library is not started, nFilterIndex is outside 0..4095, or memory runs out. */
VORSK_API int VK_NewInstance(int nFilterIndex);
/* 1 deleted (also for a slot already empty); 0 for a handle outside the table. The dictionary
 * stays. */
VORSK_API int VK_DeleteInstance(int handle);

/* Compiles a keyword list (see "Keyword lists" above; "a+b" rules) into the
 * dictionary of the handle's filter (bOverwrite: the list alone; else added to what is there) and
 * saves its files; bPinyinAbbrevNeeded also matches the keywords' pinyin initials. Every instance
 * on that filter sees the new dictionary. Lines imported; 0 on failure (dictionary unchanged). */
VORSK_API int VK_ImportUserDict(const char* sFilename, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle);
/* Removes the keywords listed in a file (one a line) from the handle's dictionary: how many listed
 * keywords were found; 0 on failure. */
VORSK_API int VK_DeleteUserDict(const char* sFilename, int handle);
/* Writes the handle's dictionary as "Word\tClass\tWeight" lines (GBK, through a temporary file):
 * the number of records; 0 on failure. */
VORSK_API int VK_ExportDict(const char* sFilename, int handle);

/* The illegal classes hit by a text, "class/count#class/count#" ("" for none); null for a bad
 * handle. */
VORSK_API const char* VK_Scan(const char* sContent, int handle);
/* The detailed scan of a text (nScanMode 0 all passes, 2 direct only, 3 glyph and pinyin only): the
 * one-line JSON record, "" when nothing counts; null for a bad handle. */
VORSK_API const char* VK_ScanDetail(const char* sContent, int nScanMode, int handle);
/* Scans a file line by line (its embedded items too) into the result file sResultFilename, one
 * record per line with a hit: 0 done (the file is written, empty when no line hit), -1 when the
 * file has no readable text or the result file cannot be written, -2 for a bad handle. */
VORSK_API int VK_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode);
/* VK_Scan / VK_ScanDetail over a file's name, text and embedded items, answers joined by line
 * feeds; null for a bad handle. */
VORSK_API const char* VK_ScanFile(const char* sFilename, int handle);
VORSK_API const char* VK_ScanFileDetail(const char* sFilename, int handle);
/* Writes the instance's statistics report (GBK): 1 written, 0 not (or a bad handle). */
VORSK_API int VK_ScanStat(const char* sResultFile, int handle);
/* Writes the instance's report as VK_ScanStat, then adds its statistics into instance 0 (not for
 * handle 0 itself, nor when instance 0 was deleted): 1; 0 for a bad handle. */
VORSK_API int VK_ScanAddStat(const char* sResultFile, int handle);

/* Keeps the rows of a statistics report whose weight is at least fThreshold, sorted by class:
 * rows kept; 0 on failure. Needs no start. */
VORSK_API int VK_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold);
/* Keeps the "###" result records whose score is at least fThreshold: records kept; 0 on failure.
 * Needs no start. */
VORSK_API int VK_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold);

/* Scans every file below sInputDirPath (sFilter: ";"-separated extensions, null or "" for every
 * format the extractor reads) on nThreadCount worker threads (more than 64 count as 64), each with an instance of its
 * own on filter 0, into sResultPath, then merges sResultPath (VK_MergeResult).
 *   scan_mode 0: the per-line scan, one record per line with a hit, scrambled when bEncript is
 *                not 0;
 *   other:       the detailed file scan, one record per file and embedded item with a hit.
 * Either way each input file with a hit gets one result file of its own (none for a file without
 * hits), named after its path below the input folder ("sub%2Fa.txt.vk" for sub/a.txt; '%' and '/'
 * escaped); a name longer than 200 bytes is cut to a readable prefix plus "~" and a hash of the
 * whole name (the full path is in the records). Folders are taken by their real path ("..", "."
 * and links resolved). Progress is kept in "<thread>_<batch time>.vklog" files in the init
 * directory, one line per finished file, logged in batches once their results are on the disk; a
 * file whose result cannot be written is never logged as finished (the last error counts them). A
 * running scan holds a lock on its logs. A null or empty sInputDirPath resumes the most recent
 * interrupted scan whose logs no running scan holds: the same input folder, result folder, filter
 * and modes, skipping every file already logged as finished, so no file is counted twice; the logs
 * of a scan that ends are removed. Progress messages go to the library's log, never to the
 * standard output. Answers the number of files found (0 when none, or nothing to resume), -1 when
 * the library is not started, nThreadCount is not positive, the result folder cannot be made, or a
 * thread cannot be started (the threads already started are stopped and joined first). The
 * library's instance 0 sums the statistics of every thread of every directory scan since VK_Init
 * (KeyStat.xls: files and embedded items scanned, lines, hits, and the files and embedded items
 * that could not be read). Paths longer than the system's path limit are walked and read through
 * their folders' handles like any other; the last error names those that could not be reached. */
VORSK_API int VK_ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
                         int bEncript, int scan_mode);
/* Writes sPath/KeyStat.xls (instance 0's statistics; left out when instance 0 was deleted) and
 * sPath/Result.xls (GBK, tab-separated: the records of every ".vk" file below sPath, scrambled ones
 * unscrambled, and of the ".vk.txt" files VK_Decrypt writes, ranked by score; the columns No.,
 * Score, Filename, Illegal_Score, Illegal_Class, Illegal_Keys, Legal_Score, Legal_Class,
 * Legal_Keys, Detail and Org_File, the file the user gave; double quotes inside fields doubled),
 * both through temporary files. Result files of earlier versions merge as they are. Afterwards it removes
 * the result files that it read completely AND that this library's directory scans wrote; no other
 * file is ever removed. The number of rows, or -1 when Result.xls cannot be written (then nothing
 * is removed). */
VORSK_API int VK_MergeResult(const char* sPath);
/* Unscrambles every ".vk" file below sInputDirPath into sResultPath (its name with ".txt" added;
 * a file in a subfolder named after its path below the input folder, '/' as "%2F") on up to 10
 * threads: files found; 0 when none or a thread cannot be started. VK_MergeResult reads them. */
VORSK_API int VK_Decrypt(const char* sInputDirPath, const char* sResultPath);

/* The text of the last failure in the callers' encoding (UTF-8 for 1, 4, 5 and -1); never null. */
VORSK_API const char* VK_GetLastErrorMsg(void);

#ifdef __cplusplus
}
#endif

#endif /* VORSKAPI_H */
