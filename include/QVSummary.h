/* QVSummary: the summary of a text or a text file, by length or by rate.
 *
 * Calling order: AB_Init, any number of summary calls, AB_Exit. Texts are in the encoding given to
 * AB_Init, and summaries come back in it:
 *   0 GBK;  1, 4 and 5 UTF-8 (alike for this library);  2 BIG5;
 *   3 GBKA, the two-byte part of GB18030 (GBK but for a few characters), converted to and from
 *     GBK through the GBKA code tables;
 *   -1 detected per text (GBK, UTF-8 or BIG5), summaries in UTF-8.
 * Encodings 1 to 4 need their code tables in the data folder, -1 its CodeTrans.model; the data
 * folder the build makes (build/Data, installed as <prefix>/share/lexical-suite/Data) has them.
 *
 * Length rules: the limit is iSumLen bytes; with iSumLen 0 or negative, or with a rate whose
 * length (the bytes of the text as given x fSumRate) is smaller, it is the rate's length; it never
 * exceeds 1000 bytes. The summary is made in GBK and the limit counts bytes of that GBK text, so a
 * UTF-8 answer is longer than the limit (a Chinese character takes 2 bytes in GBK, 3 in UTF-8). A
 * text shorter than the limit (in its own bytes) comes back whole (with markup removed when
 * bHtmlTagRemove is 1). With no usable rate (below 5e-6) and no positive length the result is ""
 * and an error line is written.
 *
 * Threads: AB_SingleDocE may be called from many threads at once with distinct buffers.
 * AB_SingleDoc and AB_FileProcess return one library-wide buffer that the next such call of any
 * thread overwrites. AB_Init and AB_Exit must not overlap any other call.
 */
#ifndef QVSUMMARY_H
#define QVSUMMARY_H

#if defined(_WIN32)
#define QVSUMMARY_API __declspec(dllexport)
#else
#define QVSUMMARY_API __attribute__((visibility("default")))
#endif

/* Bytes the caller's buffer of AB_SingleDocE must hold: the result and its terminating NUL never
 * take more (a longer summary is cut at a character boundary). */
#define AB_SUMMARY_CAPACITY 3000

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library on the start folder sInitDirPath (null or "": the current directory), e.g.
 * "build" or the folder lexical-suite-init printed. The start folder's Data/Configure.xml is read; the shipped tables come from
 * the data directory its DataPath key names (else from its Data/ itself), and everything the
 * library writes goes into its Data/ (README, "Start folders"; lexical-suite-init makes one).
 * The third argument is not read. A second start while the library runs answers 1 and changes
 * nothing. 1 on success, 0 with the reason in AB_GetLastErrorMsg().
 *
 * Log: <Log>off</Log> in Data/Configure.xml, as shipped, writes nothing: no log or error file is
 * made (the start logs only once it has read the switch). Set <Log>on</Log> (a missing Log key
 * means on as well) to log: every processing call appends a line to YYYYMMDD.log in the start folder (sInitDirPath, the
 * folder holding Data/); start, dictionary and file messages go to YYYYMMDD.log and failures to
 * YYYYMMDD.err in the current directory of the process at its first log line. */
QVSUMMARY_API int AB_Init(const char* sInitDirPath, int encode, const char* sLicenceCode);
QVSUMMARY_API void AB_Exit(void);
/* The text of the last failure (UTF-8 when the library runs in UTF-8). Never null. */
QVSUMMARY_API const char* AB_GetLastErrorMsg(void);

/* Writes the summary of sText (or the whole text, or "" on a failure) into sOut, which must hold
 * AB_SUMMARY_CAPACITY bytes, and returns sOut. A summary needs the library started; before
 * AB_Init, or after AB_Exit, such a call gives "". */
QVSUMMARY_API const char* AB_SingleDocE(char* sOut, const char* sText, float fSumRate, int iSumLenInput,
                                        int bHtmlTagRemove);
/* AB_SingleDocE into the library-wide buffer, which is returned. */
QVSUMMARY_API const char* AB_SingleDoc(const char* sText, float fSumRate, int iSumLen, int bHtmlTagRemove);
/* The summary of a text file, in the library-wide buffer. Only a regular file of at most 64 MB is
 * read (a directory, pipe or device is refused at once). Null when the file is missing, not a
 * regular file, larger than 64 MB, unreadable or empty: the last-error text then says "Failed read
 * file <name>", followed by the reason in brackets ("Not a regular file <name>", ...). */
QVSUMMARY_API const char* AB_FileProcess(const char* sTextFilename, float fSumRate, int iSumLen, int bHtmlTagRemove);

#ifdef __cplusplus
}
#endif

#endif /* QVSUMMARY_H */
