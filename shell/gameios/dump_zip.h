// Shared pieces of the crash dump and client report uploads: adding a file to a zip, the HTTP PUT.
#pragma once

#include <minizip/zip.h>

#include <string>

// Adds a file on disk to the open archive under entry; false on any failure.
bool SZipAddFile(zipFile zip, const std::string& file, const std::string& entry);
// Percent-encodes everything but unreserved characters, so a file name is one path segment.
std::string SEscapeUrlSegment(const std::string& text);
// The start shared by the names of crash dumps and client reports: the four numbers of the data
// folder's "version.ini" (0 where missing) and the CRC-32 of the device id, each followed by "_".
std::string SUploadNamePrefix(const char* appDataPath, const char* udid);
// The address a file named name is sent to: the "DumpURL" of "gamesettings.ini" in the data
// folder, without its last slash, then "/" and the escaped name. False, url untouched, when the
// settings file or the address is missing.
bool SDumpUploadUrl(const std::string& dataPath, const std::string& name, std::string* url);
// One HTTP PUT of the file with a 5 s time-out, "Content-Type" "application/octet-stream" and its
// length; only http and https, no redirects. The status (0 when none arrived); transportError
// gets the transport's error code (0 = none).
long SPutDumpFile(const std::string& path, const std::string& url, int* transportError);
