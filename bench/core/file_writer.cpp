#include "bench/core/file_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace bench {
namespace {

namespace fs = std::filesystem;

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

fs::path temporary_name(const fs::path& file) {
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    fs::path name = ".";
    name += file.filename();
    name += ".tmp-";
    name += suffix;
    return folder_of(file) / name;
}

template <typename Char>
bool temporary_of(const std::basic_string<Char>& candidate, const std::basic_string<Char>& name) {
    const std::basic_string<Char> tail = {Char('.'), Char('t'), Char('m'), Char('p'), Char('-')};
    std::size_t prefix = 1 + name.size() + tail.size();
    if (candidate.size() != prefix + 8 || candidate[0] != Char('.') || candidate.compare(1, name.size(), name) != 0 ||
        candidate.compare(1 + name.size(), tail.size(), tail) != 0) {
        return false;
    }
    for (std::size_t i = prefix; i < candidate.size(); ++i) {
        Char c = candidate[i];
        if (!((c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f')))) return false;
    }
    return true;
}

[[noreturn]] void refuse(const std::string& message) { throw file_write_error(message); }
[[noreturn]] void fail(const std::string& message) { throw file_write_error(message, file_write_error::failed); }

// A temporary file's name, the file removed with it unless it was put in place: a member,
// so that a constructor that throws after making the file removes it too.
struct temporary_file {
    fs::path path;
    temporary_file() = default;
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    ~temporary_file() {
        std::error_code ignored;
        if (!path.empty()) fs::remove(path, ignored);
    }
};

std::string cannot(const fs::path& file, const std::string& why) {
    return "cannot write " + file.string() + ": " + why;
}

#if defined(_WIN32)

// ---- Windows ----

std::string windows_reason(DWORD e) {
    if (e == ERROR_ACCESS_DENIED) return "access is denied";
    if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) return "the disk is full";
    if (e == ERROR_SHARING_VIOLATION) return "another program has it open";
    return "Windows error " + std::to_string(e);
}

struct handle_guard {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~handle_guard() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// A file about to be written, as found.
struct target {
    fs::path named;  // as given, for messages
    fs::path file;   // where the bytes go
    bool exists = false;
    DWORD links = 1;
};

target check_target(const fs::path& named, bool backup) {
    target t{.named = named, .file = named};
    DWORD attributes = GetFileAttributesW(named.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return t;
        refuse(cannot(named, windows_reason(e)));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        refuse(named.string() + " is a link: " +
               (backup ? "a backup is never written through one; move it away" : "name the file it leads to") +
               " (nothing written)");
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        refuse(cannot(named, "it is a directory, not a regular file; name a file"));
    // What it is, from the opened file: NUL, CON and pipes are not disk files. Opened as the
    // rename over it will need it (for deletion), sharing everything: another program that
    // holds it without sharing (locked) or without letting it be deleted is found now,
    // before anything is written.
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    handle_guard h{CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES | DELETE, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (h.h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) {
            refuse(named.string() +
                   " is open in another program that keeps it from being replaced: nothing written; close it " +
                   "there and save again");
        }
        // Deletion the file's own rights refuse may still be granted by its folder's: the rename tells.
        h.h = CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (h.h == INVALID_HANDLE_VALUE) refuse(cannot(named, windows_reason(GetLastError())));
    if (GetFileType(h.h) != FILE_TYPE_DISK)
        refuse(cannot(named, "it is a device or a pipe, not a regular file; name a file"));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.h, &info)) refuse(cannot(named, windows_reason(GetLastError())));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        refuse(named.string() + " is read-only: nothing written; clear its read-only attribute to save over it");
    }
    t.exists = true;
    t.links = info.nNumberOfLinks;
    return t;
}

// A temporary file with the bytes, removed unless it was put in place.
class staged_file {
public:
    staged_file(const target& t, std::string_view bytes) : for_(t.named) {
        HANDLE h = INVALID_HANDLE_VALUE;
        fs::path name;
        for (int attempt = 0; attempt < 8 && h == INVALID_HANDLE_VALUE; ++attempt) {
            name = temporary_name(t.file);
            // No sharing while it is written: no other write takes it for a stale one.
            h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
        }
        if (h == INVALID_HANDLE_VALUE) {
            DWORD e = GetLastError();
            fail(cannot(t.named,
                        "no file can be made in " + folder_of(t.file).string() + " (" + windows_reason(e) + ")"));
        }
        temporary_.path = name;
        handle_guard guard{h};
        for (std::size_t done = 0; done < bytes.size();) {
            DWORD n = 0, chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0) {
                fail(cannot(t.named,
                            "the disk took only part of it (" + windows_reason(GetLastError()) + "); nothing changed"));
            }
            done += n;
        }
        if (!FlushFileBuffers(h))
            fail(cannot(t.named,
                        "it could not be flushed to disk (" + windows_reason(GetLastError()) + "); nothing changed"));
    }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    // Renamed to `file`; `exclusive`: only where no file of that name is.
    void place(const fs::path& file, bool exclusive) {
        DWORD flags = MOVEFILE_WRITE_THROUGH | (exclusive ? 0 : MOVEFILE_REPLACE_EXISTING);
        if (!MoveFileExW(temporary_.path.c_str(), file.c_str(), flags)) {
            DWORD e = GetLastError();
            if (exclusive && (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)) {
                refuse(file.string() + " appeared while it was being made: nothing written; save again");
            }
            fail(cannot(for_, windows_reason(e)));
        }
        temporary_.path.clear();
    }

private:
    fs::path for_;
    temporary_file temporary_;
};

void remove_stale_temporaries(const fs::path& file) {
    fs::path pattern = folder_of(file) / (L"." + file.filename().wstring() + L".tmp-*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (!is_temporary_name(found.cFileName, file.filename())) continue;
        DeleteFileW((folder_of(file) / found.cFileName).c_str());  // refused while a write holds it open
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void flush_folder(const fs::path&) {}  // MOVEFILE_WRITE_THROUGH has flushed the rename

#else

// ---- POSIX ----

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string not_regular(mode_t mode, bool linked) {
    return linked ? "it leads to " + kind_of(mode) + ", not to a regular file; name a regular file"
                  : "it is " + kind_of(mode) + ", not a regular file; name a regular file";
}

struct descriptor {
    int fd = -1;
    descriptor() = default;
    explicit descriptor(int f) : fd(f) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

struct target {
    fs::path named;  // as given, for messages
    fs::path file;   // where the bytes go: the regular file a link names
    bool exists = false;
    struct stat st {};  // exists: its mode, owner and links
};

// `backup`: a link is refused, not followed.
target check_target(const fs::path& named, bool backup) {
    target t{.named = named, .file = named};
    struct stat seen {};
    if (::lstat(named.c_str(), &seen) != 0) {
        int e = errno;
        if (e == ENOENT) return t;  // a new file; a folder that is not there fails when the temporary file is made
        refuse(cannot(named, std::strerror(e)));
    }
    if (S_ISLNK(seen.st_mode)) {
        if (backup)
            refuse(named.string() +
                   " is a symbolic link: a backup is never written through one; move it away and save again");
        char real[PATH_MAX];
        if (!::realpath(named.c_str(), real)) {
            struct stat leads {};
            if (::stat(named.c_str(), &leads) == 0) refuse(cannot(named, not_regular(leads.st_mode, true)));
            refuse(cannot(named, "it is a symbolic link to a file that is not there; name a regular file"));
        }
        t.file = real;
        if (::lstat(real, &seen) != 0) refuse(cannot(named, std::strerror(errno)));
    }
    bool linked = t.file != named;
    if (!S_ISREG(seen.st_mode)) refuse(cannot(named, not_regular(seen.st_mode, linked)));
    // The decisive look is at the opened file: a name swapped since for a link, a pipe or a
    // device is caught, and a pipe is never waited on.
    descriptor opened{::open(t.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
    struct stat st = seen;
    if (opened.fd >= 0) {
        if (::fstat(opened.fd, &st) != 0) refuse(cannot(named, std::strerror(errno)));
    } else if (errno != EACCES) {  // one we may not read is judged by what the name showed
        refuse(cannot(named, errno == ELOOP ? "it became a symbolic link while it was looked at; save again"
                                            : std::strerror(errno)));
    }
    if (!S_ISREG(st.st_mode) || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev) {
        refuse(cannot(named, S_ISREG(st.st_mode) ? "it was replaced while it was looked at; save again"
                                                 : not_regular(st.st_mode, linked)));
    }
    // Without a write permission (for us, or for anyone where we are root) it is read-only.
    if (::access(t.file.c_str(), W_OK) != 0 && errno == EROFS) refuse(cannot(named, "its file system is read-only"));
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(t.file.c_str(), W_OK) != 0) {
        refuse(named.string() + " is read-only: nothing written; make it writable (chmod u+w) to save over it");
    }
    t.exists = true;
    t.st = st;
    return t;
}

bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A temporary file with the bytes, flushed to disk, removed unless it was put in place.
// `like`: the file whose mode and owner it takes; none: a new file's, as the umask gives.
class staged_file {
public:
    staged_file(const target& t, const target* like, std::string_view bytes) : for_(t.named) {
        fs::path name;
        for (int attempt = 0; attempt < 8 && fd_.fd < 0; ++attempt) {
            name = temporary_name(t.file);
            fd_.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, like ? 0600 : 0666);
            if (fd_.fd < 0 && errno != EEXIST) break;
        }
        if (fd_.fd < 0) {
            fail(cannot(t.named,
                        "no file can be made in " + folder_of(t.file).string() + " (" + std::strerror(errno) + ")"));
        }
        temporary_.path = name;
        // Held while it exists, so that another save does not take it for one left by a kill.
        ::flock(fd_.fd, LOCK_EX);
        struct stat made {};
        if (like && ::fstat(fd_.fd, &made) == 0) {
            if ((made.st_uid != like->st.st_uid || made.st_gid != like->st.st_gid) &&
                ::fchown(fd_.fd, like->st.st_uid, like->st.st_gid) != 0) {
                refuse("cannot keep the owner of " + like->named.string() + " (user " +
                       std::to_string(like->st.st_uid) + ", group " + std::to_string(like->st.st_gid) +
                       "): nothing written; save it as its owner");
            }
            if (::fchmod(fd_.fd, like->st.st_mode & 07777) != 0) {
                fail(cannot(t.named, std::string("its mode cannot be kept (") + std::strerror(errno) + ")"));
            }
        }
        if (!write_all(fd_.fd, bytes)) {
            fail(cannot(t.named,
                        std::string("the disk took only part of it (") + std::strerror(errno) + "); nothing changed"));
        }
        if (::fsync(fd_.fd) != 0) {
            fail(cannot(t.named, std::string("it could not be flushed to disk (") + std::strerror(errno) +
                                     "); nothing changed"));
        }
    }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    // Renamed over `file`; `exclusive`: linked in only where no file of that name is.
    void place(const fs::path& file, bool exclusive) {
        const fs::path& from = temporary_.path;
        if (exclusive) {
            if (::link(from.c_str(), file.c_str()) == 0) {
                ::unlink(from.c_str());
                temporary_.path.clear();
                return;
            }
            if (errno == EEXIST)
                refuse(file.string() + " appeared while it was being made: nothing written; save again");
            // A file system without hard links: a look, then the rename.
            struct stat there {};
            if (::lstat(file.c_str(), &there) == 0)
                refuse(file.string() + " appeared while it was being made: nothing written; save again");
        }
        if (::rename(from.c_str(), file.c_str()) != 0) fail(cannot(for_, std::strerror(errno)));
        temporary_.path.clear();
    }

private:
    fs::path for_;
    temporary_file temporary_;  // before the descriptor: closed first, then removed
    descriptor fd_;
};

// Only regular files of the exact pattern, and only those no write holds (a killed one
// holds nothing).
void remove_stale_temporaries(const fs::path& file) {
    fs::path folder = folder_of(file);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (dirent* entry = ::readdir(listing)) {
        if (!is_temporary_name(entry->d_name, file.filename())) continue;
        fs::path stale = folder / entry->d_name;
        descriptor opened{::open(stale.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
        struct stat st {
        }, named{};
        if (opened.fd < 0 || ::fstat(opened.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(opened.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (::lstat(stale.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlink(stale.c_str());
    }
    ::closedir(listing);
}

// So that the rename outlives a power cut. Some file systems cannot flush a folder: the
// rename stands all the same, so that is no failure.
void flush_folder(const fs::path& file) {
    descriptor folder{::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
}

#endif

}  // namespace

bool is_temporary_name(const fs::path& candidate, const fs::path& file_name) {
    return temporary_of(candidate.native(), file_name.native());
}

file_write_report write_file_atomically(const fs::path& file, std::string_view bytes,
                                        const std::optional<backup_copy>& backup) {
    target primary = check_target(file, false);
    std::optional<target> copy;
    if (backup) copy = check_target(backup->file, true);

    remove_stale_temporaries(primary.file);
    if (copy) remove_stale_temporaries(copy->file);
#if defined(_WIN32)
    staged_file staged(primary, bytes);
    std::optional<staged_file> staged_copy;
    if (copy) staged_copy.emplace(*copy, backup->bytes);
#else
    const target* like = primary.exists ? &primary : nullptr;
    staged_file staged(primary, like, bytes);
    std::optional<staged_file> staged_copy;
    if (copy) staged_copy.emplace(*copy, like ? like : (copy->exists ? &*copy : nullptr), backup->bytes);
#endif
    if (staged_copy) {
        staged_copy->place(copy->file, !copy->exists);
        flush_folder(copy->file);
    }
    staged.place(primary.file, false);
    flush_folder(primary.file);

    file_write_report report;
#if defined(_WIN32)
    std::size_t links = primary.exists ? primary.links : 1;
#else
    std::size_t links = primary.exists ? static_cast<std::size_t>(primary.st.st_nlink) : 1;
#endif
    if (links > 1) {
        report.notes.push_back(primary.named.string() + " had " + std::to_string(links) +
                               " hard links: it is now a file of its own, and the other " +
                               (links == 2 ? "name keeps" : std::to_string(links - 1) + " names keep") +
                               " the text it had");
    }
    return report;
}

}  // namespace bench
