// run: the Run mode's dispensing cycles on the line, with its reset-on-exit sequence at the end.
#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "base/LineAddresses.h"
#include "cli/ClientSession.h"
#include "cli/ControllerRow.h"
#include "cli/Diagnostics.h"
#include "cli/Json.h"
#include "cli/Subcommands.h"
#include "cli/Timestamp.h"
#include "cli/report/CheckResult.h"
#include "cli/report/ReportHtml.h"
#include "cli/report/RunRecord.h"
#include "cli/report/StateTimeline.h"
#include "link/Commands.h"
#include "link/ExchangeResult.h"
#include "modes/ControllerTable.h"
#include "modes/PollStep.h"
#include "modes/RunActions.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

// What the run remembers of one controller between its polls. The last* fields exist to spot
// changes: a condition that persists over many polls is told once, when it begins.
struct ControllerRun {
    int cycles = 0;
    int faults = 0;
    bool answered = false;
    // Zero until the first good reply, so a controller found with no dose at the start is not
    // taken for one that has just finished a cycle.
    char lastState = 0;
    int lastResult = exchangeOk;
    // Kept apart from lastResult, since a poll can succeed while the command after it is refused.
    int lastCommandResult = exchangeOk;
    // For the report.
    StateTimeline timeline;
    // Kinds in the order they first occurred; the counts add up to `faults`, because each place
    // that raises one also calls countFault.
    std::vector<std::pair<std::string, int>> faultsByKind;
    void countFault(const std::string& text) {
        for (auto& [kind, count] : faultsByKind)
            if (kind == text) return void(++count);
        faultsByKind.emplace_back(text, 1);
    }
};

double secondsSince(pc::Nanoseconds start) { return static_cast<double>(pc::machineTime() - start) / 1e9; }

// The dispensing commands by name, for a fault of the command itself.
const char* commandName(RunAction action) {
    // Null for the remaining actions tells the caller to leave the command's result out of the
    // fault count.
    switch (action) {
        case RunAction::Dose: return "Доза";
        case RunAction::Start: return "Пуск";
        case RunAction::Reset: return "Сброс";
        default: return nullptr;
    }
}

// Whole litres are shown as litres, anything else in millilitres: 2000 gives "2 л", 1500 gives
// "1500 мл". Zero or less means no known step and gives an empty text.
std::string doseStepText(int millilitres) {
    if (millilitres <= 0) return "";
    if (millilitres % 1000 == 0) return std::to_string(millilitres / 1000) + " л";
    return std::to_string(millilitres) + " мл";
}

// Integer arithmetic, so nothing is rounded: 12050 gives "12.050". Meant for amounts of zero or
// more.
std::string litres(int millilitres) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", millilitres / 1000, millilitres % 1000);
    return text;
}

// Writes events as they happen, in the form --json chooses. It keeps references, so the options
// and the io must outlive it.
class RunReport {
public:
    RunReport(const ClientOptions& options, ClientIo& io) : options_(options), io_(io) {}

    // One event of a controller: a line of text, or a JSON object with `addFields`' fields.
    void event(const char* type, int address, const std::string& text,
               const std::function<void(JsonLine&)>& addFields) {
        // The JSON form does not carry `text` by itself; a caller that wants it there adds it in
        // `addFields`.
        if (options_.json) {
            JsonLine json;
            json.field("type", type).field("address", address);
            clock_.addFields(json);
            addFields(json);
            io_.out(json.line());
        } else {
            io_.out(clock_.prefix() + "КУ " + std::to_string(address) + ": " + text + "\n");
        }
    }

    void note(const std::string& text) {
        if (options_.json) {
            JsonLine json;
            json.field("type", "note");
            clock_.addFields(json);
            io_.out(json.field("text", text).line());
        } else {
            io_.out(clock_.prefix() + text + "\n");
        }
    }

private:
    const ClientOptions& options_;
    ClientIo& io_;
    Timestamp clock_;
};

// The dispensing of one row step: the Run mode's actions, with --dose in place of the run dose.
RunStep dispense(const ClientOptions& options, int address, int& probeMarker) {
    // The marker is the same one pollStep gets for this address, so the two steps share its state
    // through the reference.
    return runDispensing(address, probeMarker, options.dose ? *options.dose : runDose);
}

// The burn-in's report: per controller what the run and the line's statistics found.
std::string runReport(const ClientOptions& options, const std::array<ControllerRun, kAddressSlots>& runs,
                      const Stats& stats, double seconds, bool interrupted) {
    // One record for each requested address in the order given, including controllers that did not
    // answer.
    std::vector<RunControllerRecord> records;
    for (int address : options.addresses) {
        const ControllerRun& run = runs[static_cast<std::size_t>(address)];
        const ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
        const AddressStats& line = stats.of(address);
        RunControllerRecord r;
        r.address = address;
        r.answered = run.answered;
        r.cycles = run.cycles;
        r.faults = run.faults;
        r.faultsByKind = run.faultsByKind;
        r.doseStepMl = slot.doseStep;
        r.lastState = shownText(slot.stateText);
        r.requests = line.requests;
        r.replies = line.answered;
        r.unanswered = line.unanswered;
        r.badFrames = line.framing + line.check + line.cutShort;
        // With no measured delay there is no minimum or quantile to ask for, so the flag goes into
        // the record and the figures are left alone.
        r.delaysKnown = line.delay.count() > 0;
        if (r.delaysKnown) {
            r.delayMinMs = line.delay.minimumMs();
            r.delayMedianMs = line.delay.quantileMs(0.5);
            r.delayP95Ms = line.delay.quantileMs(0.95);
            r.delayMaxMs = line.delay.maximumMs();
        }
        // `seconds` must count from the same start as the times given to timeline.seen, or the
        // last span would end in the wrong place.
        r.spans = run.timeline.spans(seconds);
        records.push_back(std::move(r));
    }
    return runReportHtml(reportHeader(options, "Протокол прогона КУ ТРК"), records, seconds,
                         options.dose ? *options.dose : runDose, interrupted);
}

}  // namespace

// Each pass handles stop requests, checks whether the cycles are done, polls one controller,
// compares the reply with the last one, then takes one dispensing or exit step. The comparison
// must come before lastResult and lastState are overwritten. The address list must not be empty,
// and each address must be below kAddressSlots.
int runCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics) {
    const pc::Nanoseconds start = pc::machineTime();
    // One marker per address, set to pending at the start and then handed by reference to both the
    // poll and the dispensing step.
    std::array<int, kAddressSlots> forceExtended{};
    forceExtended.fill(extendedPending);
    std::array<ControllerRun, kAddressSlots> runs{};
    ExitSequence sequence;
    RunReport report(options, io);
    int handledStops = 0;
    bool leftAtOnce = false;
    std::size_t next = 0;
    report.note(options.dose ? "прогон, доза " + litres(*options.dose) + " л"
                             : "прогон, доза " + litres(runDose) + " л");

    for (;;) {
        // stopRequests is a running count, so each request is passed on exactly once, even when
        // several arrive during one pass. The note is written only if no exit was under way; when
        // requestExit returns true the loop is left without finishing the reset.
        while (handledStops < ClientSession::stopRequests()) {
            ++handledStops;
            if (!exitRequested(sequence)) report.note("остановка: все КУ приводятся в \"Сброс (дозы нет)\"");
            if (requestExit(sequence)) leftAtOnce = true;
        }
        if (leftAtOnce) break;
        if (options.cycles > 0 && !exitRequested(sequence)) {
            // Without this, the first pass would find no controller with work left, as none has
            // answered yet, and end the run before it began.
            bool anyAnswered = false;
            bool allDone = true;
            for (int address : options.addresses) {
                const ControllerRun& run = runs[static_cast<std::size_t>(address)];
                anyAnswered = anyAnswered || run.answered;
                // A silent or lost controller does not hold up the end. With 3 cycles asked,
                // address 1 at 3, address 2 without link and address 3 at 2, the run goes on for
                // address 3 alone; once that reaches 3, the reset begins.
                if (run.answered && run.lastResult != exchangeNoLink && run.cycles < options.cycles) allDone = false;
            }
            if (anyAnswered && allDone) {
                report.note("циклы пройдены: все КУ приводятся в \"Сброс (дозы нет)\"");
                requestExit(sequence);
            }
        }

        const int address = options.addresses[next];
        int& marker = forceExtended[static_cast<std::size_t>(address)];
        ControllerRun& run = runs[static_cast<std::size_t>(address)];
        const int result = pollStep(address, marker);
        // A reference into the shared table, whereas `state` is a copy: the state compared below
        // stays that of this poll, and doseStep is read afresh after a probe.
        const ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
        const char state = slot.stateDigit;
        if (result == exchangeOk) run.answered = true;
        // Lost link is entered as '\0'. Other errors and skipped polls say nothing of the state,
        // so they leave the timeline as it was.
        if (result == exchangeOk || result == exchangeNoLink)
            run.timeline.seen(secondsSince(start), result == exchangeOk ? state : '\0');

        // A dose cut short by the reset-on-exit sequence is no completed cycle.
        if (result == exchangeOk && state == stateNoDose && run.lastState == stateDispensing &&
            !exitRequested(sequence)) {
            // Counted on the change from dispensing to no dose: dispensing, dispensing, no dose,
            // no dose makes one cycle. An error reply in between does not lose it, since lastState
            // moves only on a good reply; a different state in between does.
            ++run.cycles;
            report.event("cycle", address,
                         "цикл " + std::to_string(run.cycles) + " пройден, отпущено " + stripped(slot.doseText) + " л",
                         [&](JsonLine& json) {
                             json.field("cycle", run.cycles).field("dose", stripped(slot.doseText));
                         });
        }
        // Only the entry into failure counts. Repeated failure replies, even with a lost exchange
        // between them, remain one fault.
        const bool failure = result == exchangeOk && state == stateFailure && run.lastState != stateFailure;
        // An error counts when it differs from the previous result: ok, no link, no link, ok, no
        // link gives two faults. Missing link is no fault for a controller that has yet to answer.
        const bool errorReply = result != exchangeOk && result != exchangeSkipped && result != run.lastResult &&
                                !(result == exchangeNoLink && !run.answered);
        if (failure || errorReply) {
            ++run.faults;
            const std::string text = failure ? std::string("Авария") : shownText(errorTextOf(result));
            run.countFault(text);
            report.event("fault", address, "ошибка: " + text,
                         [&](JsonLine& json) { json.field("result", result).field("text", text); });
        }
        // A skipped poll brought no news, so the remembered values stay; otherwise the same error
        // after a skip would count again.
        if (result != exchangeSkipped) {
            run.lastResult = result;
            if (result == exchangeOk) run.lastState = state;
        }

        bool done = false;
        // Once an exit is requested no new dispensing step is taken, and only the exit sequence
        // can set `done`.
        const RunStep step = exitRequested(sequence) ? exitSequenceStep(sequence, address, done)
                                                     : dispense(options, address, marker);
        // A refused command holds the loop on the controller, pass after pass: one fault for it.
        if (const char* name = commandName(step.action); name != nullptr && !exitRequested(sequence)) {
            if (step.result != exchangeOk && step.result != run.lastCommandResult) {
                ++run.faults;
                const std::string text = std::string(name) + ": " + shownText(errorTextOf(step.result));
                run.countFault(text);
                report.event("fault", address, "ошибка: " + text,
                             [&](JsonLine& json) { json.field("result", step.result).field("text", text); });
            }
            // An accepted command puts this back to ok, so the same refusal later is a new fault.
            // Actions without a name do not touch it.
            run.lastCommandResult = step.result;
        }
        if (step.action == RunAction::Probe) {
            const int found = slot.doseStep;
            report.event("doseStep", address,
                         found > 0 ? "шаг дозы " + doseStepText(found) : std::string("шаг дозы не найден"),
                         [&](JsonLine& json) { json.field("doseStep", found); });
        }
        if (done) break;
        // Without `advance` the same controller is polled again on the next pass. Otherwise the
        // index wraps: with three addresses, 2 is followed by 0.
        if (step.advance) next = (next + 1) % options.addresses.size();
        // Reached only when the poll was skipped and no action was taken; a pass that did either
        // goes straight on to the next.
        if (result == exchangeSkipped && step.action == RunAction::None) pc::idlePoll();
    }

    if (!options.json) io.out("Адр Циклы Шаг дозы Ошибки Состояние\n");
    for (int address : options.addresses) {
        const ControllerRun& run = runs[static_cast<std::size_t>(address)];
        const ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
        const std::string stateText = shownText(slot.stateText);
        if (options.json) {
            io.out(JsonLine()
                       .field("type", "summary")
                       .field("address", address)
                       .field("answered", run.answered)
                       .field("cycles", run.cycles)
                       .field("doseStep", slot.doseStep)
                       .field("faults", run.faults)
                       .field("stateText", stateText)
                       .line());
        } else {
            char line[160];
            // The dose step's column is left as 8 blanks starting at byte 10 (3 + 1 + 5 + 1), to
            // be filled below. That offset holds while the address fits 3 digits and the cycles 5.
            std::snprintf(line, sizeof line, "%3d %5d %8s %6d ", address, run.cycles, "", run.faults);
            std::string text = line;
            // The dose step's unit is Cyrillic: pad by characters, not bytes.
            const std::string step = doseStepText(slot.doseStep);
            std::size_t chars = 0;
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "2 л" is 4
            // bytes but 3 characters, so it gets 5 spaces in front.
            for (char c : step) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            // The min keeps the unsigned subtraction from wrapping when a step is longer than 8
            // characters; such a text is put in whole and widens the row.
            text.replace(10, 8, std::string(8 - std::min<std::size_t>(8, chars), ' ') + step);
            io.out(text + stateText + "\n");
        }
    }
    int written = 0;
    if (!options.reportFile.empty()) {
        // Brings the diagnostics up to the present before their statistics are read for the
        // report.
        diagnostics.advance();
        written = writeReport(options, io,
                              runReport(options, runs, diagnostics.stats(), secondsSince(start), leftAtOnce));
    }
    // Checked after the report is written, so an interrupted run still leaves one; its exit code
    // then takes the place of the report's.
    if (leftAtOnce) {
        io.err("zorvad-cli: прогон прерван до конца сброса: не все КУ приведены в \"Сброс (дозы нет)\"\n");
        return kExitInterrupted;
    }
    return written;
}

}  // namespace zorvad::cli
