#include "session_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace mkimage {

namespace {

// One run: the command line of `morvak FILE...`, the dump asked for in the
// environment (kernel/save.fs). The whole dictionary is cleared (-c), so that
// the bytes the program never wrote read the same in every run. The program
// reads no standard input. A later run, with the image further into its
// block, also has the host's memory displaced, and prints nothing, its
// output being the first's.
int run_once(const SessionRequest& r, const char* placement, const std::string& dump, bool second) {
    std::vector<std::string> args = {r.engine, "-c", placement, "--"};
    args.insert(args.end(), r.files.begin(), r.files.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        if (second) {
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        setenv("MORVAK_SAVE_SESSION", dump.c_str(), 1);
        if (r.entry.empty()) unsetenv("MORVAK_SAVE_ENTRY");
        else setenv("MORVAK_SAVE_ENTRY", r.entry.c_str(), 1);
        if (second) setenv("MORVAK_SAVE_DISPLACE", "1", 1);
        else unsetenv("MORVAK_SAVE_DISPLACE");
        execv(argv[0], argv.data());
        std::fprintf(stderr, "morvak-image: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

std::string engine_beside_me(const std::string& name) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    const std::string path = dir + name;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

bool run_sessions(const SessionRequest& request, const std::vector<std::string>& dumps) {
    for (std::size_t run = 0; run < dumps.size(); ++run) {
        const bool later = run > 0;
        const int status = run_once(request, later ? "--offset-image" : "--no-offset-im", dumps[run], later);
        if (status == 0) continue;
        if (status < 0) std::fprintf(stderr, "morvak-image: cannot start %s\n", request.engine.c_str());
        else
            std::fprintf(stderr, "morvak-image: %s the program failed (%s ended with status %d); nothing saved\n",
                         run == 0 ? "loading" : "loading again", request.engine.c_str(), status);
        return false;
    }
    return true;
}

}  // namespace mkimage
