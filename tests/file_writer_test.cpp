// Writing a file whatever its folder holds: only a regular file is replaced, through a
// symbolic link to one, never a device, a named pipe, a directory or a socket, and never a
// read-only file; a backup is never written through a link; a saved file keeps its mode
// and owner, and a hard link split is said; the temporary files a killed write left beside
// the file are removed, and no other file. A name that became a pipe is never waited on.
// `bench layout -o OUT` refuses such an output with one line and exit status 2.
#include "bench/core/file_writer.h"
#include "bench/core/panel_writer.h"
#include "bench/core/text_file.h"
#include "posix_process.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;

using scratch_files::read;
using scratch_files::write;

const std::string ORIGINAL = "[Window00]\r\nsize_mm=100,100\r\ngauge00=A!A, 1, 2\r\n";
const std::string MOVED = "[Window00]\r\nsize_mm=100,100\r\ngauge00=A!A, 5, 6\r\n";

class FileWriter : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
#if defined(_WIN32)
        for (const auto& e : fs::recursive_directory_iterator(dir))
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
        fs::remove_all(dir);
    }
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> names() const { return names(dir); }
    // The panel read from `file` with gauge00 moved, not yet saved.
    bench::panel_document moved(const fs::path& file) const {
        bench::panel_document d(bench::read_panel_config(file));
        d.move(0, "gauge00", {.x = 5, .y = 6});
        return d;
    }
    fs::path dir = scratch_files::path("file-writer");
    fs::path file = dir / "panel.cfg";
};

void expect_refused(const std::function<void()>& write, const std::string& message) {
    try {
        write();
        ADD_FAILURE() << "written; expected a refusal saying " << message;
    } catch (const bench::file_write_error& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
}

TEST(TemporaryNames, OnlyTheWritersOwnPattern) {
    struct row {
        const char* candidate;
        bool temporary;
    };
    const row rows[] = {
        {".panel.cfg.tmp-0badf00d", true},  {".panel.cfg.tmp-00000000", true},
        {".panel.cfg.tmp-0badf00", false},  {".panel.cfg.tmp-0badf00d1", false},
        {".panel.cfg.tmp-0BADF00D", false}, {"panel.cfg.tmp-0badf00d", false},
        {".other.cfg.tmp-0badf00d", false}, {".panel.cfg.bak.tmp-0badf00d", false},
        {".panel.cfg.tmp-0badf0zd", false}, {".panel.cfg", false},
    };
    for (const row& r : rows) EXPECT_EQ(bench::is_temporary_name(r.candidate, "panel.cfg"), r.temporary) << r.candidate;
    EXPECT_TRUE(bench::is_temporary_name(".panel.cfg.bak.tmp-0badf00d", "panel.cfg.bak"));
}

// Whatever is refused leaves everything as it was: the file, the backup, no temporary file.
TEST_F(FileWriter, AReadOnlyFileIsRefusedNotReplaced) {
    write(file, ORIGINAL);
    bench::panel_document d = moved(file);
#if defined(_WIN32)
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    fs::permissions(
        file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);  // 0444, refused even to root
#endif
    expect_refused([&] { d.save(file); }, file.string() + " is read-only: nothing written");
    expect_refused([&] { bench::write_file_atomically(file, "other"); }, "is read-only");
    EXPECT_EQ(read(file), ORIGINAL);
    EXPECT_EQ(names(), std::vector<std::string>{"panel.cfg"}) << "no backup, no temporary file";
}

TEST_F(FileWriter, ABackupIsMadeOrReplacedOnlyAsARegularFile) {
    write(file, ORIGINAL);
    write(dir / "panel.cfg.bak", "an older backup");
    moved(file).save(file);
    EXPECT_EQ(read(dir / "panel.cfg.bak"), ORIGINAL) << "a regular backup is replaced";
    EXPECT_EQ(read(file), MOVED);

    fs::create_directories(dir / "backup-a-directory");
    write(dir / "backup-a-directory" / "panel.cfg", ORIGINAL);
    fs::create_directories(dir / "backup-a-directory" / "panel.cfg.bak");
    fs::path in_folder = dir / "backup-a-directory" / "panel.cfg";
    bench::panel_document d = moved(in_folder);
    expect_refused([&] { d.save(in_folder); }, "panel.cfg.bak");
    EXPECT_EQ(read(in_folder), ORIGINAL);
    EXPECT_EQ(names(dir / "backup-a-directory"), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"}));
}

TEST_F(FileWriter, TemporariesAKilledWriteLeftAreRemovedAndNothingElse) {
    write(file, ORIGINAL);
    fs::create_directories(dir / "elsewhere");
    const std::vector<std::string> stale = {".panel.cfg.tmp-0badf00d", ".panel.cfg.tmp-00c0ffee",
                                            ".panel.cfg.bak.tmp-12345678"};
    std::vector<std::string> kept = {".panel.cfg.tmp-0badf00", ".panel.cfg.tmp-0badf00d1", ".other.cfg.tmp-0badf00d",
                                     "panel.cfg.tmp-0badf00d"};
#if !defined(_WIN32)
    kept.push_back(".panel.cfg.tmp-0BADF00D");  // on Windows the same name as a stale one
#endif
    for (const std::string& name : stale) write(dir / name, "half a panel");
    for (const std::string& name : kept) write(dir / name, "not ours");
    fs::create_directories(dir / ".panel.cfg.tmp-abcdef01");                      // a folder of that name
    write(dir / "elsewhere" / ".panel.cfg.tmp-0badf00d", "beside another file");  // not beside this one
    moved(file).save(file);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".panel.cfg.tmp-abcdef01", "elsewhere", "panel.cfg", "panel.cfg.bak"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(names(dir / "elsewhere"), std::vector<std::string>{".panel.cfg.tmp-0badf00d"});
    EXPECT_EQ(read(file), MOVED);
}

#if defined(_WIN32)

// Windows: NUL and CON are devices, a directory is no file; each is refused, not opened.
TEST_F(FileWriter, OnlyARegularFileIsReplaced) {
    fs::create_directories(dir / "folder");
    expect_refused([&] { bench::write_file_atomically("NUL", "text"); },
                   "it is a device or a pipe, not a regular file");
    expect_refused([&] { bench::write_file_atomically(dir / "folder", "text"); }, "it is a directory");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(names(), std::vector<std::string>{"folder"});
    bench::write_file_atomically(dir / "new.cfg", "one");
    bench::write_file_atomically(dir / "new.cfg", "two");
    EXPECT_EQ(read(dir / "new.cfg"), "two");
}

// A write that is still going holds its temporary file open: that one is not stale.
TEST_F(FileWriter, ATemporaryFileHeldOpenIsLeftAlone) {
    write(file, ORIGINAL);
    fs::path held = dir / ".panel.cfg.tmp-feedface";
    write(held, "another write's");
    HANDLE h = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    moved(file).save(file);
    CloseHandle(h);
    EXPECT_EQ(names(), (std::vector<std::string>{".panel.cfg.tmp-feedface", "panel.cfg", "panel.cfg.bak"}));
}

#else

char kind_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return '-';
    if (S_ISREG(st.st_mode)) return 'f';
    if (S_ISLNK(st.st_mode)) return 'l';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISDIR(st.st_mode)) return 'd';
    if (S_ISSOCK(st.st_mode)) return 's';
    if (S_ISCHR(st.st_mode)) return 'c';
    return '?';
}

struct unix_socket {
    explicit unix_socket(const fs::path& where) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~unix_socket() { ::close(fd); }
    int fd;
    bool bound = false;
};

// A device to write to that a fault could only replace within the scratch folder: as root
// a node of our own like /dev/null; as another user /dev/null itself, which such a user
// cannot replace.
fs::path device_in(const fs::path& dir) {
    if (::geteuid() != 0) return "/dev/null";
    fs::path node = dir / "null-device";
    return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node : fs::path();
}

// Feeds `text` into a named pipe to whoever opens it for reading, so that a reader that
// waited on the pipe would get the text and go on, and a test of it never hangs.
class pipe_feeder {
public:
    pipe_feeder(fs::path pipe, std::string text)
        : pipe_(std::move(pipe)), thread_([this, text] {
              int fd = ::open(pipe_.c_str(), O_WRONLY);  // waits for a reader
              if (fd >= 0) {
                  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
                  ::close(fd);
              }
          }) {}
    ~pipe_feeder() {
        int reader = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);  // lets a feeder still waiting go
        thread_.join();
        if (reader >= 0) ::close(reader);
    }

private:
    fs::path pipe_;
    std::thread thread_;
};

struct ignore_broken_pipes {
    ignore_broken_pipes() { previous = std::signal(SIGPIPE, SIG_IGN); }
    ~ignore_broken_pipes() { std::signal(SIGPIPE, previous); }
    void (*previous)(int);
};

TEST_F(FileWriter, OnlyARegularFileIsReplaced) {
    int stream[2];
    ASSERT_EQ(::pipe(stream), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directories(dir / "folder");
    unix_socket socket(dir / "socket");
    ASSERT_TRUE(socket.bound);
    fs::create_symlink(dir / "pipe", dir / "to-a-pipe");
    fs::create_symlink(dir / "not-there", dir / "to-nothing");
    // As /dev/stdout leads to a pipe when the output is piped.
    fs::create_symlink("/proc/self/fd/" + std::to_string(stream[1]), dir / "to-a-stream");
    fs::path device = device_in(dir);
    struct row {
        fs::path output;
        const char* message;
    };
    std::vector<row> rows = {
        {dir / "pipe", "it is a named pipe, not a regular file"},
        {dir / "folder", "it is a directory, not a regular file"},
        {dir / "socket", "it is a socket, not a regular file"},
        {dir / "to-a-pipe", "it leads to a named pipe, not to a regular file"},
        {dir / "to-nothing", "it is a symbolic link to a file that is not there"},
        {dir / "to-a-stream", "it leads to a named pipe, not to a regular file"},
    };
    if (!device.empty()) rows.push_back({device, "it is a device, not a regular file"});
    else std::cout << "no device node could be made in " << dir << ": the device case is not run\n";
    std::vector<std::string> before = names();
    for (const row& r : rows) {
        SCOPED_TRACE(r.output.string());
        char kind = kind_of(r.output);
        expect_refused([&] { bench::write_file_atomically(r.output, ORIGINAL); },
                       "cannot write " + r.output.string() + ": " + r.message);
        EXPECT_EQ(kind_of(r.output), kind) << "left as it was";
        EXPECT_EQ(names(), before) << "no temporary file left";
    }
    EXPECT_EQ(kind_of(dir / "not-there"), '-') << "a link to nothing makes nothing";
    ::close(stream[0]);
    ::close(stream[1]);
}

TEST_F(FileWriter, ALinkIsWrittenThroughToItsFile) {
    fs::create_directories(dir / "real");
    write(dir / "real" / "panel.cfg", ORIGINAL);
    fs::create_symlink("real/panel.cfg", file);  // relative, as an unpacked archive has it
    bench::panel_document d = moved(file);
    d.save(file);
    EXPECT_EQ(kind_of(file), 'l') << "the link stays a link";
    EXPECT_EQ(fs::read_symlink(file), "real/panel.cfg");
    EXPECT_EQ(read(dir / "real" / "panel.cfg"), MOVED);
    EXPECT_EQ(read(dir / "panel.cfg.bak"), ORIGINAL) << "the backup beside the name the user gave";
    EXPECT_EQ(names(dir / "real"), std::vector<std::string>{"panel.cfg"})
        << "the temporary file went beside the file, and went";
}

TEST_F(FileWriter, ABackupIsNeverWrittenThroughALink) {
    fs::create_directories(dir / "outside");
    write(dir / "outside" / "precious.txt", "not a panel");
    write(file, ORIGINAL);
    ASSERT_EQ(::mkfifo((dir / "pipe.bak").c_str(), 0644), 0);
    struct row {
        const char* what;
        std::function<void()> make;
        const char* message;
    };
    const row rows[] = {
        {"a link out of the folder",
         [&] { fs::create_symlink(dir / "outside" / "precious.txt", dir / "panel.cfg.bak"); },
         "panel.cfg.bak is a symbolic link: a backup is never written through one"},
        {"a link to nothing", [&] { fs::create_symlink(dir / "outside" / "new.txt", dir / "panel.cfg.bak"); },
         "is a symbolic link"},
        {"a named pipe", [&] { ::mkfifo((dir / "panel.cfg.bak").c_str(), 0644); },
         "it is a named pipe, not a regular file"},
        {"a read-only file",
         [&] {
             write(dir / "panel.cfg.bak", "kept");
             fs::permissions(dir / "panel.cfg.bak", fs::perms::owner_read);
         },
         "panel.cfg.bak is read-only"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.make();
        char kind = kind_of(dir / "panel.cfg.bak");
        bench::panel_document d = moved(file);
        expect_refused([&] { d.save(file); }, r.message);
        EXPECT_EQ(read(file), ORIGINAL) << "nothing written";
        EXPECT_EQ(kind_of(dir / "panel.cfg.bak"), kind);
        EXPECT_EQ(read(dir / "outside" / "precious.txt"), "not a panel");
        EXPECT_EQ(names(dir / "outside"), std::vector<std::string>{"precious.txt"});
        EXPECT_EQ(names(), (std::vector<std::string>{"outside", "panel.cfg", "panel.cfg.bak", "pipe.bak"}))
            << "no temporary file";
        fs::remove(dir / "panel.cfg.bak");
    }
}

TEST_F(FileWriter, ASaveKeepsTheModeAndSaysWhenAHardLinkIsSplit) {
    write(file, ORIGINAL);
    ::chmod(file.c_str(), 0640);
    fs::create_hard_link(file, dir / "other-name.cfg");
    bench::panel_document d = moved(file);
    bench::file_write_report report = d.save(file);
    auto mode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(file), 0640u);
    EXPECT_EQ(mode(dir / "panel.cfg.bak"), 0640u) << "the backup has the original's mode";
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(
        report.notes[0],
        file.string() + " had 2 hard links: it is now a file of its own, and the other name keeps the text it had");
    EXPECT_EQ(read(dir / "other-name.cfg"), ORIGINAL);
    EXPECT_EQ(read(file), MOVED);
    EXPECT_TRUE(d.save(file).notes.empty()) << "split once, said once";

    // A new file takes the mode the user's umask gives.
    mode_t mask = ::umask(022);
    ::umask(mask);
    bench::write_file_atomically(dir / "new.cfg", "text");
    EXPECT_EQ(mode(dir / "new.cfg"), 0666u & ~mask);
}

TEST_F(FileWriter, AsRootAnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) {
        std::cout << "runs only as root (a file owned by another user is made): not run as user " << ::geteuid()
                  << "\n";
        return;
    }
    write(file, ORIGINAL);
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    ::chmod(file.c_str(), 0600);
    moved(file).save(file);
    for (const fs::path& p : {file, dir / "panel.cfg.bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u) << p;
        EXPECT_EQ(st.st_gid, 4343u) << p;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << p;
    }
    EXPECT_EQ(read(file), MOVED);
}

TEST_F(FileWriter, ATemporaryFileAWriteHoldsIsLeftAlone) {
    write(file, ORIGINAL);
    fs::path held = dir / ".panel.cfg.tmp-feedface";
    write(held, "another write's");
    int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a write that is still going holds its own
    fs::create_directories(dir / "outside");
    write(dir / "outside" / "kept.txt", "kept");
    fs::create_symlink(dir / "outside" / "kept.txt", dir / ".panel.cfg.tmp-deadbeef");
    moved(file).save(file);
    ::close(fd);
    EXPECT_EQ(names(), (std::vector<std::string>{".panel.cfg.tmp-deadbeef", ".panel.cfg.tmp-feedface", "outside",
                                                 "panel.cfg", "panel.cfg.bak"}));
    EXPECT_EQ(read(dir / "outside" / "kept.txt"), "kept") << "a link of the pattern is no temporary file of ours";
}

// A panel.cfg replaced by a named pipe since it was read: the save looks at it without
// waiting for a writer, and refuses. (A save that waited would be fed the text it expects.)
TEST_F(FileWriter, ANamedPipeIsNeverWaitedOn) {
    ignore_broken_pipes quiet;
    write(file, ORIGINAL);
    bench::panel_document d = moved(file);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    {
        pipe_feeder feeder(file, ORIGINAL);
        try {
            d.save(file);
            ADD_FAILURE() << "saved over a named pipe";
        } catch (const bench::panel_changed_error& e) {
            EXPECT_NE(std::string(e.what()).find("is no longer a regular file since it was read: nothing written"),
                      std::string::npos)
                << e.what();
        } catch (const bench::file_write_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_EQ(kind_of(file), 'p');
    EXPECT_EQ(names(), std::vector<std::string>{"panel.cfg"}) << "no backup";
    {
        pipe_feeder feeder(file, ORIGINAL);
        EXPECT_EQ(bench::read_regular_file(file, 1000).result, bench::file_bytes::not_regular);
    }
}

// ---- The command line ----

// Runs the bench with its standard output a pipe, as `bench ... | more` has it; its errors
// are caught beside `dir`, which holds only what the test puts there.
posix_process::finished run_bench(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), BENCH_PROGRAM);
    return posix_process::run({.args = std::move(args),
                               .folder = dir.parent_path(),
                               .name = dir.filename().string(),
                               .output_to_pipe = true});
}

TEST_F(FileWriter, LayoutRefusesAnOutputThatIsNotARegularFile) {
    write(file, ORIGINAL);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    unix_socket socket(dir / "socket");
    fs::create_symlink("/proc/self/fd/1", dir / "its-stdout");  // the bench's own standard output: a pipe
    write(dir / "read-only.cfg", "kept");
    fs::permissions(dir / "read-only.cfg", fs::perms::owner_read);
    std::vector<fs::path> outputs = {dir / "pipe", dir / "socket", dir / "its-stdout", dir / "read-only.cfg"};
    if (fs::path device = device_in(dir); !device.empty()) outputs.push_back(device);
    if (::geteuid() != 0) outputs.push_back("/dev/stdout");  // which only root could replace
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output.string());
        char kind = kind_of(output);
        posix_process::finished r =
            run_bench(dir, {"layout", file.string(), "--move", "0:gauge00=5,6", "-o", output.string()});
        EXPECT_EQ(r.status, 2) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_NE(r.errors.find(output.string()), std::string::npos) << r.errors;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(kind_of(output), kind);
        EXPECT_EQ(read(file), ORIGINAL);
    }
    EXPECT_EQ(read(dir / "read-only.cfg"), "kept");

    // Through a link to a regular file: written there, the link kept.
    write(dir / "real.cfg", "old");
    fs::create_symlink("real.cfg", dir / "link.cfg");
    posix_process::finished through =
        run_bench(dir, {"layout", file.string(), "--move", "0:gauge00=5,6", "-o", (dir / "link.cfg").string()});
    EXPECT_EQ(through.status, 0) << through.errors;
    EXPECT_EQ(read(dir / "real.cfg"), MOVED);
    EXPECT_EQ(kind_of(dir / "link.cfg"), 'l');

    // In place, a hard link split is said on stderr.
    fs::create_hard_link(file, dir / "twin.cfg");
    posix_process::finished in_place = run_bench(dir, {"layout", file.string(), "--move", "0:gauge00=7,8"});
    EXPECT_EQ(in_place.status, 0) << in_place.errors;
    EXPECT_EQ(in_place.errors,
              "bench: " + file.string() +
                  " had 2 hard links: it is now a file of its own, and the other name keeps the text it had\n");
    EXPECT_EQ(read(dir / "twin.cfg"), ORIGINAL);
}

#endif

}  // namespace
