// The sample data (SWriteSampleDataRoot over the logic world's table creators) written into a
// test's folder from a copy the test program made once: writing it lays out and saves every
// sample UI layout through the UI editor's writer, more than half of the CPU time of a shell test
// under the sanitizers. The copy sits beside the program, named after the program's file (device,
// inode, change time, size), so a rebuilt program writes it again. Where no copy can be made the
// data is written into the folder as before.
#pragma once

#include <string>

#include "tests/support/client_wiring_kit.h"
#include "tests/support/program_copy_once.h"
#include "tools/sample-data/sample_data.h"

namespace znvtest {

// What SWriteSampleDataRoot(root, *LogicWorldLinks().pCfgCreators) writes, below `root`.
inline bool WriteSampleDataRootOnce(const std::string& root)
{
    const auto write = [](const std::string& folder) {
        return SWriteSampleDataRoot(folder.c_str(), *LogicWorldLinks().pCfgCreators);
    };
    return CopyProgramCopy(".sample-data.", root, write) || write(root);
}

}  // namespace znvtest
