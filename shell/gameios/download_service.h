// The program's HTTP file downloader (IDownload): blocking and polled downloads with resume and CRC checks.
#pragma once

#include "client/core/download.h"

// A new downloader with every field at its default; free it with Release.
IDownload* CreateDownloader();
// libcurl's global set-up and tear-down; called once by the launcher around all downloads.
bool SDownloadGlobalInit();
void SDownloadGlobalCleanup();
