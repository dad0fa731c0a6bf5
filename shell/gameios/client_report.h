// The client report: the client log and the crash dump folder zipped and sent to the dump server on request of the scripts.
#pragma once

#include <string>

// The facts of the application delegate the report needs: the application data folder and the
// device identifier. The delegate sets them at launch; until then SClientReportUpload does
// nothing. Any thread.
void SSetClientReportFacts(const char* appDataPath, const char* udid);

// The client core's report hook: SClientReportUploadIn with the delegate's facts. Main thread;
// blocks for the zipping and up to the 5 s time-out of the upload.
void SClientReportUpload();

enum SClientReportResult {
    SREPORT_NOT_MADE = 0,  // no archive (no folder, no log, a zip failure)
    SREPORT_KEPT = 1,      // archive made, not sent (no "DumpURL"): it waits in the dump folder
    SREPORT_SENT = 2,      // accepted (200..204); the archive was deleted
    SREPORT_FAILED = 3,    // sent and refused, or no answer; the archive was deleted
};

// Zips "gameclient.log" of appDataPath (as "<report name>.log") and every file of its "dmp"
// folder into "dmp/<report name>.zip" and PUTs it to "DumpURL" of "gamesettings.ini" +
// "/<report name>.zip". Console lines only; nothing goes to the client log.
SClientReportResult SClientReportUploadIn(const char* appDataPath, const char* udid);

// "%d_%d_%d_%d_%u_%s.report_ios": the version numbers of appDataPath/version.ini (0 when
// missing), the CRC-32 of udid and a new GUID as 32 upper-case hexadecimal digits.
std::string SMakeReportName(const char* appDataPath, const char* udid);
