// Shared pieces of the hardening tests: the program under test (morvak for the
// -itc binary, morvak-ditc for the -ditc one), a child process whose standard
// streams the test drives, and the check that a run ended in an orderly way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/fixture.h"

namespace hardening {

using test::Outcome;
using test::TempDir;

inline std::string program() { return MORVAK_PROGRAM; }
inline std::string sample_image() { return SAMPLE_IMAGE; }

// A running program with pipes to its standard input and output; its standard
// error goes to a file, so that a chatty child can never block on a full pipe.
class Child {
public:
    struct Options {
        std::vector<std::string> args;
        std::string cwd;
        bool stdout_pipe = true;         // else /dev/null
        std::string stdout_file;         // a file to open for stdout instead
        bool fixed_addresses = false;    // no address-space randomisation
    };

    static Options with(std::vector<std::string> args, std::string cwd) {
        Options o;
        o.args = std::move(args);
        o.cwd = std::move(cwd);
        return o;
    }

    explicit Child(const Options& o) : err_path_(err_dir_.file("stderr")) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> argv_s = {"pn"};
        argv_s.insert(argv_s.end(), o.args.begin(), o.args.end());
        std::vector<char*> argv;
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::string prog = program();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            if (!o.stdout_file.empty()) {
                int fd = open(o.stdout_file.c_str(), O_WRONLY);
                dup2(fd, 1);
            } else if (o.stdout_pipe) {
                dup2(out[1], 1);
            } else {
                int fd = open("/dev/null", O_WRONLY);
                dup2(fd, 1);
            }
            int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            unsetenv("MORVAKPATH");
            if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(125);
            if (o.fixed_addresses) personality(ADDR_NO_RANDOMIZE);
            execv(prog.c_str(), argv.data());
            _exit(126);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close_input();
        close_output();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Reads n bytes of the child's output; fewer if it ends its output first or
    // patience runs out (a guard against a hang, not a measure of speed).
    std::string read(std::size_t n) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + test::patience;
        while (got.size() < n && out_ >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p = {out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[256];
            ssize_t k = ::read(out_, buf, std::min(sizeof buf, n - got.size()));
            if (k <= 0) break;
            got.append(buf, static_cast<std::size_t>(k));
        }
        return got;
    }
    // Reads what the child has written so far, waiting for at least one byte.
    std::string read_some() {
        std::string got = read(1);
        pollfd p = {out_, POLLIN, 0};
        char buf[256];
        while (!got.empty() && out_ >= 0 && poll(&p, 1, 0) > 0) {
            ssize_t k = ::read(out_, buf, sizeof buf);
            if (k <= 0) break;
            got.append(buf, static_cast<std::size_t>(k));
        }
        return got;
    }
    bool write(const std::string& s) { return ::write(in_, s.data(), s.size()) == static_cast<ssize_t>(s.size()); }
    void close_input() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    void close_output() {
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

    // Waits for the end (killing the child when patience runs out) and returns
    // how it ended, with the rest of its output and all of its standard error.
    Outcome finish() {
        Outcome o;
        if (out_ >= 0) o.out = read(1 << 20);
        auto deadline = std::chrono::steady_clock::now() + test::patience;
        int wstatus = 0;
        while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &wstatus, 0);
                o.err = "(killed: did not end)\n";
                break;
            }
            usleep(1000);
        }
        reaped_ = true;
        if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
        std::ifstream f(err_path_);
        o.err += std::string(std::istreambuf_iterator<char>(f), {});
        return o;
    }

private:
    TempDir err_dir_;
    std::string err_path_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool reaped_ = false;
};

// Runs the program to its end with standard input at end of file.
inline Outcome run(const std::vector<std::string>& args, const std::string& cwd = "", bool fixed = false) {
    Child::Options o = Child::with(args, cwd);
    o.fixed_addresses = fixed;
    Child c(o);
    c.close_input();
    return c.finish();
}

// The last line of a message text (a usage text, a trace or warnings may come
// before the message that ends the run).
inline std::string last_line(const std::string& err) {
    std::string s = err;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    std::size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

// A sanitizer report, whatever the runtime: each begins its report this way.
// (A warning such as "AddressSanitizer failed to allocate" before a malloc that
// returns null is no report: the loader then says why it stops.)
inline bool has_sanitizer_report(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

// What every run must end in: either a start-up failure, reported by a message
// and status 1 or 254, or the image ran and halted. Never a signal, never a
// sanitizer report, never a hang.
inline void expect_orderly(const Outcome& o) {
    EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal << "\n" << o.err;
    EXPECT_GE(o.status, 0) << o.err;
    EXPECT_FALSE(has_sanitizer_report(o.err)) << o.err;
    EXPECT_EQ(o.err.find("(killed: did not end)"), std::string::npos);
    if (o.status == 1 || o.status == 254) {
        EXPECT_FALSE(o.err.empty()) << "a failure without a message";
    }
}

// A field of /proc/<pid>/status as a number (the kB sizes, or a hex mask).
inline unsigned long long proc_number(pid_t pid, const std::string& field, int base = 10) {
    std::string v = test::proc_status_field(pid, field);
    return v.empty() ? 0 : std::stoull(v, nullptr, base);
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace hardening
