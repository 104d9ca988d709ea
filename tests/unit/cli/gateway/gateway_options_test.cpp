// The gateway's options of watch: the broker's URL, the topics, the queue, the credentials' sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"
#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/MqttCredentials.h"
#include "cli/gateway/ReconnectPause.h"
#include "pc/HostFile.h"
#include "tests/support/TempDir.h"
#include "tests/unit/cli/ClientArguments.h"

namespace {

using namespace zorvad::cli;

// No value means the arguments were accepted and `options` is filled in; otherwise the value is
// the reason for the refusal.
std::optional<std::string> parse(std::vector<const char*> args, ClientOptions& options) {
    return clitest::parseArguments(std::move(args), options, "sim");
}

// A port is one to five digits with a value from 1 to 65535, so "00001" is 1 but "000001" is
// refused for its length. Without a port, mqtt takes 1883 and mqtts 8883. One closing slash is
// allowed, a path or a query is not; an IPv6 host needs its brackets, and the scheme must be in
// lower case.
TEST(GatewayOptions, BrokerUrls) {
    struct Case {
        const char* url;
        bool good;
        bool tls;
        const char* host;  // when good
        int port;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1884", true, false, "127.0.0.1", 1884},
        {"mqtt://broker.example.org", true, false, "broker.example.org", 1883},
        {"mqtts://broker", true, true, "broker", 8883},
        {"mqtts://broker:65535/", true, true, "broker", 65535},
        {"mqtt://[::1]:1883", true, false, "::1", 1883},
        {"mqtt://[fe80::1]", true, false, "fe80::1", 1883},
        {"mqtt://h:1", true, false, "h", 1},
        {"mqtt://h:0", false, false, "", 0},
        {"mqtt://h:65536", false, false, "", 0},
        {"mqtt://h:99999999", false, false, "", 0},
        {"mqtt://h:", false, false, "", 0},
        {"mqtt://h:12a", false, false, "", 0},
        {"mqtt://h:-1", false, false, "", 0},
        {"mqtt://", false, false, "", 0},
        {"mqtt://:1883", false, false, "", 0},
        {"http://h:1883", false, false, "", 0},
        {"h:1883", false, false, "", 0},
        {"mqtt://h/topic", false, false, "", 0},
        {"mqtt://h?x=1", false, false, "", 0},
        {"mqtt://bad host", false, false, "", 0},
        {"mqtt://[::1", false, false, "", 0},
        {"mqtt://[]:1883", false, false, "", 0},
        {"mqtt://[::1]x", false, false, "", 0},
        {"ws://h", false, false, "", 0},
        // Every kind of character a host name may have, at both ends of each range; its length.
        {"mqtt://aZz-09_.Az", true, false, "aZz-09_.Az", 1883},
        {"mqtt://h~", false, false, "", 0},
        {"mqtt://h@", false, false, "", 0},
        {"mqtt://[FE80::aF:1.2.3.4]", true, false, "FE80::aF:1.2.3.4", 1883},
        {"mqtt://[::g]", false, false, "", 0},
        {"mqtt://[::G]", false, false, "", 0},
        {"mqtts://h:00001", true, true, "h", 1},
        {"mqtts://h:000001", false, true, "", 0},
        {"mqtts://h:08883", true, true, "h", 8883},
        {"mqtts://h:9", true, true, "h", 9},
        {"mqtt:/h", false, false, "", 0},
        {"mqtts:/h", false, false, "", 0},
        {"MQTT://h", false, false, "", 0},
        {"mqtt://h//", false, false, "", 0},
    };
    for (const Case& c : cases) {
        // A new address for each row, so that a field the parser failed to set cannot pass on the
        // value of the row before.
        BrokerAddress address;
        const auto error = parseBrokerUrl(c.url, address);
        EXPECT_EQ(!error.has_value(), c.good) << c.url << ": " << error.value_or("");
        // The fields mean something only after an accepted URL. A row that was refused against
        // expectation has already been reported by the check above, so it is skipped here too.
        if (!c.good || error) continue;
        EXPECT_EQ(address.tls, c.tls) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
    }
    // Both sides of the limit on a host name: 253 characters pass and 254 do not.
    for (const std::size_t length : {253u, 254u}) {
        BrokerAddress named;
        const std::string host(length, 'a');
        EXPECT_EQ(!parseBrokerUrl("mqtt://" + host, named).has_value(), length <= 253) << length;
    }
    // A password in the URL is refused, and the message has to name the environment variable to
    // use in its place.
    BrokerAddress address;
    const auto withPassword = parseBrokerUrl("mqtt://user:secret@h:1883", address);
    ASSERT_TRUE(withPassword.has_value());
    EXPECT_NE(withPassword->find("ZORVAD_MQTT_PASSWORD"), std::string::npos) << *withPassword;
}

// The address as messages name it: the scheme, the host (an IPv6 one in brackets) and the port, the
// default one too.
TEST(GatewayOptions, BrokerUrlTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"mqtt://h", "mqtt://h:1883"},
        {"mqtts://h", "mqtts://h:8883"},
        {"mqtt://h:1884/", "mqtt://h:1884"},
        {"mqtts://[::1]", "mqtts://[::1]:8883"},
        {"mqtt://[fe80::1]:7", "mqtt://[fe80::1]:7"},
        {"mqtt://10.0.0.1:65535", "mqtt://10.0.0.1:65535"},
    };
    for (const auto& [url, text] : cases) {
        BrokerAddress address;
        ASSERT_FALSE(parseBrokerUrl(url, address).has_value()) << url;
        EXPECT_EQ(brokerUrl(address), text) << url;
    }
}

TEST(GatewayOptions, BadOptionsAreRefusedWithTheirReason) {
    const clitest::Refusal cases[] = {
        {{"scan", "--mqtt", "mqtt://h"}, "не относится к команде scan"},
        {{"run", "--mqtt-qos", "1"}, "не относится к команде run"},
        {{"watch", "--mqtt", "mqtt://h:0"}, "«0»"},
        {{"watch", "--mqtt", "tcp://h"}, "«tcp://h»"},
        {{"watch", "--mqtt"}, "--mqtt"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-qos", "2"}, "«2»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-qos", "01"}, "«01»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "a/+/b"}, "«a/+/b»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "a/#"}, "«a/#»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "/a"}, "«/a»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "a/"}, "«a/»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "a//b"}, "«a//b»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-prefix", "$SYS/x"}, "«$SYS/x»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-queue", "0"}, "«0»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-queue", "1000001"}, "«1000001»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-stats-interval", "0"}, "«0»"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-stats-interval", "1.5"}, "«1.5»"},
        {{"watch", "--mqtt-prefix", "a"}, "только вместе с --mqtt"},
        {{"watch", "--mqtt-password-file", "f"}, "только вместе с --mqtt"},
        {{"watch", "--mqtt-qos", "1"}, "только вместе с --mqtt"},
        {{"watch", "--mqtt-queue", "10"}, "только вместе с --mqtt"},
        {{"watch", "--mqtt", "mqtt://h", "--mqtt-cafile", "ca.pem"}, "mqtts://"},
        {{"watch", "--mqtt", "mqtts://h", "--mqtt-cert", "c.pem"}, "вместе"},
        {{"watch", "--mqtt", "mqtts://h", "--mqtt-key", "k.pem"}, "вместе"},
        {{"watch", "--mqtt-password", "x"}, "«--mqtt-password»"},
    };
    clitest::expectRefused(cases, "sim");
}

TEST(GatewayOptions, WhatTheOptionsSet) {
    ClientOptions options;
    // Both ways of giving a value are used: "--mqtt=URL" in one argument and the others as a name
    // followed by its value. Each value differs from the default checked further down where there
    // is one, so an ignored option would show.
    ASSERT_FALSE(parse({"watch",
                        "1,2",
                        "--mqtt=mqtts://b:8884",
                        "--mqtt-prefix",
                        "chain/st12",
                        "--mqtt-qos",
                        "0",
                        "--mqtt-client-id",
                        "gw-12",
                        "--mqtt-password-file",
                        "pw",
                        "--mqtt-cafile",
                        "ca.pem",
                        "--mqtt-cert",
                        "c.pem",
                        "--mqtt-key",
                        "k.pem",
                        "--mqtt-stats-interval",
                        "5",
                        "--mqtt-queue",
                        "7"},
                       options));
    const GatewayOptions& g = options.gateway;
    EXPECT_TRUE(g.enabled());
    EXPECT_TRUE(g.broker.tls);
    EXPECT_EQ(g.broker.port, 8884);
    EXPECT_EQ(g.prefix, "chain/st12");
    EXPECT_EQ(g.qos, 0);
    EXPECT_EQ(g.clientId, "gw-12");
    EXPECT_EQ(g.passwordFile, "pw");
    EXPECT_EQ(g.caFile, "ca.pem");
    EXPECT_EQ(g.certFile, "c.pem");
    EXPECT_EQ(g.keyFile, "k.pem");
    EXPECT_EQ(g.statsIntervalSeconds, 5);
    EXPECT_EQ(g.queueLimit, 7u);

    // The same `options` object is parsed into again on purpose: QoS 0, the queue of 7 and the
    // prefix from the first command line must give way to the defaults.
    ASSERT_FALSE(parse({"watch", "--mqtt", "mqtt://b"}, options));
    EXPECT_EQ(options.gateway.qos, 1);
    EXPECT_EQ(options.gateway.statsIntervalSeconds, 60);
    EXPECT_EQ(options.gateway.queueLimit, 1000u);
    // An absent prefix stays empty in the options. The default is made separately from the host
    // name up to its first dot, or from "localhost" when the name is empty.
    EXPECT_EQ(options.gateway.prefix, "");
    EXPECT_EQ(defaultTopicPrefix("station7.example.org"), "zorvad/station7");
    EXPECT_EQ(defaultTopicPrefix(""), "zorvad/localhost");
    // Without --mqtt the gateway is off again, although the previous parse into this object had
    // turned it on.
    ASSERT_FALSE(parse({"watch"}, options));
    EXPECT_FALSE(options.gateway.enabled());
}

TEST(GatewayOptions, ReconnectPauseGrowsToALimit) {
    // The pause doubles from the second failure on: five failures give 16 s, and the sixth would
    // give 32 s but is held at 30 s. The row with 1000 failures checks that a long outage does not
    // overflow the doubling.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 30}, {7, 30}, {1000, 30}};
    for (const auto& [failures, seconds] : cases) EXPECT_EQ(reconnectPause(failures).count(), seconds) << failures;
}

// Whatever ends a session, it counts as a failure unless it held a minute: a broker that drops each
// connection at once gets the growing pause too.
TEST(GatewayOptions, OnlyASessionThatHeldStartsThePauseAgain) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // `after` is `failures` plus one, unless the session was connected for at least 60 s; then it
    // is 1 and not 0, because the end of that session counts itself. So 3 failures become 4 after
    // 59 s and 1 after 60 s. The count stops at 1000.
    struct Case {
        int failures;
        bool connected;
        std::chrono::steady_clock::duration lasted;
        int after;
    } const cases[] = {
        {0, false, seconds(0), 1}, {3, false, seconds(0), 4},       {3, true, milliseconds(200), 4},
        {3, true, seconds(59), 4}, {3, true, seconds(60), 1},       {0, true, seconds(600), 1},
        {5, true, seconds(1), 6},  {1000, false, seconds(0), 1000}, {1000, true, seconds(61), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failuresAfter(c.failures, c.connected, c.lasted), c.after)
            << c.failures << " " << c.connected << " " << std::chrono::duration_cast<milliseconds>(c.lasted).count();
    // A storm of sessions dropped at once: 1, 2, 4, 8, 16, then 30 s.
    int failures = 0;
    std::vector<std::chrono::seconds::rep> pauses;
    // The assignment inside the call carries the count from one round to the next, and `{}` is a
    // session of zero length, so the count runs from 1 to 7.
    for (int k = 0; k < 7; ++k) pauses.push_back(reconnectPause(failures = failuresAfter(failures, true, {})).count());
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds::rep>{1, 2, 4, 8, 16, 30, 30}));
}

// The first colon parts the user from the password, so "gw:pa:ss:word" keeps the later colons in
// the password. Without a colon the line is the password alone and the user must come from the
// environment, where an empty name is as good as none. A user in the file wins over the
// environment's. Line ends and blank lines at the end are dropped; an empty part or a second line
// with text is refused.
TEST(GatewayCredentials, PasswordFileLines) {
    struct Case {
        const char* text;
        const char* environmentUser;
        const char* username;  // nullptr: refused
        const char* password;
    };
    const Case cases[] = {
        {"gw:s3cret\n", nullptr, "gw", "s3cret"},
        {"gw:s3cret", "other", "gw", "s3cret"},
        {"gw:pa:ss:word\r\n", nullptr, "gw", "pa:ss:word"},
        {"s3cret\n", "gw", "gw", "s3cret"},
        {"s3cret\n\n", "gw", "gw", "s3cret"},
        {"s3cret\n", nullptr, nullptr, nullptr},
        {"s3cret\n", "", nullptr, nullptr},
        {":s3cret\n", "gw", nullptr, nullptr},
        {"gw:\n", nullptr, nullptr, nullptr},
        {"\n", "gw", nullptr, nullptr},
        {"", "gw", nullptr, nullptr},
        {"gw:a\ngw:b\n", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        BrokerCredentials credentials;
        const auto problem = parsePasswordFile(c.text, c.environmentUser, credentials);
        if (c.username == nullptr) {
            ASSERT_TRUE(problem.has_value()) << c.text;
            EXPECT_EQ(problem->exitCode, kExitBadUsage);
            // The refusal never repeats what the file holds.
            EXPECT_EQ(problem->message.find("s3cret"), std::string::npos) << problem->message;
            continue;
        }
        // The message is streamed only when the assertion fails, which is when `problem` holds a
        // value, so the dereference is valid.
        ASSERT_FALSE(problem.has_value()) << c.text << ": " << problem->message;
        EXPECT_EQ(credentials.username, c.username);
        EXPECT_EQ(credentials.password, c.password);
    }
}

TEST(GatewayCredentials, FromTheEnvironmentOrAFileOthersCannotRead) {
    coretest::TempDir dir;
    const std::string file = "gw.pw";  // in the test's own directory
    { std::ofstream(file) << "gw:fromfile\n"; }
    using std::filesystem::perms;
    // The stream above was a temporary, closed at the end of its statement, so the text is on disk
    // by now. Setting the exact permissions makes the result independent of the umask the test
    // runs under.
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
    BrokerCredentials credentials;
    // A password is in the environment as well; the file that was named must win.
    ASSERT_FALSE(readCredentials(file, nullptr, "fromenv", credentials).has_value());
    EXPECT_EQ(credentials.username, "gw");
    EXPECT_EQ(credentials.password, "fromfile");

    std::optional<CredentialsProblem> problem;
    // Others who may read it know the password; others who may write it choose it.
    for (const perms opened : {perms::others_read, perms::others_write, perms::others_read | perms::others_write}) {
        // This replaces the whole set of permissions, so the bits of one round do not add up with
        // those of the round before.
        std::filesystem::permissions(file, perms::owner_read | perms::owner_write | opened);
        // Only where the host keeps access in permission bits can a file be opened to others by them.
        if (!pc::othersMayReadOrWrite(file.c_str())) continue;
        problem = readCredentials(file, nullptr, nullptr, credentials);
        ASSERT_TRUE(problem.has_value()) << static_cast<int>(opened);
        EXPECT_EQ(problem->exitCode, kExitCannotOpen);
        EXPECT_NE(problem->message.find("chmod o-rwx"), std::string::npos) << problem->message;
    }

    // A file that was named but cannot be read ends in an error, as does a directory given in its
    // place; the client does not go on without credentials. These give `kExitCannotOpen`, while a
    // file with unusable contents gives `kExitBadUsage`.
    problem = readCredentials("missing", nullptr, nullptr, credentials);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->exitCode, kExitCannotOpen);
    problem = readCredentials(".", nullptr, nullptr, credentials);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->exitCode, kExitCannotOpen);

    // An empty file name means that no file was given, and the environment decides. A user without
    // a password is accepted, and so is neither of them.
    ASSERT_FALSE(readCredentials("", "gw", "fromenv", credentials).has_value());
    EXPECT_EQ(credentials.username, "gw");
    EXPECT_EQ(credentials.password, "fromenv");
    ASSERT_FALSE(readCredentials("", "gw", nullptr, credentials).has_value());
    EXPECT_EQ(credentials.password, "");
    // `credentials` still holds "gw" from the calls above, so the empty name shows that old values
    // are cleared.
    ASSERT_FALSE(readCredentials("", nullptr, nullptr, credentials).has_value());
    EXPECT_EQ(credentials.username, "");
    // A password with no user is refused, and the message must not repeat the password.
    problem = readCredentials("", nullptr, "fromenv", credentials);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->exitCode, kExitBadUsage);
    EXPECT_EQ(problem->message.find("fromenv"), std::string::npos);
}

}  // namespace

namespace {

// The name of a line is the last part of its device's path, with characters that do not fit a
// topic replaced: "usb-FTDI+1" gives "usb-FTDI_1". When an earlier device already has the name,
// the position counted from one is added, so the second ttyUSB0, at index 2, becomes "ttyUSB0-3".
// The last argument is the index of the device the arguments are for.
TEST(GatewayOptions, SeveralLinesEachGetTopicsAndAClientIdOfTheirOwn) {
    using zorvad::cli::GatewayOptions;
    using zorvad::cli::lineGatewayArguments;
    using Args = std::vector<std::string>;
    GatewayOptions options;
    const std::vector<std::string> devices = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI+1", "/tmp/a/ttyUSB0", "sim"};
    EXPECT_EQ(lineGatewayArguments(options, "st7", devices, 0), Args{}) << "no --mqtt, nothing added";
    options.url = "mqtt://b";
    EXPECT_EQ(lineGatewayArguments(options, "st7.example.org", devices, 0),
              (Args{"--mqtt-prefix", "zorvad/st7", "--mqtt-line", "ttyUSB0"}));
    EXPECT_EQ(lineGatewayArguments(options, "st7", devices, 1),
              (Args{"--mqtt-prefix", "zorvad/st7", "--mqtt-line", "usb-FTDI_1"}));
    EXPECT_EQ(lineGatewayArguments(options, "st7", devices, 2),
              (Args{"--mqtt-prefix", "zorvad/st7", "--mqtt-line", "ttyUSB0-3"}));
    // A given prefix is used as it is, without the host name. A given client id gets the line's
    // name added, since an MQTT broker closes the older of two connections that share an id. With
    // no client id given, as in the calls above, none is passed on.
    options.prefix = "chain/st7";
    options.clientId = "gw";
    EXPECT_EQ(lineGatewayArguments(options, "st7", devices, 3),
              (Args{"--mqtt-prefix", "chain/st7", "--mqtt-line", "sim", "--mqtt-client-id", "gw-sim"}));
    // Element 3 is the value after --mqtt-line. A "$" in the device's name must not survive in a
    // form that a topic prefix may not have.
    EXPECT_TRUE(zorvad::cli::validTopicPrefix(lineGatewayArguments(options, "st7", {"/dev/$x"}, 0)[3]));
    // The spool file gets the line's name as well, so that two lines do not write to the same
    // file.
    options.spoolFile = "/var/lib/zorvad/gw.spool";
    EXPECT_EQ(lineGatewayArguments(options, "st7", devices, 0),
              (Args{"--mqtt-prefix", "chain/st7", "--mqtt-line", "ttyUSB0", "--mqtt-client-id", "gw-ttyUSB0",
                    "--mqtt-spool", "/var/lib/zorvad/gw.spool-ttyUSB0"}));
}

// One convention for one line or several: PREFIX (the station's) / LINE / ..., so that one filter
// of a dashboard fits every gateway.
TEST(GatewayOptions, ALinesTopicsStartWithTheStationAndTheLine) {
    using zorvad::cli::GatewayOptions;
    struct Case {
        const char* prefix;
        const char* line;
        const char* device;
        const char* topics;
    };
    // An empty prefix stands for the default from the host name, and an empty line for the name
    // taken from the device. A Windows device path such as \\.\COM12 is cut down to COM12 in the
    // same way as a path with forward slashes.
    const Case cases[] = {
        {"", "", "/dev/ttyUSB0", "zorvad/st7/ttyUSB0"},
        {"", "", "COM5", "zorvad/st7/COM5"},
        {"", "", "\\\\.\\COM12", "zorvad/st7/COM12"},
        {"zorvad/station-0042", "", "/dev/ttyUSB1", "zorvad/station-0042/ttyUSB1"},
        {"zorvad/station-0042", "line1", "/dev/ttyUSB1", "zorvad/station-0042/line1"},
        {"", "", "/dev/serial/by-id/a+b#c", "zorvad/st7/a_b_c"},
    };
    for (const Case& c : cases) {
        GatewayOptions options;
        options.prefix = c.prefix;
        options.line = c.line;
        EXPECT_EQ(zorvad::cli::lineTopicPrefix(options, "st7.example.org", c.device), c.topics) << c.device;
    }
    GatewayOptions options;
    // A returned value is a refusal. The line's name must be exactly one topic level: a slash
    // would make two of it, and "+" is a wildcard in MQTT filters.
    EXPECT_TRUE(zorvad::cli::applyGatewayOption("--mqtt-line", "a/b", options).has_value());
    EXPECT_TRUE(zorvad::cli::applyGatewayOption("--mqtt-line", "+", options).has_value());
    EXPECT_FALSE(zorvad::cli::applyGatewayOption("--mqtt-line", "pump-line", options).has_value());
    EXPECT_EQ(options.line, "pump-line");
}

}  // namespace
