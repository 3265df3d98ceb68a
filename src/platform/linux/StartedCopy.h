#pragma once
// Starting a copy of Vantroo that outlives the command that started it.

#include <optional>
#include <string>
#include <vector>

namespace vantroo {

// A Vantroo started by the client to take its requests when none ran. It
// lives on after the client: in a session of its own (no terminal's hang-up
// reaches it), in the home folder (no folder of the client's is kept busy),
// reading nothing, and writing only to a terminal or file the client writes
// to (never to a pipe whose reader would wait for it to end).
class StartedCopy {
public:
    // False with *error when it cannot be started.
    bool Start(const std::string& executable, const std::vector<std::string>& args, std::string* error);
    // Waits up to milliseconds for it to end: its exit status (told once),
    // or nothing while it runs or when none was started.
    std::optional<int> Wait(int milliseconds);

private:
    int FPid = -1;
};

}  // namespace vantroo
