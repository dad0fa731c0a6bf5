// Writes a minimal client data root for tests and local runs: every registered configuration
// table with its name row, updatable-flag row and one data row, the INI files, string
// resources, the text filter, script texts and name tables. Files end their lines with CR LF.
#pragma once

// False when a file cannot be written. The root folder is created when missing.
bool SWriteSampleDataRoot(const char* root);
