// Shared pieces of the libFuzzer targets: seed inputs written into the corpus folder, and a
// scratch folder for readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace znvfuzz {

// Writes every seed as a file "seed-<n>" into the folder named by $ZNV_FUZZ_SEED_DIR, when set.
// A target calls it from LLVMFuzzerInitialize, so a run over that folder starts from inputs that
// reach deep into the reader.
void WriteSeeds(const std::vector<std::string>& seeds);

// A folder of this process under $TMPDIR (or /tmp), made once and removed at exit.
const std::string& ScratchDir();

// Writes the bytes to a file in the scratch folder and returns its path.
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);

}  // namespace znvfuzz
