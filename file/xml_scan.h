// Nesting check run on XML text before the XML library parses it: the library recurses once per
// element level and has no limit of its own.
#pragma once

namespace znvxml {

enum ScanResult {
    kScanOk = 0,     // the library cannot nest deeper than the limit on this text
    kScanTooDeep,    // elements nest deeper than the limit
    kScanMalformed,  // a UTF-8 document with a cut-off multi-byte sequence
};

// Finds where the library opens and closes elements by the library's own rules (quoted values,
// declarations, comments, CDATA, unknown tags, its encoding detection), up to the point where the
// library would stop with an error. `text` ends at its first NUL and must be followed by at least
// kTextPadding more NUL bytes: the library may step a multi-byte sequence over the terminator.
ScanResult ScanNesting(const char* text, int limit);

enum { kTextPadding = 8 };

}  // namespace znvxml
