// scan and send against the in-process simulator: the rows and lines, the JSON read back, exit codes.
#include <cstdio>
#include <string>
#include <vector>

#include "CliTest.h"
#include "MiniJson.h"
#include "base/SettingsFile.h"
#include "link/ExchangeLog.h"

namespace clitest {
namespace {

// Address 1 a ВЕГУР-30.2, 2 a plain controller, 3 absent, 4 one that garbles its check byte.
const std::vector<std::string> kLine = {
    "1:vegur302,version=1.2,params=52C2,dip=5AA53C,circuits=5",
    "2:plain",
    "4:vegur30,fault=badcheck",
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each scan test starts with the controllers of kLine; a test that needs other ones calls
// controllers() again, which replaces the line.
class ScanTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        controllers(kLine);
    }
};

TEST_F(ScanTest, TableRowsForEachKindOfController) {
    const ClientRun run = client({"scan", "1-4"});
    EXPECT_EQ(run.exitCode, 10);  // address 3 gave no link
    const std::vector<std::string> lines = run.lines();
    // The header, one row for each of the four addresses and the summary.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_TRUE(contains(lines[0], "Адр Связь Состояние")) << lines[0];
    // The first six groups of bits are the DIP bytes 5A A5 3C with the last byte first: 3C, A5,
    // 5A. The seventh group, 1010, agrees with circuit digit 5 (0101) written from bit 0 upwards;
    // the JSON "dip" field does not carry it.
    EXPECT_EQ(lines[1],
              "  1 есть  Сброс (дозы нет)           0.000    8.00 ВЕГУР-30.2   1.2 52C2 "
              "0011 1100 1010 0101 0101 1010 1010");
    // A plain controller gives no model, version, parameters or DIP, so its row ends after the
    // price.
    EXPECT_EQ(lines[2], "  2 есть  Сброс (дозы нет)           0.000    8.00");
    EXPECT_EQ(lines[3], "  3 нет   Нет связи");
    // A reply with a wrong check byte still proves that something is on the line, so the link
    // column says "есть" and the row counts as answering.
    EXPECT_EQ(lines[4], "  4 есть  Ошибка формата команды");
    EXPECT_EQ(lines[5], "Отвечают 3 из 4");  // the rows that show "есть"
    EXPECT_EQ(run.err, "");                  // no progress line when standard error is no terminal
}

// The lines a terminal shows for `text`: a carriage return goes back to the line's start and the
// characters after it overwrite those before.
std::vector<std::string> terminalLines(const std::string& text) {
    std::vector<std::string> lines;
    // Held as code points so that `column` counts characters. A Cyrillic letter takes two bytes in
    // UTF-8, and overwriting byte by byte would split it.
    std::u32string line;
    std::size_t column = 0;
    // Ends the current line: encodes it back to UTF-8, stores it and starts an empty one. Two
    // bytes are enough, because the decoder below yields at most 11 bits: U+0421 gives 0xC0 | 0x10
    // = D0 and 0x80 | 0x21 = A1.
    auto flush = [&] {
        std::string utf8;
        for (char32_t c : line) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        // Drops the blanks left where spaces overwrote a longer text. For a line of nothing but
        // spaces the search returns npos, npos + 1 wraps to 0 and the whole line is erased.
        utf8.erase(utf8.find_last_not_of(' ') + 1);
        lines.push_back(utf8);
        line.clear();
        column = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast a byte from 80h up could turn negative and
        // fail the lead-byte test below.
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t c = byte;
        // Joins a lead byte with the one after it, D0 A1 into 0x421, and skips the second through
        // ++i. The bounds test keeps a lead byte at the very end from reading past the text. Only
        // one- and two-byte characters are decoded, which covers ASCII and Russian letters.
        if (byte >= 0xC0 && i + 1 < text.size())
            c = static_cast<char32_t>(((byte & 0x1F) << 6) | (text[++i] & 0x3F));  // two-byte UTF-8
        if (c == '\n') {
            flush();
        } else if (c == '\r') {
            // Only the position moves. The characters stay until something is written over them,
            // so the rest of a longer progress line would remain visible behind a shorter row.
            column = 0;
        } else {
            // `column` never exceeds the line's length, since it grows by one with each character
            // written, so push_back is right whenever there is nothing to overwrite.
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    // Text after the last newline is on the screen too and counts as a line.
    if (!line.empty()) flush();
    return lines;
}

TEST_F(ScanTest, TheProgressLineLeavesTheRowsWhole) {
    stderrIsTerminal = true;
    const ClientRun run = client({"scan", "1-4"});
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_TRUE(contains(run.err, "опрос адреса 4 (4 из 4)")) << run.err;
    // Both output streams are replayed together, as they share one screen. Remains of the progress
    // text would lengthen a row or add a line, and the count of six or the exact rows would then
    // fail.
    const std::vector<std::string> shown = terminalLines(run.both);
    ASSERT_EQ(shown.size(), 6u) << run.both;
    EXPECT_EQ(shown[2], "  2 есть  Сброс (дозы нет)           0.000    8.00");
    EXPECT_EQ(shown[3], "  3 нет   Нет связи");
    EXPECT_EQ(shown[5], "Отвечают 3 из 4");
}

TEST_F(ScanTest, JsonLinesReadBack) {
    const ClientRun run = client({"--json", "scan", "4,3,2,1", "--price", "12.34"});
    EXPECT_EQ(run.exitCode, 10);
    const std::vector<std::string> lines = run.lines();
    // Four rows and the summary: JSON output has no header line.
    ASSERT_EQ(lines.size(), 5u) << run.out;
    // What each row must hold. The strings are empty where the controller gave no such data, and
    // `result` uses the same numbers as the exit codes: 10 for no link, 11 for a badly formed
    // reply.
    struct Expected {
        int address, result;
        const char *link, *state, *stateText, *price, *model, *dip;
        bool vegur;
    };
    // In the order asked, 4 down to 1, not sorted. The price given as 12.34 appears only in the
    // rows of controllers that answered well.
    const Expected expected[] = {
        {4, 11, "есть", "", "Ошибка формата команды", "", "", "", false},
        {3, 10, "нет", "", "Нет связи", "", "", "", false},
        {2, 0, "есть", "5", "Сброс (дозы нет)", "12.34", "", "", false},
        {1, 0, "есть", "5", "Сброс (дозы нет)", "12.34", "ВЕГУР-30.2", "0011 1100 1010 0101 0101 1010", true},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        const Json row = parseJson(lines[k]);
        const Expected& e = expected[k];
        EXPECT_EQ(row["type"].text, "scan");
        EXPECT_EQ(row["address"].number, e.address);
        EXPECT_EQ(row["result"].number, e.result) << lines[k];
        EXPECT_EQ(row["link"].text, e.link);
        EXPECT_EQ(row["state"].text, e.state);
        EXPECT_EQ(row["stateText"].text, e.stateText);
        EXPECT_EQ(row["price"].text, e.price);
        EXPECT_EQ(row["model"].text, e.model);
        EXPECT_EQ(row["dip"].text, e.dip);
        EXPECT_EQ(row["vegur"].boolean, e.vegur);
    }
    const Json vegur = parseJson(lines[3]);
    EXPECT_EQ(vegur["version"].text, "1.2");
    EXPECT_EQ(vegur["modelCode"].text, "302");
    EXPECT_EQ(parseJson(lines[2])["modelCode"].text, "");
    EXPECT_EQ(vegur["params"].text, "52C2");
    EXPECT_EQ(vegur["dose"].text, "0.000");
    EXPECT_EQ(vegur["circuits"]["startStopButton"].text, "open");  // circuit digit 5: bits 0 and 2
    EXPECT_EQ(vegur["circuits"]["countingPulses"].text, "closed");
    EXPECT_EQ(vegur["circuits"]["startSignal"].text, "on");
    EXPECT_EQ(vegur["circuits"]["valveSignal"].text, "off");
    // Address 3 gave no link, so its circuits are null instead of an object.
    EXPECT_EQ(parseJson(lines[1])["circuits"].type, Json::Type::Null);
    const Json summary = parseJson(lines[4]);
    EXPECT_EQ(summary["type"].text, "scanSummary");
    // The count takes in address 4, whose reply was bad but present, as the table's last line
    // does.
    EXPECT_EQ(summary["answered"].number, 3);
    EXPECT_FALSE(summary["interrupted"].boolean);
}

// 0 when every address asked answered well, 10 when one gave no link, 11 when all answered but
// one badly; a late or foreign controller's row and the count agree.
TEST_F(ScanTest, ExitCodeSaysWhetherEveryAddressAnsweredWell) {
    // When one scan has both kinds of failure, 10 wins over 11: the table test above asks 1-4,
    // where 3 is absent and 4 is garbled, and gets 10.
    const struct {
        std::vector<std::string> line;
        const char* addresses;
        int exitCode;
        const char* summary;
    } cases[] = {
        {kLine, "1,2", 0, "Отвечают 2 из 2"},
        {kLine, "1-3", 10, "Отвечают 2 из 3"},
        {kLine, "1,2,4", 11, "Отвечают 3 из 3"},
        {{"1:plain", "2:plain,fault=foreign"}, "1,2", 11, "Отвечают 2 из 2"},
        {{"1:plain,fault=silent"}, "1", 10, "Отвечают 0 из 1"},
    };
    for (const auto& c : cases) {
        // The client runs in this process, so state left by one case would carry over to the next.
        zorvad::resetSystemState();
        controllers(c.line);
        const ClientRun run = client({"scan", c.addresses});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.addresses << "\n" << run.out;
        const std::vector<std::string> lines = run.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.summary) << run.out;
        int shownLinked = 0;
        // The spaces around the word limit the match to the link column; neither the header nor
        // the summary contains it.
        for (const std::string& row : lines) shownLinked += contains(row, " есть ") ? 1 : 0;
        // rfind with position 0 can match only at the start, so this checks that the summary
        // begins with the number of rows counted above.
        EXPECT_EQ(lines.back().rfind("Отвечают " + std::to_string(shownLinked) + " из", 0), 0u) << run.out;
    }
}

TEST_F(ScanTest, CtrlCStopsBetweenAddressesWith130) {
    tm.after(500 * pc::kMillisecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"scan"});
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_TRUE(contains(run.out, "(прервано)")) << run.out;
    // A full scan prints 18 lines: the header, 16 rows and the summary. Fewer means that at least
    // one address was left out.
    EXPECT_LT(run.lines().size(), 18u);
}

// A stop in the middle of an address's poll (its first frame on the wire): nothing more is sent, and
// no row made of exchanges that never happened.
TEST_F(ScanTest, CtrlCInTheMiddleOfAPollSendsNothingMore) {
    std::size_t requests = 0;
    // Counts the frames that reach the simulator, so a request is noticed even if the client
    // prints nothing about it. The counter is captured by reference and must stay in scope while
    // the client runs.
    simulator->setTrace([&](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>&) {
        if (kind == sim::Simulator::TraceKind::In) ++requests;
    });
    tm.after(10 * pc::kMillisecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"scan", "1"});
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(requests, 1u);
    const std::vector<std::string> lines = run.lines();
    // Only the header and the summary: the interrupted address gets no row.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // The total counts finished addresses, not those asked for, hence 0 of 0.
    EXPECT_EQ(lines[1], "Отвечают 0 из 0 (прервано)");
}

TEST_F(ScanTest, ExchangeLogInTheProgramsFormat) {
    const ClientRun run = client({"scan", "2", "--log", "line.log"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<unsigned char> bytes = coretest::TempDir::read("line.log");
    // The log is read as raw bytes so that its \r\n line ends can be checked exactly.
    const std::string log(bytes.begin(), bytes.end());
    // The plain controller: its "T" answered with status 2, then the Test.
    EXPECT_EQ(log.rfind("> 1, 30, 32, 54, 2, 30, 30, 30, 38, ", 0), 0u) << log;
    EXPECT_TRUE(contains(log, "\r\n< 1, 30, 32, 54, 2, ")) << log;
    EXPECT_TRUE(contains(log, "\r\n> 1, 30, 32, 34, 2, ")) << log;
    std::size_t lines = 0;
    // Steps over both characters of each line end, so every one is counted once.
    for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) ++lines;
    // Two exchanges with one request and one reply each.
    EXPECT_EQ(lines, 4u);
    // The run must leave the global log closed behind it.
    EXPECT_EQ(zorvad::exchangeLog, 0);
}

// One send command with the exit code and output expected of it.
struct SendCase {
    std::vector<const char*> args;
    int exitCode;
    std::vector<std::string> lines;  // after the title; "*" matches any one line
};

// The same four controllers as for the scan tests.
class SendTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        controllers(kLine);
    }
};

TEST_F(SendTest, LinesAndExitCodesByCommandAndController) {
    // After 02 come six price digits, six dose digits and four parameter digits. Here the price is
    // 000800, which is 8.00, and the rest are zeros. The last byte is the exclusive or of
    // everything after the leading 01, up to and including 03: 3C.
    const std::string hexTest1 = ">01,30,31,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3C";
    // The reply repeats the request except for its last data digit, 35, which is state 5; the
    // check byte changes with it from 3C to 39.
    const std::string replyTest1 = "<01,30,31,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,35,03,39";
    // The number of lines also shows what was sent. A start refused by the pre-check (14) has the
    // Test's frames but none of its own. The dose of 10. travels as 010000 and the setup digits as
    // 31,32,33,34 at the end. general-stop goes to address 00 with command byte 37, the character
    // of reset, and has no reply line.
    const SendCase cases[] = {
        {{"send", "1", "test"}, 0, {hexTest1, replyTest1, "Состояние ТРК: Сброс (Дозы нет)", "Доза:   0.000"}},
        {{"send", "1", "extended-test"},
         0,
         {"*", "*", "Состояние ТРК: Сброс (Дозы нет)", "Доза:   0.000", "",
          "Цепь кнопки ПУСК/СТОП разомкнута, цепь счетных импульсов замкнута",
          "Сигнал ПУСК КОЛОНКИ включен, сигнал клапана выключен"}},
        {{"send", "1", "version"},
         0,
         {"*", "*", "", "Отпущенная доза:   0.000", "", "ВЕГУР-30.2  версия  1.2", "",
          "DIP:0011 1100 1010 0101 0101 1010"}},
        {{"send", "1", "params"}, 0, {"*", "*", "Доза:   0.000", "", "Параметры ТРК: 52C2"}},
        {{"send", "1", "start", "--precheck"},
         14,
         {hexTest1, replyTest1, "Опрос состояния ТРК: Сброс (Дозы нет)",
          "Ошибка: Недопустимая команда ТРК при данном состоянии ТРК"}},
        {{"send", "1", "dose", "--dose", "10.", "--precheck"},
         0,
         {hexTest1, replyTest1, "Опрос состояния ТРК: Сброс (Дозы нет)",
          ">01,30,31,31,02,30,30,30,38,30,30,30,31,30,30,30,30,30,30,30,30,03,38", "*",
          "Состояние ТРК: Готовность к пуску", "Доза:  10.000"}},
        {{"send", "0", "general-stop"}, 0, {">01,30,30,37,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3E"}},
        {{"send", "2", "T"}, 2, {"*", "*", "Ошибка: Недопустимая команда ТРК"}},
        {{"send", "2", "T", "--no-precheck"},
         2,
         {"*", "*", "Ошибка: Недопустимая команда ТРК при данном состоянии ТРК"}},
        {{"send", "3", "test"}, 10, {"*", "Ошибка: Нет связи"}},
        {{"send", "3", "start", "--precheck"}, 10, {"*", "Ошибка: Нет связи"}},
        {{"send", "4", "test"}, 11, {"*", "*", "Ошибка: Неправильный формат команды"}},
        {{"send", "2", "setup", "--params", "1,2,3,4,", "--no-precheck"},
         0,
         {">01,30,32,33,02,30,30,30,38,30,30,30,30,30,30,30,30,31,32,33,34,03,3C", "*",
          "Состояние ТРК: Сброс (Дозы нет)", "Доза:   0.000"}},
    };
    for (const SendCase& c : cases) {
        // A dose changes the controller's state, so every case gets fresh controllers in state 5
        // and does not depend on the order of the rows.
        zorvad::resetSystemState();
        controllers(kLine);
        const ClientRun run = client(c.args);
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        EXPECT_EQ(run.exitCode, c.exitCode) << label << "\n" << run.out;
        const std::vector<std::string> lines = run.lines();
        // One more than listed, for the title. The assertion also keeps the loop below inside
        // `lines`.
        ASSERT_EQ(lines.size(), c.lines.size() + 1) << label << "\n" << run.out;
        EXPECT_EQ(lines[0].rfind("Команда КУ ТРК ", 0), 0u) << lines[0];
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            if (c.lines[k] != "*") {
                EXPECT_EQ(lines[k + 1], c.lines[k]) << label << " line " << k + 1;
            }
    }
}

TEST_F(SendTest, JsonCarriesFramesResultAndLines) {
    ClientRun run = client({"send", "4", "test", "--json"});
    EXPECT_EQ(run.exitCode, 11);
    // JSON output is a single line, whatever number of lines the text form has.
    ASSERT_EQ(run.lines().size(), 1u);
    Json j = parseJson(run.lines()[0]);
    EXPECT_EQ(j["type"].text, "send");
    EXPECT_EQ(j["command"].text, "4");
    EXPECT_EQ(j["name"].text, "Тест");
    EXPECT_EQ(j["result"].number, 11);
    EXPECT_EQ(j["request"].text, "01,30,34,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,39");
    // A frame of 23 bytes: 46 hex digits and 22 commas.
    EXPECT_EQ(j["reply"].text.size(), 68u);
    EXPECT_EQ(j["error"].text, "Неправильный формат команды");
    // The request, the reply and the error, without the title line that the text form starts with.
    EXPECT_EQ(j["lines"].items.size(), 3u);

    // With the extensions on the pre-check lets a stop through in any state; the controller refuses it.
    run = client({"--json", "send", "1", "stop", "--precheck"});
    EXPECT_EQ(run.exitCode, 2);
    j = parseJson(run.lines()[0]);
    EXPECT_TRUE(j["precheck"].boolean);
    EXPECT_EQ(j["testState"].text, "5");
    EXPECT_TRUE(j.has("testReply"));
    EXPECT_TRUE(j.has("request") && j.has("reply"));
    EXPECT_EQ(j["error"].text, "Недопустимая команда ТРК");

    // A script matches on one wording everywhere: the poll's table text, as watch gives it; the
    // command window's text stays in the lines a person reads.
    run = client({"--json", "send", "1", "test"});
    j = parseJson(run.lines()[0]);
    EXPECT_EQ(j["stateText"].text, "Сброс (дозы нет)");
    EXPECT_NE(run.lines()[0].find("Сброс (Дозы нет)"), std::string::npos) << "the window's lines";

    run = client({"--json", "send", "3", "start", "--precheck"});
    j = parseJson(run.lines()[0]);
    EXPECT_EQ(j["result"].number, 10);
    EXPECT_FALSE(j.has("request"));  // the Test failed, the command was not sent
    // Address 3 is absent, so even the Test has no reply to report.
    EXPECT_FALSE(j.has("testReply"));
}

// send pre-checks as the Commands mode does with the same zorvad.cfg (no file: the program's
// defaults, pre-check on); --precheck and --no-precheck decide for one command.
TEST_F(SendTest, PrecheckFollowsTheSettingsFileUnlessTheCommandLineSays) {
    // PrecheckOff and FullConformance both write a file with the pre-check disabled; they differ
    // only in the extensions setting.
    enum class File { None, PrecheckOff, FullConformance };
    // With the extensions off the pre-check is made although the file disables it, so
    // FullConformance without a flag gives 14. --no-precheck still overrides that.
    const struct {
        File file;
        const char* flag;
        int exitCode;  // "start" in state 5: 14 refused by the pre-check, 2 by the controller
    } cases[] = {
        {File::None, nullptr, 14},
        {File::None, "--no-precheck", 2},
        {File::PrecheckOff, nullptr, 2},
        {File::PrecheckOff, "--precheck", 14},
        {File::FullConformance, nullptr, 14},
        {File::FullConformance, "--no-precheck", 2},
    };
    for (const auto& c : cases) {
        zorvad::resetSystemState();
        controllers(kLine);
        // Removes the file of the previous case; otherwise a None case would read its settings.
        std::remove("zorvad.cfg");
        if (c.file != File::None) {
            zorvad::Settings values;
            values.precheckEnabled = 0;
            values.extensionsEnabled = c.file == File::FullConformance ? 0 : 1;
            const zorvad::SettingsBytes bytes = zorvad::encodeSettings(values);
            coretest::TempDir::write("zorvad.cfg", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        }
        std::vector<const char*> args = {"send", "1", "start"};
        // A null flag adds nothing and leaves the decision to the settings.
        if (c.flag != nullptr) args.push_back(c.flag);
        const ClientRun run = client(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << static_cast<int>(c.file) << " " << (c.flag ? c.flag : "") << "\n"
                                            << run.out;
    }
}

TEST_F(SendTest, JsonGivesTheVegurDataAsFields) {
    // at() throws when the client printed nothing, so the test fails cleanly instead of reading
    // past an empty list.
    Json j = parseJson(client({"--json", "send", "1", "version"}).lines().at(0));
    EXPECT_EQ(j["model"].text, "ВЕГУР-30.2");
    EXPECT_EQ(j["modelCode"].text, "302");
    EXPECT_EQ(j["version"].text, "1.2");
    EXPECT_EQ(j["dip"].text, "0011 1100 1010 0101 0101 1010");
    j = parseJson(client({"--json", "send", "1", "params"}).lines().at(0));
    EXPECT_EQ(j["params"].text, "52C2");
    j = parseJson(client({"--json", "send", "1", "extended-test"}).lines().at(0));
    // The state and circuits use the same field names and words as a scan row.
    EXPECT_EQ(j["state"].text, "5");
    EXPECT_EQ(j["circuits"]["startStopButton"].text, "open");
    EXPECT_EQ(j["circuits"]["startSignal"].text, "on");
    EXPECT_EQ(j["circuits"]["valveSignal"].text, "off");
}

// Ctrl-C (or a signal, which arrives as one) while send is under way: the frame on the wire has its
// exchange, no further frame goes out, and the exit status is 130.
TEST_F(SendTest, AStopEndsSendAfterTheFrameOnTheWire) {
    // One dose sent to controller 2, with the moment of the stop and what must be true afterwards
    // on the line, in the controller and in the output.
    struct Case {
        const char* what;
        std::vector<const char*> args;
        int stopAfterMs;     // -1: no stop
        std::size_t frames;  // requests the line carried
        int state;           // controller 2's dispenser state afterwards
        int exitCode;
        std::vector<std::string> lines;  // after the title; "*" matches any one line
    };
    const std::string hexTest2 = ">01,30,32,34,02,30,30,30,38,30,30,30,30,30,30,30,30,30,30,30,30,03,3F";
    // A stop at 10 ms falls in the first exchange and one at 80 ms in the second. In the latter
    // case the command has already gone out, so frames, state and lines equal those of the run
    // without a stop and only the exit code differs. State 5 means the dose never reached the
    // controller, state 1 that it was taken.
    const Case cases[] = {
        {"no stop",
         {"send", "2", "dose", "--dose", "1.", "--precheck"},
         -1,
         2,
         1,
         0,
         {hexTest2, "*", "Опрос состояния ТРК: Сброс (Дозы нет)", "*", "*", "Состояние ТРК: Готовность к пуску",
          "Доза:   1.000"}},
        {"during the pre-check's Test",
         {"send", "2", "dose", "--dose", "1.", "--precheck"},
         10,
         1,
         5,
         130,
         {hexTest2, "*", "Опрос состояния ТРК: Сброс (Дозы нет)", "Ошибка: прервано, команда не отправлена"}},
        {"during the command itself",
         {"send", "2", "dose", "--dose", "1.", "--precheck"},
         80,
         2,
         1,
         130,
         {hexTest2, "*", "Опрос состояния ТРК: Сброс (Дозы нет)", "*", "*", "Состояние ТРК: Готовность к пуску",
          "Доза:   1.000"}},
        {"during a command without a pre-check",
         {"send", "2", "dose", "--dose", "1.", "--no-precheck"},
         10,
         1,
         1,
         130,
         {"*", "*", "Состояние ТРК: Готовность к пуску", "Доза:   1.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorvad::resetSystemState();
        controllers(kLine);
        std::vector<pc::Nanoseconds> requests;
        simulator->setTrace([&](sim::Simulator::TraceKind kind, sim::Nanoseconds at, const std::vector<std::uint8_t>&) {
            if (kind == sim::Simulator::TraceKind::In) requests.push_back(at);
        });
        // Scheduled before the client starts, because client() returns only when the run is over.
        if (c.stopAfterMs >= 0) tm.after(c.stopAfterMs * pc::kMillisecond, [this] { tm.ctrlBreak(); });
        const ClientRun run = client(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_EQ(requests.size(), c.frames);
        // Asks the simulated controller itself, independently of what the client printed.
        EXPECT_EQ(simulator->state(2), c.state);
        const std::vector<std::string> lines = run.lines();
        ASSERT_EQ(lines.size(), c.lines.size() + 1) << run.out;
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            if (c.lines[k] != "*") {
                EXPECT_EQ(lines[k + 1], c.lines[k]) << "line " << k + 1;
            }
    }
    // The same in JSON: the Test is there, the command is not, and why.
    zorvad::resetSystemState();
    controllers(kLine);
    tm.after(10 * pc::kMillisecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"--json", "send", "2", "dose", "--dose", "1.", "--precheck"});
    EXPECT_EQ(run.exitCode, 130);
    ASSERT_EQ(run.lines().size(), 1u) << run.out;
    const Json j = parseJson(run.lines()[0]);
    EXPECT_TRUE(j["interrupted"].boolean);
    EXPECT_TRUE(j.has("testRequest") && j.has("testReply"));
    // Leaving out both fields tells a script that the dose was not sent, as distinct from sent
    // without a reply.
    EXPECT_FALSE(j.has("request") || j.has("reply"));
    EXPECT_EQ(j["error"].text, "прервано, команда не отправлена");
}

TEST_F(SendTest, ADeviceThatCannotBeOpenedExits3) {
    pc::attachLine(pc::kCom1, nullptr);  // a port whose device is missing reads FFh
    const ClientRun run = client({"--device", "/dev/ttyUSB9", "scan"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(contains(run.err, "/dev/ttyUSB9")) << run.err;
    // The run ends before the table's header is printed.
    EXPECT_EQ(run.out, "");
}

TEST_F(SendTest, ALogThatCannotBeOpenedExits3) {
    // The directory does not exist, and opening a file for writing does not create one.
    const ClientRun run = client({"--log", "no/such/dir/x.log", "send", "1", "test"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(contains(run.err, "no/such/dir/x.log")) << run.err;
}

TEST_F(SendTest, PriceFromTheSettingsFileUnlessGiven) {
    zorvad::Settings values;
    values.price = 1250;
    const zorvad::SettingsBytes bytes = zorvad::encodeSettings(values);
    // Kept to compare with the file once both runs are over.
    const std::vector<unsigned char> file(bytes.begin(), bytes.end());
    coretest::TempDir::write("zorvad.cfg", file);
    ClientRun run = client({"send", "1", "test"});
    // 1250 hundredths are sent as the six digits 001250: 30,30,31,32,35,30.
    EXPECT_TRUE(contains(run.out, ">01,30,31,34,02,30,30,31,32,35,30,")) << run.out;
    // "7," is 7.00, sent as 000700; the command line wins over the 12.50 in the file.
    run = client({"send", "1", "test", "--price", "7,"});
    EXPECT_TRUE(contains(run.out, ">01,30,31,34,02,30,30,30,37,30,30,")) << run.out;
    // The client never writes the file.
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), file);
}

}  // namespace
}  // namespace clitest
