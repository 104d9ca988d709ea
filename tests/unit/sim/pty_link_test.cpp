// Which path zorvad-sim may make its link: nothing there, or a link to a pty that went with its
// simulator; everything else is refused, with the path in the message.
#include <gtest/gtest.h>

#include <string>

#include "sim/PtyLink.h"

namespace {

using Kind = pc::PathAtLink::Kind;

TEST(PtyLink, OnlyNothingOrAStalePtyLinkIsTaken) {
    struct Case {
        const char* what;
        pc::PathAtLink found;
        bool taken;
    } const cases[] = {
        {"nothing there", {Kind::Nothing, "", false, false}, true},
        {"a pty that went", {Kind::Link, "/dev/pts/7", true, false}, true},
        {"a pty of the same number again", {Kind::Link, "/dev/pts/7", false, true}, true},
        {"a pty's number, now a file", {Kind::Link, "/dev/pts/7", false, false}, false},
        {"a file", {Kind::Link, "/etc/hostname", false, false}, false},
        {"a dangling link elsewhere", {Kind::Link, "/tmp/nowhere", true, false}, false},
        {"another terminal", {Kind::Link, "/dev/tty1", false, true}, false},
        {"the pty multiplexer", {Kind::Link, "/dev/pts/ptmx", false, true}, false},
        {"the pts folder", {Kind::Link, "/dev/pts/", false, false}, false},
        {"a relative pty path", {Kind::Link, "pts/7", true, false}, false},
        {"a pty and more", {Kind::Link, "/dev/pts/7/x", true, false}, false},
        {"a file itself", {Kind::Other, "", false, false}, false},
    };
    for (const Case& c : cases) {
        const std::string refusal = sim::ptyLinkRefusal("L", c.found);
        EXPECT_EQ(refusal.empty(), c.taken) << c.what << ": " << refusal;
        if (!c.taken) {
            EXPECT_EQ(refusal.rfind("L ", 0), 0u) << c.what << ": " << refusal;
        }
    }
}

}  // namespace
