// Runs a built program as a real subprocess: chosen argv[0], arguments,
// environment and working directory; collects its standard output, standard error
// and exit status. A callback can act on the running process (send it signals).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test {

struct Outcome {
    int status = -1;   // exit status, or -1 if a signal ended the process
    int signal = 0;    // the signal that ended it
    std::string out, err;
};

struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> argv0;                          // default: program
    std::map<std::string, std::optional<std::string>> env;     // set, or unset with nullopt
    std::string cwd;                                           // default: unchanged
    bool fixed_addresses = false;                              // no address-space randomisation
    std::function<void(pid_t)> while_running;
};

inline Outcome run(const Launch& l) {
    std::vector<std::string> argv_s;
    argv_s.push_back(l.argv0.value_or(l.program));
    for (const auto& a : l.args) argv_s.push_back(a);
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : l.env) {
        if (v) env[k] = *v;
        else env.erase(k);
    }
    std::vector<std::string> env_s;
    for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_s) envp.push_back(s.data());
    envp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(125);
        if (l.fixed_addresses) personality(ADDR_NO_RANDOMIZE);
        execve(l.program.c_str(), argv.data(), envp.data());
        _exit(126);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (l.while_running) l.while_running(pid);

    Outcome o;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&o.out, &o.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
    return o;
}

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

}  // namespace test
