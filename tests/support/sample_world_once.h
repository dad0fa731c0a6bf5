// The sample world written into the current folder from a copy the test program made once: the
// writer encodes its sounds and syncs each file it saves, about half a second of CPU time at the
// start of every Mesa test. The copy sits beside the program, named after the program's file
// (device, inode, change time, size), so a rebuilt program writes it again; only the GPU card,
// which names the renderer of this run, is written each time. Where no copy can be made the
// world is written here as before.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "tests/support/program_copy_once.h"
#include "tools/content/content_writer.h"

namespace znvtest {

// What znvcontent::WriteSampleWorld writes, below the current folder; false with a reason when a
// file cannot be written.
inline bool WriteSampleWorldHere(std::string* error)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return znvcontent::WriteSampleWorld(error);
    const std::string here(cwd);
    const auto write = [&here](const std::string& folder) {
        std::string ignored;
        bool written = chdir(folder.c_str()) == 0 && znvcontent::WriteSampleWorld(&ignored);
        if (chdir(here.c_str()) != 0)
            written = false;
        return written;
    };
    if (!CopyProgramCopy(".sample-world.", here, write))
        return znvcontent::WriteSampleWorld(error);
    return znvcontent::WriteGpuCard(znvcontent::ProbeRendererName(), error);
}

}  // namespace znvtest
