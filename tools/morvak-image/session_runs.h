// Runs the engine beside this tool on a program, once with the image where it
// is loaded by default and then with the image further into its block, each
// run ending in a dump of the dictionary (kernel/save.fs).
#pragma once

#include <string>
#include <vector>

namespace mkimage {

struct SessionRequest {
    std::string engine;              // the program's path
    std::vector<std::string> files;  // included in order, as `morvak FILE...` would
    std::string entry;               // the word the saved image starts with, or ""
};

// The engine that lies beside this program under that name, or "".
std::string engine_beside_me(const std::string& name);

// Runs one session for each dump, in order: the first with the image in place,
// the others displaced. Returns false after saying on stderr why a run failed.
bool run_sessions(const SessionRequest& request, const std::vector<std::string>& dumps);

}  // namespace mkimage
