// The keyword-scan library's batch functions (VorskDir.cpp): what VK_ScanDir, VK_MergeResult and
// VK_Decrypt do, with their answers (include/VorskAPI.h).
#pragma once

namespace vorsk {

// Scans the files of a folder on nThreadCount threads, one result file per input file with a hit
// under sResultPath; a null or empty sInputDirPath resumes the newest interrupted scan. The number
// of files found (0 when none), -1 with the last error set when it cannot run.
int ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount, int bEncript,
            int scan_mode);
// Merges the result files below a folder into its KeyStat.xls and ranked Result.xls: the number of
// rows, -1 when Result.xls cannot be written.
int MergeResult(const char* sPath);
// Unscrambles the ".vk" files of a folder into readable ".vk.txt" copies: the number of files
// found, 0 when none or a thread cannot be started.
int Decrypt(const char* sInputDirPath, const char* sResultPath);

}  // namespace vorsk
