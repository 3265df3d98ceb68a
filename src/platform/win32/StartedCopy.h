#pragma once
// Starting a copy of Vantroo that outlives the command that started it.

#include <optional>
#include <string>
#include <vector>

namespace vantroo {

// A Vantroo started by the client to take its requests when none ran; it
// runs on after the client, in the executable's folder.
class StartedCopy {
public:
    StartedCopy() = default;
    ~StartedCopy();
    StartedCopy(const StartedCopy&) = delete;
    StartedCopy& operator=(const StartedCopy&) = delete;

    // False with *error when it cannot be started.
    bool Start(const std::string& executable, const std::vector<std::string>& args, std::string* error);
    // Waits up to milliseconds for it to end: its exit code (told once), or
    // nothing while it runs or when none was started.
    std::optional<int> Wait(int milliseconds);

private:
    void* FProcess = nullptr;
};

}  // namespace vantroo
