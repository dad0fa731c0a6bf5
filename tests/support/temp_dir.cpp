// Temporary folders and file helpers for tests.
#include "tests/support/temp_dir.h"

#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace znvtest {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    // Zero keeps nftw walking, so an entry that cannot be removed does not stop the rest.
    return 0;
}

void MakeParents(const std::string& path) {
    // Starting at 1 skips the root slash: "/a/b/c.txt" makes "/a", then "/a/b", and leaves the
    // last part to the caller. mkdir's failure on a folder that exists is ignored.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    }
}

}  // namespace

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/znvtest-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern holds the real name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
}

TempDir::~TempDir() {
    // Depth first, because remove takes only empty folders; symbolic links are removed, not
    // followed.
    nftw(m_Path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    MakeParents(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    // True for folders too; a dangling link counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

ScopedCwd::ScopedCwd(const std::string& dir)
{
    char buf[4096];
    // If this fails, m_Old stays empty and the destructor changes nothing.
    if (::getcwd(buf, sizeof buf))
        m_Old = buf;
    if (::chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
}

ScopedCwd::~ScopedCwd()
{
    if (!m_Old.empty() && ::chdir(m_Old.c_str()) != 0) {
    }
}

}  // namespace znvtest
