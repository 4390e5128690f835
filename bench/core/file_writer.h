// Writing a file a user named, whatever the folder holds. Only a regular file is replaced:
// a device, a named pipe, a directory or a socket is refused and never opened for writing,
// and a symbolic link is written through to the regular file it names, never replaced by
// a file (on Windows a link is refused). A read-only file is refused, and on Windows one
// that another program holds open without sharing it (locked) or without letting it be
// replaced. The bytes go to a temporary file beside the file (.NAME.tmp-XXXXXXXX), flushed
// to disk, then renamed over it, and the folder is flushed after; the file keeps its mode
// and owner. A backup copy (FILE.bak) is made the same way, never through a link, created
// exclusively where there is none; one that is there must be a regular file we may write.
// Temporary files of that pattern beside the file that a killed write left behind are
// removed first; one that a write running now holds is left alone.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Nothing was written: one line that names the file and says what to do.
struct file_write_error : std::runtime_error {
    enum kind {
        refused,  // the file, its backup or its folder is not one to write (read-only, a link, not a regular file)
        failed,   // the writing itself failed (no room, not flushed, not renamed)
    };
    explicit file_write_error(const std::string& message, kind k = refused)
        : std::runtime_error(message), what_kind(k) {}
    kind what_kind;
};

struct backup_copy {
    std::filesystem::path file;
    std::string_view bytes;
};

// What a write did besides writing the bytes, to be told to the one who asked.
struct file_write_report {
    std::vector<std::string> notes;  // a hard link split
};

// Writes `bytes` over `file` (and first `backup`, with the mode and owner of the file it
// copies). Every check is made before anything is written. Throws file_write_error.
file_write_report write_file_atomically(const std::filesystem::path& file, std::string_view bytes,
                                        const std::optional<backup_copy>& backup = std::nullopt);

// Whether `candidate` is the name of a temporary file of a write of a file named
// `file_name`: "." + file_name + ".tmp-" + 8 hex digits, nothing more.
bool is_temporary_name(const std::filesystem::path& candidate, const std::filesystem::path& file_name);

}  // namespace bench
