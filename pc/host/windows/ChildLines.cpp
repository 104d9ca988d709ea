// Several lines at once are not built for Windows yet: each line is refused with the reason.
#include "pc/host/ChildLines.h"

namespace pc::host {
namespace {

constexpr int kNotSupported = 2;  // the client's bad usage

}  // namespace

std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output) {
    for (std::size_t child = 0; child < arguments.size(); ++child)
        output(child, true, "zorvad-cli: несколько линий сразу в Windows пока не поддерживаются");
    return std::vector<int>(arguments.size(), kNotSupported);
}

}  // namespace pc::host
