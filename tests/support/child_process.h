// Runs a built program as a real subprocess: chosen argv[0], arguments,
// environment and working directory, its standard input a pipe the test may
// write to, its standard output a pipe the test reads (or a file, or
// /dev/null), its standard error a file, so that a chatty child can never
// block on a full pipe. run() takes a launch to its end; a Child is driven
// while it runs (its input written, signals sent).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace test {

struct Outcome {
    int status = -1;   // exit status, or -1 if a signal ended the process
    int signal = 0;    // the signal that ended it
    std::string out, err;
    long peak_resident_kb = 0;  // the most memory the process held at once
};

struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> argv0;                          // default: program
    std::map<std::string, std::optional<std::string>> env;     // set, or unset with nullopt
    std::string cwd;                                           // default: unchanged
    bool fixed_addresses = false;                              // no address-space randomisation
    bool stdout_pipe = true;                                   // else /dev/null
    std::string stdout_file;                                   // a file to open for stdout instead
    std::function<void(pid_t)> while_running;                  // what run() does meanwhile
};

// Guards against a hang, not a measure of speed: how long the helpers below
// wait for a child before they give up.
inline constexpr auto patience = std::chrono::seconds(20);

// A line of /proc/<pid>/status, e.g. "SigCgt".
inline std::string proc_status_field(pid_t pid, const std::string& field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    return "";
}

// True once the process exists no more or is a zombie.
inline bool has_exited(pid_t pid) {
    std::string state = proc_status_field(pid, "State");
    return state.empty() || state.find('Z') != std::string::npos;
}

// Waits until the process has a handler installed for sig (its SigCgt mask has
// the bit); false if it exits first or patience runs out.
inline bool wait_until_catching(pid_t pid, int sig) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (has_exited(pid)) return false;
        std::string mask = proc_status_field(pid, "SigCgt");
        if (!mask.empty()) {
            unsigned long long bits = std::stoull(mask, nullptr, 16);
            if (bits & (1ull << (sig - 1))) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Sends sig again and again until the process ends (each signal may be needed,
// and a lost one must not hang the test); false if patience runs out, after
// which the process is killed.
inline bool signal_until_exit(pid_t pid, int sig) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (has_exited(pid)) return true;
        kill(pid, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    return false;
}

class Child {
public:
    explicit Child(const Launch& l) : err_path_(err_dir_.file("stderr")) {
        std::vector<std::string> argv_s = {l.argv0.value_or(l.program)};
        argv_s.insert(argv_s.end(), l.args.begin(), l.args.end());
        std::vector<char*> argv;
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_s = environment(l.env);
        std::vector<char*> envp;
        for (auto& s : env_s) envp.push_back(s.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            if (!l.stdout_file.empty()) dup2(open(l.stdout_file.c_str(), O_WRONLY), 1);
            else if (l.stdout_pipe) dup2(out[1], 1);
            else dup2(open("/dev/null", O_WRONLY), 1);
            dup2(open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(125);
            if (l.fixed_addresses) personality(ADDR_NO_RANDOMIZE);
            execve(l.program.c_str(), argv.data(), envp.data());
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
        auto deadline = std::chrono::steady_clock::now() + patience;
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
    // Reads what the child has written so far, waiting for at least one byte;
    // at most a pipe's worth, since a child that writes on and on would keep
    // the pipe ready for ever.
    std::string read_some() {
        constexpr std::size_t pipe_bytes = 65536;
        std::string got = read(1);
        pollfd p = {out_, POLLIN, 0};
        char buf[256];
        while (!got.empty() && got.size() < pipe_bytes && out_ >= 0 && poll(&p, 1, 0) > 0) {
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
        auto deadline = std::chrono::steady_clock::now() + patience;
        int wstatus = 0;
        struct rusage usage {};
        while (wait4(pid_, &wstatus, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                wait4(pid_, &wstatus, 0, &usage);
                o.err = "(killed: did not end)\n";
                break;
            }
            usleep(1000);
        }
        reaped_ = true;
        o.peak_resident_kb = usage.ru_maxrss;
        if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
        std::ifstream f(err_path_);
        o.err += std::string(std::istreambuf_iterator<char>(f), {});
        return o;
    }

private:
    // The test's own environment with the launch's changes.
    static std::vector<std::string> environment(const std::map<std::string, std::optional<std::string>>& changes) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
        }
        for (const auto& [k, v] : changes) {
            if (v) env[k] = *v;
            else env.erase(k);
        }
        std::vector<std::string> env_s;
        for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
        return env_s;
    }

    TempDir err_dir_;
    std::string err_path_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool reaped_ = false;
};

// Runs the launch to its end with standard input at end of file.
inline Outcome run(const Launch& l) {
    Child c(l);
    c.close_input();
    if (l.while_running) l.while_running(c.pid());
    return c.finish();
}

}  // namespace test
