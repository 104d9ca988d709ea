// check against the in-process simulator: each step's verdict by kind and fault, the JSON, the
// controller left in "Сброс" after Ctrl-C, the report and what happens when it cannot be written.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/cli/CliTest.h"
#include "tests/unit/cli/MiniJson.h"

namespace clitest {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class CheckTest : public CliTest {
protected:
    static std::map<std::string, std::string> verdicts(const Json& controller) {
        std::map<std::string, std::string> result;
        for (const Json& step : controller["steps"].items) result[step["id"].text] = step["verdict"].text;
        return result;
    }
    static const Json& stepOf(const Json& controller, const std::string& id) {
        for (const Json& step : controller["steps"].items)
            if (step["id"].text == id) return step;
        throw std::runtime_error("no step " + id);
    }
};

// p pass, f fail, s skip, for the steps in this order.
constexpr const char* kStepIds[] = {"link",  "identity",  "reset",    "startWithoutDose", "dose",
                                    "start", "stopHolds", "resume",   "complete",         "resetClears",
                                    "cycle", "pulses",    "leftReset"};

TEST_F(CheckTest, EachStepsVerdictByKindAndFault) {
    struct Case {
        const char* controller;
        const char* verdicts;  // one letter a step, kStepIds' order
        int exitCode;
        const char* failedBecause;  // in the first failed step's reason
    };
    const Case cases[] = {
        {"1:vegur302,flow=60", "ppppppppppppp", 0, ""},
        {"1:vegur150,flow=60", "pppppppppppsp", 0, ""},  // no circuits on the 150
        {"1:plain,flow=60", "pppppppppppsp", 0, ""},
        {"1:plain-silent-t,flow=60", "pppppppppppsp", 0, ""},
        {"1:vegur40,flow=60,fault=nostart", "pppppfssspfsp", 1, "пуск не принят: код 2"},
        {"1:vegur40,flow=60,fault=shortdose", "ppppppppfpfpp", 1, "отпущено 0.900 л, а заказано 1.000 л"},
        {"1:plain,fault=silent", "fssssssssssss", 10, "нет связи"},
        {"1:plain,fault=badcheck", "fffsssssssfsf", 1, "неверный контрольный байт 50"},
        {"1:vegur30,flow=60,state=6", "ppppppppppppp", 0, ""},  // a failure is reset first
        {"1:vegur30,flow=60,state=3", "ppppppppppppp", 0, ""},  // so is a dispensing one
    };
    for (const Case& c : cases) {
        zorvad::resetSystemState();
        controllers({c.controller});
        const ClientRun run = client({"check", "1", "--json"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.controller << "\n" << run.err;
        // The JSON objects of a check: the controller's and the summary.
        const std::vector<Json> all = run.jsonLines();
        ASSERT_EQ(all.size(), 2u) << run.out;
        const auto found = verdicts(all[0]);
        std::string letters;
        for (const char* id : kStepIds) {
            const auto it = found.find(id);
            letters += it == found.end() ? '?' : it->second[0];
        }
        EXPECT_EQ(letters, c.verdicts) << c.controller;
        EXPECT_EQ(found.size(), std::size(kStepIds)) << c.controller;
        if (*c.failedBecause != '\0') {
            std::string reason;
            for (const Json& step : all[0]["steps"].items)
                if (step["verdict"].text == "fail" && reason.empty()) reason = step["reason"].text;
            EXPECT_TRUE(contains(reason, c.failedBecause)) << c.controller << ": " << reason;
            EXPECT_EQ(all[0]["verdict"].text, "не соответствует");
        } else {
            EXPECT_EQ(all[0]["verdict"].text, "соответствует") << c.controller;
        }
        // Whatever happened, a controller that answers is left without a dose.
        if (c.exitCode != 10) {
            EXPECT_EQ(simulator->state(1), 5) << c.controller;
        }
    }
}

// A failure while the stop should hold: the second Test finds it, the step says so, the rest goes on.
TEST_F(CheckTest, AFailureDuringTheHoldFailsTheStopStep) {
    controllers({"1:vegur40,flow=60"});
    bool injected = false;
    simulator->setTrace([&](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>& b) {
        if (kind != sim::Simulator::TraceKind::In || b.size() < 4 || b[3] != '6' || injected) return;
        injected = true;
        tm.after(500 * pc::kMillisecond, [this] { simulator->injectFailure(1); });
    });
    const ClientRun run = client({"check", "1", "--json", "--tests", "5"});
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<Json> all = run.jsonLines();
    ASSERT_EQ(all.size(), 2u);
    const Json& hold = stepOf(all[0], "stopHolds");
    EXPECT_EQ(hold["verdict"].text, "fail");
    EXPECT_EQ(hold["reason"].text, "через секунду состояние «Авария», а не «Останов»");
    EXPECT_EQ(stepOf(all[0], "resume")["verdict"].text, "skip");
    EXPECT_EQ(stepOf(all[0], "leftReset")["verdict"].text, "pass");
    EXPECT_EQ(simulator->state(1), 5);
}

TEST_F(CheckTest, TheJsonGivesTheFiguresOfEveryStep) {
    controllers({"1:vegur302,flow=60,version=1.2,params=52C2,dip=5AA53C,circuits=1", "2:plain,flow=60"});
    const ClientRun run = client({"check", "1,2", "--json", "--tests", "20", "--measured", "1=2.010", "--station",
                                  "АЗС №7", "--operator", "Иванов И. И."});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json> all = run.jsonLines();
    ASSERT_EQ(all.size(), 3u);
    const Json& vegur = all[0];
    EXPECT_EQ(vegur["type"].text, "check");
    EXPECT_EQ(vegur["model"].text, "ВЕГУР-30.2");
    EXPECT_EQ(vegur["modelCode"].text, "302");
    EXPECT_EQ(vegur["version"].text, "1.2");
    EXPECT_EQ(vegur["params"].text, "52C2");
    EXPECT_EQ(vegur["circuits"]["countingPulses"].text, "closed");  // as the identity found them, at rest
    EXPECT_EQ(vegur["delays"]["count"].number, 20);
    EXPECT_EQ(vegur["delays"]["ms"].items.size(), 20u);
    EXPECT_GT(vegur["delays"]["minMs"].number, 0);
    EXPECT_LE(vegur["delays"]["maxMs"].number, vegur["delays"]["limitMs"].number);
    EXPECT_NEAR(vegur["delays"]["limitMs"].number, 281.6, 0.1);  // 6 ticks less 46 characters at 9600
    // The circuits as a person reads them, each by its bit: the button's open, the pulses' closed.
    const std::string circuits = stepOf(vegur, "identity")["figures"]["Цепи"].text;
    EXPECT_NE(circuits.find("кнопка ПУСК/СТОП разомкнута, счётные импульсы замкнута"), std::string::npos) << circuits;
    const Json& link = stepOf(vegur, "link");
    EXPECT_EQ(link["figures"]["Тестов"].text, "20");
    EXPECT_EQ(link["figures"]["Ответов"].text, "20");
    EXPECT_EQ(link["evidence"].items.size(), 2u);
    EXPECT_EQ(link["evidence"].items[0].text.substr(0, 15), "> 1, 30, 31, 34");
    const Json& cycle = stepOf(vegur, "cycle");
    EXPECT_EQ(cycle["figures"]["Заказ"].text, "1.000 л");
    EXPECT_EQ(cycle["figures"]["Доза в ответе"].text, "1.000 л");
    EXPECT_EQ(cycle["figures"]["Отпущено"].text, "1.000 л");
    EXPECT_EQ(cycle["figures"]["Расход"].text, "60.0 л/мин");
    EXPECT_EQ(cycle["figures"]["Отпущено за проверку"].text, "2.000 л");
    EXPECT_EQ(cycle["figures"]["Разница"].text, "+0.50 %");
    const Json& hold = stepOf(vegur, "stopHolds");
    EXPECT_EQ(hold["figures"]["Доза при останове"].text, hold["figures"]["Через 1 с"].text);
    EXPECT_GE(hold["evidence"].items.size(), 6u);  // the stop and both Tests
    // The samples the plot is drawn from: the states of the sequence in their order.
    std::string states;
    for (const Json& s : vegur["samples"].items)
        if (states.empty() || states.back() != s["state"].text[0]) states += s["state"].text;
    // Reset, the refused start, dose, start, stop, resume to the end; the order reset; the cycle.
    EXPECT_EQ(states, "51343535");
    EXPECT_FALSE(stepOf(all[1], "cycle")["figures"].has("Замер мерником"));
    const Json& summary = all[2];
    EXPECT_EQ(summary["type"].text, "checkSummary");
    EXPECT_EQ(summary["station"].text, "АЗС №7");
    EXPECT_EQ(summary["operator"].text, "Иванов И. И.");
    EXPECT_EQ(summary["controllers"].number, 2);
    EXPECT_EQ(summary["conforming"].number, 2);
    EXPECT_EQ(summary["verdict"].text, "соответствует");
    EXPECT_EQ(summary["baud"].number, 9600);
    EXPECT_EQ(summary["time"].text.size(), 20u);  // 2027-01-04T05:12:00Z
    EXPECT_EQ(summary["localTime"].text.size(), 16u);
}

// One controller at 9600, one litre at 60 l/min: the stop-and-resume step and the cycle dispense a
// litre each, the stop holds a second; the rest of the sequence is within 15 s.
TEST_F(CheckTest, TheWholeSequenceTakesItsDispensingAndLittleMore) {
    controllers({"1:vegur302,flow=60"});
    const pc::Nanoseconds start = pc::machineTime();
    const ClientRun run = client({"check", "1", "--json"});
    const double took = static_cast<double>(pc::machineTime() - start) / 1e9;
    EXPECT_EQ(run.exitCode, 0);
    const double dispensing = 1.0 + 1.0 + 1.0;
    EXPECT_LE(took, dispensing + 15.0);
    EXPECT_GE(took, dispensing);
    RecordProperty("sequence_seconds", std::to_string(took));
}

TEST_F(CheckTest, CtrlCWhileDispensingLeavesTheControllerInReset) {
    controllers({"1:plain,flow=10", "2:plain"});
    // Four seconds in: the link step is over, the first litre flows at 10 l/min for six seconds.
    tm.after(5 * pc::kSecond, [this] {
        EXPECT_EQ(simulator->state(1), 3);
        tm.ctrlBreak();
    });
    const ClientRun run = client({"check", "1,2", "--report", "report.html"});
    EXPECT_EQ(run.exitCode, 130) << run.out;
    EXPECT_EQ(simulator->state(1), 5);
    const int delivered = simulator->delivered(1);
    EXPECT_LT(delivered, 1000);
    EXPECT_TRUE(contains(run.out, "КУ 1: Оставлен в «Сброс» — пройден")) << run.out;
    EXPECT_TRUE(contains(run.out, "пропущен: прервано"));
    EXPECT_FALSE(contains(run.out, "КУ 2: проверка"));  // the next controller is not begun
    EXPECT_TRUE(contains(run.err, "проверка прервана"));
    const std::string html = fileText("report.html");
    EXPECT_TRUE(contains(html, "проверка прервана"));
    EXPECT_TRUE(contains(html, "Общее заключение: не соответствует"));
}

TEST_F(CheckTest, TheReportHasAPagePerControllerAndTheSummary) {
    controllers({"1:vegur302,flow=60", "2:plain,flow=60,fault=shortdose", "3:plain,fault=silent"});
    const ClientRun run = client({"check", "1-3", "--tests", "10", "--report", "check.html", "--station", "<АЗС & 7>"});
    EXPECT_EQ(run.exitCode, 10);
    const std::string html = fileText("check.html");
    EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
    EXPECT_EQ(count(html, "<section class=\"page\">"), 4u);
    EXPECT_EQ(count(html, "<svg "), 6u);
    EXPECT_TRUE(contains(html, "&lt;АЗС &amp; 7&gt;"));  // the station's text is only text
    EXPECT_FALSE(contains(html, "<АЗС"));
    EXPECT_EQ(count(html, "Заключение: соответствует"), 1u);
    EXPECT_EQ(count(html, "Заключение: не соответствует"), 2u);
    EXPECT_TRUE(contains(html, "отпущено 0.900 л, а заказано 1.000 л"));
    EXPECT_TRUE(contains(html, "Общее заключение: не соответствует"));
    EXPECT_TRUE(contains(html, "Проверил:"));
    EXPECT_TRUE(contains(html, "Дата:"));
    // Nothing from outside: no address, no source, no style from elsewhere.
    for (const char* outside : {"http:", "https:", "src=", "url(", "<script", "<link", "@import"})
        EXPECT_FALSE(contains(html, outside)) << outside;
    // The printed lines say the same.
    EXPECT_TRUE(contains(run.out, "  2 Универсальный протокол") && contains(run.out, "не соответствует"));
}

TEST_F(CheckTest, AReportThatCannotBeWrittenIsExit3AndTheResultStays) {
    struct Case {
        const char* path;
        bool makeFolder;
    };
    const Case cases[] = {{"missing/report.html", false}, {"folder", true}};
    for (const Case& c : cases) {
        zorvad::resetSystemState();
        controllers({"1:plain,flow=60"});
        if (c.makeFolder) std::filesystem::create_directory(c.path);
        const ClientRun run = client({"check", "1", "--tests", "5", "--report", c.path});
        EXPECT_EQ(run.exitCode, 3) << c.path;
        EXPECT_TRUE(contains(run.err, std::string("отчёт ") + c.path + " не записан: ")) << run.err;
        EXPECT_TRUE(contains(run.out, "КУ 1: соответствует")) << run.out;
        EXPECT_TRUE(contains(run.out, "Адр Модель"));
    }
    // Nothing half-written is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_FALSE(contains(entry.path().filename().string(), "report")) << entry.path();
}

TEST_F(CheckTest, AReportReplacesTheOldOneWhole) {
    controllers({"1:plain,flow=60"});
    std::ofstream("old.html") << "an old report";
    const ClientRun run = client({"check", "1", "--tests", "5", "--report", "old.html"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(fileText("old.html"), "Протокол проверки КУ ТРК"));
}

TEST_F(CheckTest, RunWritesABurnInReport) {
    controllers({"1:vegur40,flow=60,step=100", "2:plain,fault=silent"});
    const ClientRun run = client(
        {"run", "1,2", "--cycles", "2", "--dose", "2.", "--report", "burn.html", "--operator", "Петров"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string html = fileText("burn.html");
    EXPECT_TRUE(contains(html, "Протокол прогона КУ ТРК"));
    EXPECT_EQ(count(html, "<section class=\"page\">"), 3u);
    EXPECT_TRUE(contains(html, "<tr><th>Циклов пройдено</th><td>2</td></tr>"));
    EXPECT_TRUE(contains(html, "<tr><th>Шаг дозы</th><td>100 мл</td></tr>"));
    EXPECT_TRUE(contains(html, "Состояния за прогон"));
    EXPECT_TRUE(contains(html, "Петров"));
    EXPECT_TRUE(contains(html, "Задержка ответа мин / мед / 95% / макс"));
    EXPECT_FALSE(contains(html, "http"));
}

}  // namespace
}  // namespace clitest
