// The command line and the environment in UTF-8, whatever the host's own code page: on Windows
// taken as UTF-16 from the system, on POSIX as they come.
#pragma once

#include <string>
#include <vector>

namespace pc::host {

class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int argc() const { return static_cast<int>(text_.size()); }
    // argv()[argc()] is null, as main's.
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> text_;
    std::vector<char*> pointers_;
};

// A variable of the environment, or null when it is not set; the text stays for the whole run.
const char* environmentVariable(const char* name);

}  // namespace pc::host
