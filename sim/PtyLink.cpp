#include "sim/PtyLink.h"

namespace sim {

namespace {

// A pty's slave device as the system names it (ptsname): /dev/pts/N.
bool namesAPty(const std::string& target) {
    constexpr std::string_view kFolder = "/dev/pts/";
    if (target.size() <= kFolder.size() || target.compare(0, kFolder.size(), kFolder) != 0) return false;
    for (std::size_t k = kFolder.size(); k < target.size(); ++k)
        if (target[k] < '0' || target[k] > '9') return false;
    return true;
}

}  // namespace

std::string ptyLinkRefusal(const std::string& path, const pc::PathAtLink& found) {
    using Kind = pc::PathAtLink::Kind;
    if (found.kind == Kind::Nothing) return {};
    if (found.kind == Kind::Other) return path + " уже есть и это не символическая ссылка; укажите другой путь";
    // A pty that went with its simulator leads nowhere, or to a new pty of the same number.
    if (namesAPty(found.target) && (found.leadsNowhere || found.leadsToDevice)) return {};
    return path + " - символическая ссылка на «" + found.target +
           "», а не на pty имитатора; она не заменяется: удалите её или укажите другой путь";
}

std::string ptyLinkRefusal(const std::string& path) { return ptyLinkRefusal(path, pc::lookAtLink(path.c_str())); }

}  // namespace sim
