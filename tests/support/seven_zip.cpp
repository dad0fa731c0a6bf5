// 7z archives made by test code.
#include "tests/support/seven_zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>

#include "tests/support/temp_dir.h"

namespace znvtest {

namespace {

// The writer converts names through the thread's character set: make it UTF-8 for this thread.
struct Utf8Locale {
    // Without a "C.UTF-8" locale on the system, newlocale gives null: the thread keeps its own
    // locale and the destructor has nothing to undo.
    locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    locale_t prev = loc ? uselocale(loc) : locale_t(nullptr);
    ~Utf8Locale()
    {
        if (loc) {
            // The thread goes back to its former locale first, because a locale still in use must
            // not be freed.
            uselocale(prev);
            freelocale(loc);
        }
    }
};

// Returning the full size tells libarchive that the whole block was taken; out is the string
// Make7z passed when opening.
la_ssize_t Append(archive*, void* out, const void* data, size_t size)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return la_ssize_t(size);
}

void Fill(archive* a, const std::vector<SevenZipEntry>& entries)
{
    for (const SevenZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.c_str());
        archive_entry_set_mtime(entry, 1500000000, 0);
        switch (e.kind) {
        case SevenZipEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, la_int64_t(e.data.size()));
            break;
        case SevenZipEntry::Dir:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case SevenZipEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.data.c_str());
            break;
        }
        const bool ok = archive_write_header(a, entry) == ARCHIVE_OK;
        // Freed before the check, because a failing ASSERT_TRUE returns from Fill at once and
        // would leak the entry.
        archive_entry_free(entry);
        // The assertion leaves only Fill: Make7z still closes the archive and returns the bytes so
        // far.
        ASSERT_TRUE(ok) << e.name << ": " << archive_error_string(a);
        // Only files have a body to write; a symlink's data already went into the header as its
        // target.
        if (e.kind == SevenZipEntry::File && !e.data.empty()) {
            ASSERT_EQ(archive_write_data(a, e.data.data(), e.data.size()), la_ssize_t(e.data.size())) << e.name;
        }
    }
}

}  // namespace

std::string Make7z(const std::vector<SevenZipEntry>& entries)
{
    Utf8Locale utf8;
    std::string bytes;
    archive* a = archive_write_new();
    EXPECT_EQ(archive_write_set_format_7zip(a), ARCHIVE_OK);
    // No zero padding after the archive: tests cut and damage exact bytes.
    archive_write_set_bytes_in_last_block(a, 1);
    EXPECT_EQ(archive_write_open(a, &bytes, nullptr, &Append, nullptr), ARCHIVE_OK);
    Fill(a, entries);
    // Closing writes the archive's closing header through Append, so bytes is complete only after
    // this call.
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
    return bytes;
}


void Write7z(const std::string& path, const std::vector<SevenZipEntry>& entries)
{
    WriteFile(path, Make7z(entries));
}


}  // namespace znvtest
