// Opening, creating, closing, deleting, renaming, positions and sizes (also
// beyond 4 GiB), writes to a full device, FILE-STATUS, bad access methods.
#include <pwd.h>
#include <sys/wait.h>

#include "files/scratch.h"

namespace test {
namespace {

// Opens (or creates) a file through the primitive; fails the test on an ior.
Cell open_as(Machine& r, const char* prim, const std::string& name, Cell fam) {
    auto out = r(prim, {addr(name), Cell(name.size()), fam});
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], 0) << prim << " " << name;
    EXPECT_NE(out[0], 0);
    return out[0];
}

TEST(OpenFile, MissingFileGivesZeroAndErrno) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.file("missing");
    EXPECT_EQ(r("OPEN-FILE", {addr(name), Cell(name.size()), 0}), (std::vector<Cell>{0, ior_of(ENOENT)}));
}

TEST(OpenFile, NameIsTakenByLengthNotByTerminator) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("f", "x");
    std::string longer = name + "junk";
    EXPECT_EQ(r("OPEN-FILE", {addr(longer), Cell(longer.size()), 0}), (std::vector<Cell>{0, ior_of(ENOENT)}));
    Cell fid = open_as(r, "OPEN-FILE", longer.substr(0, name.size()), 0);
    auto out = r("OPEN-FILE", {addr(longer), Cell(name.size()), 0});
    EXPECT_EQ(out[1], 0);
    r("CLOSE-FILE", {out[0]});
    r("CLOSE-FILE", {fid});
}

TEST(OpenFile, FamPairsOpenTheSameWay) {
    // fam 2k and 2k+1 select the same mode; read-only streams refuse writes,
    // write-only streams truncate and refuse reads.
    TempDir scratch;
    Machine r;
    for (Cell fam = 0; fam <= 5; ++fam) {
        SCOPED_TRACE("fam " + std::to_string(fam));
        std::string name = scratch.write("f", "abc");
        Cell fid = open_as(r, "OPEN-FILE", name, fam);
        std::string buf(8, '#');
        auto read = r("READ-FILE", {addr(buf), 8, fid});
        std::string data = "XY";
        auto wrote = r("WRITE-FILE", {addr(data), 2, fid});
        auto flushed = r("FLUSH-FILE", {fid});
        EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
        switch (fam / 2) {
            case 0:
                EXPECT_EQ(read, (std::vector<Cell>{3, 0}));
                EXPECT_EQ(wrote, std::vector<Cell>{-37});
                EXPECT_EQ(slurp(name), "abc");
                break;
            case 1:
                EXPECT_EQ(read, (std::vector<Cell>{3, 0}));
                EXPECT_EQ(wrote, std::vector<Cell>{0});
                EXPECT_EQ(flushed, std::vector<Cell>{0});
                EXPECT_EQ(slurp(name), "abcXY");
                break;
            case 2:
                EXPECT_EQ(read, (std::vector<Cell>{0, -37}));
                EXPECT_EQ(wrote, std::vector<Cell>{0});
                EXPECT_EQ(slurp(name), "XY");
                break;
        }
    }
}

TEST(AccessMethods, OutsideZeroToFiveOpensNothing) {
    TempDir scratch;
    Machine r;
    std::string existing = scratch.write("there", "keep");
    std::string fresh = scratch.file("fresh");
    for (Cell fam : {6, 7, -1, Cell(0x80000000u), 0x106}) {
        SCOPED_TRACE("fam " + std::to_string(fam));
        const std::vector<Cell> refused = {0, ior_of(EINVAL)};
        EXPECT_EQ(r("OPEN-FILE", {addr(existing), Cell(existing.size()), fam}), refused);
        EXPECT_EQ(r("CREATE-FILE", {addr(fresh), Cell(fresh.size()), fam}), refused);
        EXPECT_EQ(r("CREATE-FILE", {addr(existing), Cell(existing.size()), fam}), refused);
        EXPECT_FALSE(exists(fresh));
        EXPECT_EQ(slurp(existing), "keep");  // not truncated
    }
}

TEST(CreateFile, MakesNewFilesAndTruncatesOldOnes) {
    TempDir scratch;
    Machine r;
    std::string old = scratch.write("old", "previous contents");
    Cell fid = open_as(r, "CREATE-FILE", old, 4);
    EXPECT_EQ(r("FILE-SIZE", {fid}), (std::vector<Cell>{0, 0, 0}));
    std::string data = "new";
    EXPECT_EQ(r("WRITE-FILE", {addr(data), 3, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
    EXPECT_EQ(slurp(old), "new");

    std::string fresh = scratch.file("fresh");
    mode_t mask = ::umask(022);
    fid = open_as(r, "CREATE-FILE", fresh, 2);  // read and write
    ::umask(mask);
    EXPECT_EQ(r("WRITE-FILE", {addr(data), 3, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("REPOSITION-FILE", {0, 0, fid}), std::vector<Cell>{0});
    std::string buf(8, '#');
    EXPECT_EQ(r("READ-FILE", {addr(buf), 8, fid}), (std::vector<Cell>{3, 0}));
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
    struct stat st;
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // 0666 reduced by the creation mask

    std::string nowhere = scratch.file("no/such/dir");
    EXPECT_EQ(r("CREATE-FILE", {addr(nowhere), Cell(nowhere.size()), 4}), (std::vector<Cell>{0, ior_of(ENOENT)}));
}

TEST(CreateFile, OwnerOnlyBitMakesAFileForItsOwnerAlone) {
    TempDir scratch;
    Machine r;
    std::string fresh = scratch.file("private");
    mode_t mask = ::umask(0);  // nothing of 0666 would be taken away
    Cell fid = open_as(r, "CREATE-FILE", fresh, 8 | 4);
    ::umask(mask);
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
    struct stat st;
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only CREATE-FILE knows the bit, and only with a valid access method.
    const std::vector<Cell> refused = {0, ior_of(EINVAL)};
    EXPECT_EQ(r("OPEN-FILE", {addr(fresh), Cell(fresh.size()), 8}), refused);
    EXPECT_EQ(r("CREATE-FILE", {addr(fresh), Cell(fresh.size()), 8 | 6}), refused);
}

TEST(DeleteFile, RemovesOrReportsErrno) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("doomed", "x");
    EXPECT_EQ(r("DELETE-FILE", {addr(name), Cell(name.size())}), std::vector<Cell>{0});
    EXPECT_FALSE(exists(name));
    EXPECT_EQ(r("DELETE-FILE", {addr(name), Cell(name.size())}), std::vector<Cell>{ior_of(ENOENT)});
}

// HOME points at the scratch folder for the tests of ~ names.
class TildeNames : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        had_home_ = home != nullptr;
        if (had_home_) old_home_ = home;
        ::setenv("HOME", scratch_.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_home_)
            ::setenv("HOME", old_home_.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    TempDir scratch_;
    Machine r_;
    bool had_home_ = false;
    std::string old_home_;
};

TEST_F(TildeNames, CreateRenameOpenStatusDelete) {
    std::string a = "~/a", b = "~/b";
    Cell fid = open_as(r_, "CREATE-FILE", a, 4);
    r_("CLOSE-FILE", {fid});
    EXPECT_TRUE(exists(scratch_.file("a")));
    EXPECT_EQ(r_("RENAME-FILE", {addr(a), 3, addr(b), 3}), std::vector<Cell>{0});
    EXPECT_FALSE(exists(scratch_.file("a")));
    EXPECT_TRUE(exists(scratch_.file("b")));
    fid = open_as(r_, "OPEN-FILE", b, 0);
    r_("CLOSE-FILE", {fid});
    EXPECT_EQ(r_("FILE-STATUS", {addr(b), 3})[1], 0);
    EXPECT_EQ(r_("RENAME-FILE", {addr(a), 3, addr(b), 3}), std::vector<Cell>{ior_of(ENOENT)});
    EXPECT_EQ(r_("DELETE-FILE", {addr(b), 3}), std::vector<Cell>{0});
    EXPECT_FALSE(exists(scratch_.file("b")));
}

TEST_F(TildeNames, UserNamesExpandToTheirHome) {
    // ~root/... expands through the user database; the expanded name reaches
    // the host (this only reads, so it is safe wherever root's home is).
    struct passwd* pw = ::getpwnam("root");
    if (pw == nullptr) GTEST_SKIP() << "no user root here";
    std::string name = "~root";
    auto out = r_("OPEN-DIRECTORY", {addr(name), Cell(name.size())});
    DIR* expected = ::opendir(pw->pw_dir);
    EXPECT_EQ(out[1] == 0, expected != nullptr);
    if (expected) ::closedir(expected);
    if (out[1] == 0) {
        EXPECT_EQ(r_("CLOSE-DIRECTORY", {out[0]}), std::vector<Cell>{0});
    }
}

TEST(Positions, ReadWriteAndRepositionWithinAFile) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("p", "0123456789");
    Cell fid = open_as(r, "OPEN-FILE", name, 2);
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{0, 0, 0}));
    std::string buf(4, '#');
    r("READ-FILE", {addr(buf), 4, fid});
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{4, 0, 0}));
    EXPECT_EQ(r("REPOSITION-FILE", {7, 0, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{7, 0, 0}));
    EXPECT_EQ(r("PUTC", {0x141, fid}), std::vector<Cell>{0});  // low 8 bits: 'A'
    EXPECT_EQ(r("FILE-SIZE", {fid}), (std::vector<Cell>{10, 0, 0}));
    EXPECT_EQ(r("RESIZE-FILE", {3, 0, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("FILE-SIZE", {fid}), (std::vector<Cell>{3, 0, 0}));
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
    EXPECT_EQ(slurp(name).substr(0, 3), "012");
}

TEST(Positions, BeyondFourGiBUseBothCells) {
    // A sparse file of 5 GiB + 3 bytes: the high cell of every position and size
    // reaches the host, so data lands at 4 GiB + 5 and not at 5.
    TempDir scratch;
    Machine r;
    std::string name = scratch.file("big");
    Cell fid = open_as(r, "CREATE-FILE", name, 2);
    auto resized = r("RESIZE-FILE", {3, 5, fid});  // 5 * 2^32 + 3
    if (resized[0] == ior_of(EFBIG) || resized[0] == ior_of(EINVAL)) {
        r("CLOSE-FILE", {fid});
        GTEST_SKIP() << "the scratch file system refuses files beyond 4 GiB";
    }
    ASSERT_EQ(resized, std::vector<Cell>{0});
    EXPECT_EQ(r("FILE-SIZE", {fid}), (std::vector<Cell>{3, 5, 0}));
    EXPECT_EQ(r("REPOSITION-FILE", {5, 1, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{5, 1, 0}));
    std::string data = "xyz";
    EXPECT_EQ(r("WRITE-FILE", {addr(data), 3, fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{8, 1, 0}));
    EXPECT_EQ(r("REPOSITION-FILE", {-2, 0, fid}), std::vector<Cell>{0});  // 4 GiB - 2
    EXPECT_EQ(r("FILE-POSITION", {fid}), (std::vector<Cell>{-2, 0, 0}));
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});

    int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, (off_t{5} << 32) + 3);
    char got[4] = {};
    EXPECT_EQ(::pread(fd, got, 3, (off_t{1} << 32) + 5), 3);
    EXPECT_EQ(std::string(got, 3), "xyz");
    EXPECT_EQ(::pread(fd, got, 3, 5), 3);
    EXPECT_EQ(std::string(got, 3), std::string(3, '\0'));
    ::close(fd);
    // A size whose top bit is set is no valid off_t: refused, nothing changed.
    fid = open_as(r, "OPEN-FILE", name, 2);
    EXPECT_EQ(r("RESIZE-FILE", {0, Cell(0x80000000u), fid}), std::vector<Cell>{ior_of(EINVAL)});
    EXPECT_EQ(r("REPOSITION-FILE", {0, Cell(0x80000000u), fid}), std::vector<Cell>{ior_of(EINVAL)});
    EXPECT_EQ(r("FILE-SIZE", {fid}), (std::vector<Cell>{3, 5, 0}));
    r("CLOSE-FILE", {fid});
}

TEST(Positions, PipesHaveNoPosition) {
    Machine r;
    std::string cmd = "echo x";
    auto p = r("POPEN", {addr(cmd), Cell(cmd.size()), 0});
    ASSERT_EQ(p[1], 0);
    EXPECT_EQ(r("FILE-POSITION", {p[0]}), (std::vector<Cell>{-1, -1, ior_of(ESPIPE)}));
    EXPECT_EQ(r("REPOSITION-FILE", {0, 0, p[0]}), std::vector<Cell>{ior_of(ESPIPE)});
    EXPECT_EQ(r("RESIZE-FILE", {0, 0, p[0]}), std::vector<Cell>{ior_of(EINVAL)});
    EXPECT_EQ(r("PCLOSE", {p[0]})[1], 0);
}

TEST(FullDevice, FailingWritesAreReported) {
    // /dev/full refuses every write with ENOSPC. A write that fits the stream's
    // buffer succeeds and the failure shows on FLUSH-FILE (or CLOSE-FILE); a
    // write larger than the buffer reaches the device and WRITE-FILE reports it.
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Machine r;
    std::string dev = "/dev/full";
    std::string small = "hello";
    std::string large(1 << 20, 'x');

    Cell fid = open_as(r, "OPEN-FILE", dev, 4);
    EXPECT_EQ(r("WRITE-FILE", {addr(small), Cell(small.size()), fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("FLUSH-FILE", {fid}), std::vector<Cell>{ior_of(ENOSPC)});
    r("CLOSE-FILE", {fid});

    fid = open_as(r, "OPEN-FILE", dev, 4);
    EXPECT_EQ(r("WRITE-FILE", {addr(large), Cell(large.size()), fid}), std::vector<Cell>{-37});
    EXPECT_FALSE(std::ferror(vm::to_ptr<std::FILE>(fid)));  // cleared
    r("CLOSE-FILE", {fid});

    fid = open_as(r, "OPEN-FILE", dev, 4);
    EXPECT_EQ(r("PUTC", {'a', fid}), std::vector<Cell>{0});
    EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{ior_of(ENOSPC)});

    // An unbuffered stream meets the device at once: PUTC reports it.
    fid = open_as(r, "OPEN-FILE", dev, 4);
    std::setvbuf(vm::to_ptr<std::FILE>(fid), nullptr, _IONBF, 0);
    EXPECT_EQ(r("PUTC", {'a', fid}), std::vector<Cell>{-37});
    EXPECT_EQ(r("WRITE-FILE", {addr(small), Cell(small.size()), fid}), std::vector<Cell>{-37});
    r("CLOSE-FILE", {fid});
}

// FILE-STATUS of a missing, a read-only, a write-only, an inaccessible and a
// writable file: the expected fam follows from what access() says for this user.
struct StatusCase {
    const char* name;
    mode_t mode;
};

Cell expected_status(const std::string& path) {
    bool rd = ::access(path.c_str(), R_OK) == 0, wr = ::access(path.c_str(), W_OK) == 0;
    return rd && wr ? 2 : rd ? 0 : wr ? 4 : 1;
}

// Runs the FILE-STATUS checks; returns the number of failed expectations so that
// a child process can report through its exit status.
int check_file_status(const std::string& dir, bool expect_unprivileged) {
    const StatusCase cases[] = {{"rw", 0644}, {"ro", 0444}, {"wo", 0222}, {"none", 0000}};
    const Cell unprivileged[] = {2, 0, 4, 1};
    int failures = 0;
    Machine r;
    int i = 0;
    for (const StatusCase& c : cases) {
        std::string path = dir + "/" + c.name;
        auto out = r("FILE-STATUS", {addr(path), Cell(path.size())});
        Cell want = expect_unprivileged ? unprivileged[i] : expected_status(path);
        if (out != std::vector<Cell>{want, 0}) {
            ADD_FAILURE() << c.name << ": got " << out[0] << " " << out[1] << ", want " << want << " (access says fam " << expected_status(path) << ")";
            ++failures;
        }
        ++i;
    }
    std::string missing = dir + "/missing";
    if (r("FILE-STATUS", {addr(missing), Cell(missing.size())}) != std::vector<Cell>{0, ior_of(ENOENT)}) {
        ADD_FAILURE() << "missing file";
        ++failures;
    }
    return failures;
}

TEST(FileStatus, MissingReadOnlyWriteOnlyWritable) {
    TempDir scratch;
    for (auto [name, mode] : {StatusCase{"rw", 0644}, {"ro", 0444}, {"wo", 0222}, {"none", 0000}}) {
        scratch.write(name, "x");
        ASSERT_EQ(::chmod(scratch.file(name).c_str(), mode), 0);
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(check_file_status(scratch.path(), true), 0);
        return;
    }
    // As root access() grants reading and writing whatever the mode, so FILE-STATUS
    // says 2 for all four; check that, then check the modes as an ordinary user in
    // a child that gives up root.
    EXPECT_EQ(check_file_status(scratch.path(), false), 0);
    struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user nobody";
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    for (const char* name : {"rw", "ro", "wo", "none"})
        ASSERT_EQ(::chown(scratch.file(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(100);
        ::_exit(check_file_status(scratch.path(), true));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "FILE-STATUS as user nobody";
}

}  // namespace
}  // namespace test
