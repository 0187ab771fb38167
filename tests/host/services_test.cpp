// Commands, pipes, the environment, memory blocks, message texts and the small
// primitives of the host-service group, on the real host.
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>

#include "files/scratch.h"

namespace test {
namespace {

const Cell T = -1;

// Wait statuses as system and pclose return them.
Cell exited(int code) { return code << 8; }

std::vector<Cell> run_system(Machine& r, const std::string& cmd, Cell len = -1) {
    return r("SYSTEM", {addr(cmd), len < 0 ? Cell(cmd.size()) : len});
}

TEST(System, ReturnsTheStatusWithIorZero) {
    Machine r;
    struct Case {
        std::string cmd;
        Cell status;
    } cases[] = {{"true", 0}, {"exit 3", exited(3)}, {"false", exited(1)}, {"exit 127", exited(127)},
                 {"no-such-command-here 2>/dev/null", exited(127)}, {"kill -9 $$", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(run_system(r, c.cmd), (std::vector<Cell>{c.status, 0}));
    }
}

TEST(System, StaleErrnoDoesNotBecomeAFailure) {
    // errno left over from an earlier call must not turn a command's status into
    // an ior: the primitive clears it before calling system.
    Machine r;
    for (int stale : {ENOENT, EBADF, EINTR}) {
        for (const char* cmd : {"true", "exit 127"}) {
            SCOPED_TRACE(cmd);
            errno = stale;
            auto out = run_system(r, cmd);
            EXPECT_EQ(out[1], 0);
        }
    }
}

TEST(System, CommandIsTakenByLength) {
    TempDir scratch;
    Machine r;
    std::string cmd = "exit 4; exit 9";
    EXPECT_EQ(run_system(r, cmd, 6), (std::vector<Cell>{exited(4), 0}));
    // The command line reaches the shell as it is: a file is made there.
    std::string marker = scratch.file("made");
    std::string touch = "echo ok > '" + marker + "'";
    EXPECT_EQ(run_system(r, touch), (std::vector<Cell>{0, 0}));
    EXPECT_EQ(slurp(marker), "ok\n");
}

TEST(Pipes, ReadFromACommand) {
    Machine r;
    for (Cell fam : {0, 1}) {
        SCOPED_TRACE("fam " + std::to_string(fam));
        std::string cmd = "printf 'hello\\nworld'; exit 5";
        auto p = r("POPEN", {addr(cmd), Cell(cmd.size()), fam});
        ASSERT_EQ(p[1], 0);
        ASSERT_NE(p[0], 0);
        std::string buf(80, '#');
        EXPECT_EQ(r("READ-LINE", {addr(buf), 80, p[0]}), (std::vector<Cell>{5, T, 0}));
        EXPECT_EQ(buf.substr(0, 5), "hello");
        EXPECT_EQ(r("READ-LINE", {addr(buf), 80, p[0]}), (std::vector<Cell>{5, T, 0}));
        EXPECT_EQ(buf.substr(0, 5), "world");
        EXPECT_EQ(r("READ-LINE", {addr(buf), 80, p[0]}), (std::vector<Cell>{0, 0, 0}));
        EXPECT_EQ(r("PCLOSE", {p[0]}), (std::vector<Cell>{exited(5), 0}));
    }
}

TEST(Pipes, WriteToACommand) {
    TempDir scratch;
    Machine r;
    for (Cell fam : {4, 5}) {
        SCOPED_TRACE("fam " + std::to_string(fam));
        std::string out = scratch.file("out");
        std::string cmd = "cat > '" + out + "'";
        auto p = r("POPEN", {addr(cmd), Cell(cmd.size()), fam});
        ASSERT_EQ(p[1], 0);
        std::string data = "through the pipe";
        EXPECT_EQ(r("WRITE-FILE", {addr(data), Cell(data.size()), p[0]}), std::vector<Cell>{0});
        EXPECT_EQ(r("PUTC", {'!', p[0]}), std::vector<Cell>{0});
        EXPECT_EQ(r("PCLOSE", {p[0]}), (std::vector<Cell>{0, 0}));
        EXPECT_EQ(slurp(out), "through the pipe!");
    }
}

TEST(Pipes, BothDirectionsAreUpToTheHost) {
    // fam 2 and 3 ask for a pipe in both directions; glibc has none and says
    // EINVAL. Either way the ior and the fileid agree.
    Machine r;
    std::string cmd = "cat";
    for (Cell fam : {2, 3}) {
        auto p = r("POPEN", {addr(cmd), Cell(cmd.size()), fam});
        if (p[0] == 0) {
            EXPECT_EQ(p[1], ior_of(EINVAL));
        } else {
            EXPECT_EQ(p[1], 0);
            r("PCLOSE", {p[0]});
        }
    }
}

TEST(Pipes, FamOutsideZeroToFiveStartsNothing) {
    TempDir scratch;
    Machine r;
    std::string marker = scratch.file("ran");
    std::string cmd = "touch '" + marker + "'";
    for (Cell fam : {6, -1, Cell(0x80000000u)}) {
        EXPECT_EQ(r("POPEN", {addr(cmd), Cell(cmd.size()), fam}), (std::vector<Cell>{0, ior_of(EINVAL)}));
    }
    EXPECT_FALSE(exists(marker));
}

// Runs body in a child process and returns the cells it reports through a pipe.
std::vector<Cell> in_child(const std::function<std::vector<Cell>()>& body) {
    int rep[2];
    if (::pipe(rep) != 0) return {};
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(rep[0]);
        std::vector<Cell> out = body();
        ::write(rep[1], out.data(), out.size() * sizeof(Cell));
        ::_exit(0);
    }
    ::close(rep[1]);
    std::vector<Cell> got;
    Cell c;
    while (::read(rep[0], &c, sizeof c) == sizeof c) got.push_back(c);
    ::close(rep[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got;
}

TEST(HostFailures, NoNewProcessGivesIorsFromErrno) {
    // With no processes left to the user, system and popen cannot start the
    // shell. glibc's system then returns the status of a shell that ended with
    // 127 and leaves the reason in errno; SYSTEM must call that a failure. The
    // child also calls the host directly to learn which errno to expect. The
    // limit does not bind root, so a root run does this as user nobody.
    struct passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "running as root and there is no user nobody";
    uid_t uid = nobody ? nobody->pw_uid : 0;
    gid_t gid = nobody ? nobody->pw_gid : 0;
    auto got = in_child([&] {
        if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) return std::vector<Cell>{};
        struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_NPROC, &none);
        Machine r;
        std::string cmd = "true";
        auto out = r("SYSTEM", {addr(cmd), 4});
        auto p = r("POPEN", {addr(cmd), 4, 0});
        out.insert(out.end(), p.begin(), p.end());
        errno = 0;
        int n = ::system("true");
        out.push_back(n);
        out.push_back(errno);
        errno = 0;
        std::FILE* f = ::popen("true", "r");
        out.push_back(vm::to_cell(f));
        out.push_back(errno);
        return out;
    });
    ASSERT_EQ(got.size(), 8u);
    Cell n = got[4], system_errno = got[5], popen_errno = got[7];
    ASSERT_NE(system_errno, 0) << "the host's system did not fail here";
    ASSERT_EQ(got[6], 0) << "the host's popen did not fail here";
    EXPECT_TRUE(n == -1 || n == exited(127)) << n;
    EXPECT_EQ(got[0], n);
    EXPECT_EQ(got[1], ior_of(system_errno));
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[3], ior_of(popen_errno));
}

TEST(HostFailures, PcloseWithoutAChildToWaitFor) {
    // With SIGCHLD ignored the command is reaped by the host at once, so pclose
    // finds no child: n is -1 and the ior that of ECHILD.
    auto got = in_child([] {
        ::signal(SIGCHLD, SIG_IGN);
        Machine r;
        std::string cmd = "true";
        auto p = r("POPEN", {addr(cmd), 4, 0});
        if (p[1] != 0) return p;
        std::string buf(8, '#');
        r("READ-FILE", {addr(buf), 8, p[0]});  // until the command has ended
        return r("PCLOSE", {p[0]});
    });
    EXPECT_EQ(got, (std::vector<Cell>{-1, ior_of(ECHILD)}));
}

TEST(Getenv, SetEmptyAndUnset) {
    ::setenv("MORVAK_TEST_SET", "some value", 1);
    ::setenv("MORVAK_TEST_EMPTY", "", 1);
    ::unsetenv("MORVAK_TEST_UNSET");
    ::setenv("~", "tilde", 1);  // names are not tilde-expanded
    Machine r;
    for (const char* name : {"MORVAK_TEST_SET", "MORVAK_TEST_EMPTY", "~"}) {
        SCOPED_TRACE(name);
        std::string n = std::string(name) + "_JUNK";  // only the length counts
        auto out = r("GETENV", {addr(n), Cell(std::strlen(name))});
        const char* value = std::getenv(name);
        EXPECT_EQ(out, (std::vector<Cell>{vm::to_cell(value), Cell(std::strlen(value))}));  // the value itself
        EXPECT_NE(out[0], 0);
    }
    std::string unset = "MORVAK_TEST_UNSET";
    EXPECT_EQ(r("GETENV", {addr(unset), Cell(unset.size())}), (std::vector<Cell>{0, 0}));
    ::unsetenv("MORVAK_TEST_SET");
    ::unsetenv("MORVAK_TEST_EMPTY");
    ::unsetenv("~");
}

constexpr Cell huge = Cell(0xFFFFFF00u);  // more than a 32-bit process can get

TEST(Memory, AllocateUseAndFree) {
    Machine r;
    auto zero = r("ALLOCATE", {0});
    ASSERT_EQ(zero[1], 0);
    ASSERT_NE(zero[0], 0);
    *vm::to_ptr<char>(zero[0]) = 'x';  // a usable byte
    EXPECT_EQ(r("FREE", {zero[0]}), std::vector<Cell>{0});
    EXPECT_EQ(r("FREE", {0}), std::vector<Cell>{0});
    EXPECT_EQ(r("ALLOCATE", {huge}), (std::vector<Cell>{0, ior_of(ENOMEM)}));
}

TEST(Memory, ReallocGrowsKeepsAndSurvivesFailure) {
    Machine r;
    auto block = r("ALLOCATE", {100});
    ASSERT_EQ(block[1], 0);
    char* p = vm::to_ptr<char>(block[0]);
    for (int i = 0; i < 100; ++i) p[i] = char(i);

    EXPECT_EQ(r("REALLOC", {block[0], huge}), (std::vector<Cell>{0, ior_of(ENOMEM)}));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], char(i)) << "old block changed";

    auto grown = r("REALLOC", {block[0], 1 << 20});
    ASSERT_EQ(grown[1], 0);
    char* q = vm::to_ptr<char>(grown[0]);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], char(i));
    q[(1 << 20) - 1] = 'e';

    // A request for 0 bytes keeps a block (realloc(p, 0) would free it and say
    // null, which reads as a failure with the block still allocated).
    auto shrunk = r("REALLOC", {grown[0], 0});
    ASSERT_EQ(shrunk[1], 0);
    ASSERT_NE(shrunk[0], 0);
    EXPECT_EQ(*vm::to_ptr<char>(shrunk[0]), char(0));
    EXPECT_EQ(r("FREE", {shrunk[0]}), std::vector<Cell>{0});

    auto fresh = r("REALLOC", {0, 100});  // as 100 ALLOCATE
    ASSERT_EQ(fresh[1], 0);
    ASSERT_NE(fresh[0], 0);
    std::memset(vm::to_ptr<char>(fresh[0]), 1, 100);
    EXPECT_EQ(r("FREE", {fresh[0]}), std::vector<Cell>{0});
    EXPECT_EQ(r("REALLOC", {0, huge}), (std::vector<Cell>{0, ior_of(ENOMEM)}));
}

TEST(Texts, StrerrorGivesTheHostText) {
    Machine r;
    for (int e : {0, ENOENT, EINVAL, ENOSPC, 100000}) {
        std::string host = std::strerror(e);
        auto out = r("STRERROR", {e});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(std::string(vm::to_ptr<char>(out[0]), out[1]), host);
    }
    auto out = r("STRERROR", {ENOENT});
    EXPECT_EQ(std::string(vm::to_ptr<char>(out[0]), out[1]), "No such file or directory");
}

TEST(Texts, StrsignalGivesSignalAndTheNumber) {
    Machine r;
    struct Case {
        Cell n;
        const char* text;
    } cases[] = {{2, "signal 2"}, {291, "signal 291"}, {0, "signal 0"}, {-1, "signal -1"},
                 {Cell(0x80000000u), "signal -2147483648"}};
    for (const Case& c : cases) {
        auto out = r("STRSIGNAL", {c.n});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(std::string(vm::to_ptr<char>(out[0]), out[1]), c.text);
    }
}

TEST(SmallPrimitives, StreamsTerminalSizeLineTerminatorTwoDrop) {
    Machine r;
    EXPECT_EQ(r.run_on({}, {r.prim("STDIN"), r.prim("STDOUT"), r.prim("STDERR")}),
              (std::vector<Cell>{vm::to_cell(stdin), vm::to_cell(stdout), vm::to_cell(stderr)}));

    EXPECT_EQ(r("TERMINAL-SIZE", {}), (std::vector<Cell>{25, 80}));  // nothing has set them
    Cell rows = host::rows, cols = host::cols;
    host::rows = 40;
    host::cols = 132;
    EXPECT_EQ(r("TERMINAL-SIZE", {7}), (std::vector<Cell>{7, 40, 132}));
    host::rows = rows;
    host::cols = cols;

    auto lt = r("LINE-TERMINATOR", {});
    ASSERT_EQ(lt.size(), 2u);
    EXPECT_EQ(lt[1], 1);
    EXPECT_EQ(*vm::to_ptr<char>(lt[0]), '\n');
    EXPECT_EQ(r("LINE-TERMINATOR", {}), lt);

    EXPECT_EQ(r("(2DROP)", {1, 2, 3}), std::vector<Cell>{1});
    EXPECT_EQ(r("(2DROP)", {1, 2}), std::vector<Cell>{});
}

}  // namespace
}  // namespace test
