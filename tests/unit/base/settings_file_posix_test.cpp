/*
 * Drives the settings file through the global settings: a test sets them, saves or loads under the
 * fixed file name in a temporary current folder, then compares bytes, permissions and folder
 * contents. Loading gives 0 for success, 1 for a missing file and 2 for invalid contents; saving
 * gives 0 or 1. Work that changes the limits or the user of the process runs in a child, so the
 * remaining tests keep theirs.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <filesystem>
#include <vector>

#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/unit/base/SettingsFileTest.h"

namespace {

using namespace zorvad;
using coretest::TempDir;
using testsupport::Bytes;

const Bytes& kSignature = testsupport::kSettingsSignature;
const Bytes& kDefaultFile = testsupport::kDefaultSettingsFile;
Bytes withSignature(const Bytes& fields) { return testsupport::settingsFile(fields); }

// Differs from the defaults in every field, so a field that is skipped when saving or loading
// shows up in a comparison.
Settings changed() {
    Settings s;
    s.port = 1;
    s.speedCode = 3;
    s.extensionsEnabled = 0;
    s.precheckEnabled = 0;
    s.extraCommandsEnabled = 0;
    s.price = 1234;
    s.monochrome = 1;
    return s;
}
// Price 1234 is 04D2h, stored low byte first as D2 04 00 00. The shared signature is defined
// earlier, in the included header, so it is already built when this constant copies it.
const Bytes kChangedFile = withSignature({1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x04, 0, 0, 1, 0});

// Compares field by field; a field added to Settings has to be added here too, or the tests won't
// notice it going wrong.
bool same(const Settings& a, const Settings& b) {
    return a.port == b.port && a.speedCode == b.speedCode && a.extensionsEnabled == b.extensionsEnabled &&
           a.precheckEnabled == b.precheckEnabled && a.extraCommandsEnabled == b.extraCommandsEnabled &&
           a.price == b.price && a.monochrome == b.monochrome;
}

using basetest::SettingsFileTest;

// The expected bytes are written by hand, which catches an encoding error that a matching decoding
// error would hide in a round trip.
TEST_F(SettingsFileTest, EncodedBytes) {
    SettingsBytes defaults = encodeSettings(Settings{});
    EXPECT_EQ(Bytes(defaults.begin(), defaults.end()), kDefaultFile);
    SettingsBytes other = encodeSettings(changed());
    EXPECT_EQ(Bytes(other.begin(), other.end()), kChangedFile);
}

TEST_F(SettingsFileTest, WriteThenReadGivesTheSameValues) {
    settings = changed();
    ASSERT_EQ(writeSettings(), 0);
    EXPECT_EQ(TempDir::read(kSettingsFileName), kChangedFile);
    // Back to the defaults first, so that the changed values can come from nowhere but the file.
    resetSettings();
    EXPECT_EQ(readSettings(), 0);
    EXPECT_TRUE(same(settings, changed()));
    // Only the file itself is left behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{kSettingsFileName});
}

TEST_F(SettingsFileTest, WriteReplacesAnOlderFileWhole) {
    // Longer than the 27 bytes of a settings file, so overwriting in place without truncating
    // would leave a tail of x.
    TempDir::write(kSettingsFileName, Bytes(100, 'x'));
    ASSERT_EQ(writeSettings(), 0);
    EXPECT_EQ(TempDir::read(kSettingsFileName), kDefaultFile);
}

// A new file is readable as any new file would be under the umask, not only by its owner as a
// temporary file is made: the next run may be under another user.
TEST_F(SettingsFileTest, NewFileHasThePermissionsOfTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // Puts the process's umask back on leaving the test, even when an ASSERT returns early.
    // umask() hands back the previous mask, which is how the old value gets in here.
    struct UmaskKept {
        mode_t saved;
        ~UmaskKept() { ::umask(saved); }
    } kept{::umask(022)};
    // The expected mode is 0666 without the bits of the mask: 0666 less 027 gives 0640.
    for (Case c : {Case{022, 0644}, Case{027, 0640}, Case{002, 0664}, Case{077, 0600}}) {
        SCOPED_TRACE(c.umask);
        // An existing file passes its own mode on to its replacement, so each mask needs a first
        // save.
        std::filesystem::remove(kSettingsFileName);
        ::umask(c.umask);
        ASSERT_EQ(writeSettings(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(kSettingsFileName, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST_F(SettingsFileTest, MissingFileGivesOneAndChangesNothing) {
    settings.price = 555;
    EXPECT_EQ(readSettings(), 1);
    EXPECT_EQ(settings.price, 555);
}

struct BadFile {
    const char* what;
    Bytes bytes;
};

// Overwrites bytes in place in its own copy and keeps the length; the values must fit, as the
// index isn't checked. The signature takes offsets 0 to 10, with the last version digit at 9 and
// the zero at 10. The fields follow: port 11, speed code 13, extensions 15, pre-check 17, extra
// commands 19, price 21 to 24, monochrome 25.
Bytes patched(Bytes bytes, std::size_t at, std::initializer_list<unsigned char> values) {
    for (unsigned char v : values) bytes[at++] = v;
    return bytes;
}

TEST_F(SettingsFileTest, InvalidFilesGiveTwoAndChangeNothing) {
    // The bad values sit just past their ranges where they can. Port 256 has a valid low byte of
    // 0, so the high byte must be looked at too; price 1000000 is 0F4240h, one above the highest
    // accepted.
    const BadFile cases[] = {
        {"26 bytes", Bytes(kChangedFile.begin(), kChangedFile.end() - 1)},
        {"empty", {}},
        {"signature only", kSignature},
        {"version 1.0", patched(kDefaultFile, 9, {'0'})},
        {"no zero after the signature", patched(kDefaultFile, 10, {' '})},
        {"port 2", patched(kDefaultFile, 11, {2, 0})},
        {"port 256", patched(kDefaultFile, 11, {0, 1})},
        {"speed code 4", patched(kDefaultFile, 13, {4, 0})},
        {"extensions 2", patched(kDefaultFile, 15, {2, 0})},
        {"pre-check 2", patched(kDefaultFile, 17, {2, 0})},
        {"extra commands 2", patched(kDefaultFile, 19, {2, 0})},
        {"price 1000000", patched(kDefaultFile, 21, {0x40, 0x42, 0x0F, 0x00})},
        {"price FFFFFFFFh", patched(kDefaultFile, 21, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"monochrome 2", patched(kDefaultFile, 25, {2, 0})},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::write(kSettingsFileName, c.bytes);
        // Set again for every file, with values unlike those in the patched defaults, so even a
        // partly applied file would be seen.
        settings = changed();
        EXPECT_EQ(readSettings(), 2);
        EXPECT_TRUE(same(settings, changed()));
    }
}

TEST_F(SettingsFileTest, EdgesOfTheRangesAndExtraBytesAreAccepted) {
    Bytes file = patched(kChangedFile, 21, {0x3F, 0x42, 0x0F, 0x00});  // 999999
    // Six bytes after the 27 of the format, which reading must ignore.
    file.insert(file.end(), {0xFF, 0xFF, 'j', 'u', 'n', 'k'});
    TempDir::write(kSettingsFileName, file);
    EXPECT_EQ(readSettings(), 0);
    Settings expected = changed();
    expected.price = 999999;
    EXPECT_TRUE(same(settings, expected));
}

TEST_F(SettingsFileTest, UnreadableFileGivesTheDefaults) {
    std::filesystem::create_directory(kSettingsFileName);  // opens, but reads nothing
    EXPECT_NE(readSettings(), 0);
    // SetUp has already put the defaults in, so this shows that the failed read altered none of
    // them.
    EXPECT_TRUE(same(settings, Settings{}));
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    // A directory in the file's place: the rename over it fails after the data is written.
    std::filesystem::create_directory(kSettingsFileName);
    // The file inside shows that the directory was neither emptied nor made anew.
    TempDir::write(std::string(kSettingsFileName) + "/keep", {1, 2, 3});
    EXPECT_EQ(writeSettings(), 1);
    EXPECT_EQ(dir.names(), std::vector<std::string>{kSettingsFileName});
    EXPECT_EQ(TempDir::read(std::string(kSettingsFileName) + "/keep"), (Bytes{1, 2, 3}));
}

// What stands in the file's place before a run, and what must hold of it after.
struct PlaceCase {
    const char* what;
    std::function<void()> make;
    int read;   // readSettings()
    int write;  // writeSettings() with the changed values
    std::function<bool()> after;
};

// Follows links, so for a link this is the mode of its target. A missing file gives 0, which no
// case expects.
mode_t modeOf(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
}
// Looks at the name itself with lstat: a link counts as a link, whatever it points to.
bool isType(const char* name, mode_t type) {
    struct stat st {};
    return ::lstat(name, &st) == 0 && (st.st_mode & S_IFMT) == type;
}
// The mode is set after the bytes are written, so even a file without read or write permission can
// be prepared, and the umask takes no bits away.
void fileWithMode(const Bytes& bytes, mode_t mode) {
    TempDir::write(kSettingsFileName, bytes);
    ::chmod(kSettingsFileName, mode);
}

// A technician's own values: COM2, price 123.45.
const Bytes kTechnicianFile = patched(patched(kDefaultFile, 11, {1, 0}), 21, {0x39, 0x30, 0, 0});

// A save that dies while it writes (here the file size limit kills it at its first byte, as SIGKILL
// could), or that the limit refuses (SIGXFSZ ignored, as the programs have it: a full disk): no
// temporary file is left, whole or not, and the old file is as it was.
TEST_F(SettingsFileTest, ASaveKilledOrRefusedWhileWritingLeavesNoTemporaryFile) {
    for (bool killed : {true, false})
        for (bool oldFile : {false, true}) {
            SCOPED_TRACE(std::string(oldFile ? "over an old file" : "a first save") +
                         (killed ? ", killed" : ", refused"));
            if (oldFile)
                fileWithMode(kTechnicianFile, 0640);
            else
                std::filesystem::remove(kSettingsFileName);
            settings.price = 4321;
            // The limits and the signal's disposition belong to the whole process, and a lowered
            // hard limit can't be raised again by an ordinary user, so a child takes them on. It
            // inherits the price set above.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Zero as file size limit makes the first byte written raise SIGXFSZ, or fail when
                // that signal is ignored. Zero as core limit keeps the kill from dropping a core
                // file among the names checked below. The child leaves through _exit, which runs
                // no destructors, so the parent's folder stays.
                rlimit none{0, 0};
                ::setrlimit(RLIMIT_CORE, &none);
                ::setrlimit(RLIMIT_FSIZE, &none);
                ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
                ::_exit(writeSettings() == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (killed)
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
                    << "the save was not killed: " << status;
            else
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the save did not fail: " << status;
            if (oldFile) {
                EXPECT_EQ(dir.names(), std::vector<std::string>{kSettingsFileName});
                EXPECT_EQ(TempDir::read(kSettingsFileName), kTechnicianFile);
                EXPECT_EQ(modeOf(kSettingsFileName), 0640u);
            } else {
                EXPECT_EQ(dir.names(), std::vector<std::string>{});
            }
        }
}

// Runs the table as an ordinary user (root may read and write anything); the failures on stderr,
// their number as the exit code.
int runPlaceCases() {
    // The groups go first: once setuid has given up root, the process may no longer change them.
    // Exit code 100 tells this failure from a count of failed cases.
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 100;
    }
    ::alarm(10);  // a read that blocks ends the run
    ::umask(022);
    const PlaceCase cases[] = {
        {"a named pipe", [] { ::mkfifo(kSettingsFileName, 0644); }, 1, 1,
         [] { return isType(kSettingsFileName, S_IFIFO); }},
        {"a directory", [] { std::filesystem::create_directory(kSettingsFileName); }, 1, 1,
         [] { return isType(kSettingsFileName, S_IFDIR); }},
        {"a device", [] { std::filesystem::create_symlink("/dev/zero", kSettingsFileName); }, 1, 1,
         [] { return isType(kSettingsFileName, S_IFLNK) && isType("/dev/zero", S_IFCHR); }},
        {"a valid file that cannot be read", [] { fileWithMode(kTechnicianFile, 0200); }, 1, 1,
         [] {
             // The mode is compared before chmod makes the file readable for the byte comparison;
             // swapping the two would lose the evidence.
             return modeOf(kSettingsFileName) == 0200 && ::chmod(kSettingsFileName, 0600) == 0 &&
                    TempDir::read(kSettingsFileName) == kTechnicianFile;
         }},
        {"a read-only file", [] { fileWithMode(kTechnicianFile, 0444); }, 0, 1,
         [] { return modeOf(kSettingsFileName) == 0444 && TempDir::read(kSettingsFileName) == kTechnicianFile; }},
        {"an owner-only file keeps its bits", [] { fileWithMode(kDefaultFile, 0600); }, 0, 0,
         [] { return modeOf(kSettingsFileName) == 0600 && TempDir::read(kSettingsFileName) == kChangedFile; }},
        {"a group-writable file keeps its bits", [] { fileWithMode(kDefaultFile, 0664); }, 0, 0,
         [] { return modeOf(kSettingsFileName) == 0664 && TempDir::read(kSettingsFileName) == kChangedFile; }},
        {"no file: made with the umask", [] {}, 1, 0,
         [] { return modeOf(kSettingsFileName) == 0644 && TempDir::read(kSettingsFileName) == kChangedFile; }},
        {"a link to a valid file: the file is replaced, the link stays",
         [] {
             // The real file lies under another name, so a save that replaced the link itself
             // would leave the old bytes there.
             fileWithMode(kDefaultFile, 0640);
             std::filesystem::rename(kSettingsFileName, "elsewhere.cfg");
             std::filesystem::create_symlink("elsewhere.cfg", kSettingsFileName);
         },
         0, 0,
         [] {
             return isType(kSettingsFileName, S_IFLNK) && modeOf("elsewhere.cfg") == 0640 &&
                    TempDir::read("elsewhere.cfg") == kChangedFile;
         }},
    };
    int failures = 0;
    for (const PlaceCase& c : cases) {
        TempDir dir;
        c.make();
        resetSettings();
        int read = readSettings();
        // Noted before the changed values go in, as the write below needs those.
        bool defaults = same(settings, Settings{});
        settings = changed();
        int write = writeSettings();
        bool after = c.after();
        std::size_t temporaries = 0;
        // Leftovers are recognised by the settings file's name followed by a dot.
        for (const std::string& name : dir.names())
            temporaries += name.starts_with(std::string(kSettingsFileName) + ".");
        // What could not be read leaves the defaults in force.
        if (read != c.read || write != c.write || !after || temporaries != 0 || (read != 0 && !defaults)) {
            std::fprintf(stderr, "%s: read %d (want %d), write %d (want %d), after %s, %zu temporaries\n", c.what, read,
                         c.read, write, c.write, after ? "ok" : "WRONG", temporaries);
            ++failures;
        }
    }
    return failures;
}

TEST(SettingsFilePlaces, NeverBlocksNeverLosesAndReplacesOnlyWhatTheUserMayWrite) {
    // The child process keeps the changed user, umask and alarm to itself. A blocked read ends in
    // SIGALRM, which isn't an exit with code 0, and the pattern demands an empty stderr.
    EXPECT_EXIT(std::exit(runPlaceCases()), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SettingsFileTest, DecodeOfShortDataReadsFFPastTheEnd) {
    Settings out;
    out.price = 7;
    // 25 bytes: everything but monochrome, which then reads FFFFh.
    EXPECT_EQ(decodeSettings(kDefaultFile.data(), 25, out), 2);
    // The output stays untouched when decoding fails; the whole 27 bytes below then replace 7 with
    // 800.
    EXPECT_EQ(out.price, 7);
    EXPECT_EQ(decodeSettings(kDefaultFile.data(), kDefaultFile.size(), out), 0);
    EXPECT_EQ(out.price, 800);
}

}  // namespace
