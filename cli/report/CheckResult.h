// What the check found on each controller: its identity, its steps with their verdicts and evidence,
// the dose over time and the reply delays. The printed lines, the JSON and the report are views of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pc/Clock.h"

namespace zorvad::cli {

enum class Verdict { Pass, Fail, Skip };

// "пройден", "не пройден", "пропущен"; "pass", "fail", "skip" for the JSON and the report's styles.
const char* verdictText(Verdict verdict);
const char* verdictKey(Verdict verdict);

struct CheckStep {
    std::string id;    // "link", "reset", ... (the JSON's and the tests' name)
    std::string name;  // Russian, as the report shows it
    Verdict verdict = Verdict::Skip;
    std::string reason;  // why it failed or was skipped; what it showed when it passed
    std::vector<std::pair<std::string, std::string>> figures;  // name, value (UTF-8)
    std::vector<std::string> evidence;                         // frames in the log format: "> 1, 30, ..."
};

// One Test of the sequence: when, the dose and the state it reported, and the circuits when read.
struct DoseSample {
    double seconds = 0;  // since the controller's check started
    int doseMl = 0;
    char state = 0;
};

struct ControllerCheck {
    int address = 0;
    bool linked = false;  // some Test of the link step was answered
    bool vegur = false;
    // Identity, "—" where the controller has none (UTF-8).
    std::string model = "—", modelCode = "—", version = "—", params = "—", dip = "—";
    std::string circuits = "—";  // four digits 0/1: button, pulses, start, valve
    std::vector<CheckStep> steps;
    std::vector<DoseSample> samples;
    std::vector<pc::Nanoseconds> delays;  // of the link step's replies
    double seconds = 0;                   // the controller's whole sequence
    bool interrupted = false;

    const CheckStep* step(const std::string& id) const;
    bool failed() const;
    // "соответствует" / "не соответствует"
    const char* verdictText() const;
};

// The head of the report: where, who, on what line, when, with which program.
struct CheckHeader {
    std::string title;  // "Протокол проверки КУ ТРК" or the burn-in's
    std::string station, operatorName, device;
    int baud = 0;
    std::string dateTime;  // local, as the report shows it: "04.01.2027 05:12"
    std::string utcTime;   // UTC, ISO 8601, as the JSON's "time" fields are
    std::string version;
};

}  // namespace zorvad::cli
