// The Windows build has no MQTT gateway, so nothing there keeps a spool: the calls say so.
#include "pc/SpoolFile.h"

namespace pc {

std::unique_ptr<SpoolFile> openSpoolFile(const std::string&, SpoolOpen& outcome, std::string& reason) {
    outcome = SpoolOpen::Failed;
    reason = "в этой сборке нет спула";
    return nullptr;
}

bool renameAside(const std::string&, const std::string&, std::string& reason) {
    reason = "в этой сборке нет спула";
    return false;
}

bool pathExists(const std::string&) { return false; }

}  // namespace pc
