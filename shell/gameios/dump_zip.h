// Shared pieces of the crash dump and client report uploads: adding a file to a zip, the HTTP PUT.
#pragma once

#include <minizip/zip.h>

#include <string>

// Adds a file on disk to the open archive under entry; false on any failure.
bool SZipAddFile(zipFile zip, const std::string& file, const std::string& entry);
// Percent-encodes everything but unreserved characters, so a file name is one path segment.
std::string SEscapeUrlSegment(const std::string& text);
// One HTTP PUT of the file with a 5 s time-out, "Content-Type" "application/octet-stream" and its
// length; only http and https, no redirects. The status (0 when none arrived); transportError
// gets the transport's error code (0 = none).
long SPutDumpFile(const std::string& path, const std::string& url, int* transportError);
