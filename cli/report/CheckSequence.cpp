/*
 * Runs the whole check of one controller over the line and collects the outcome in a
 * ControllerCheck. Sequence::run tries the link first, then identity, the command steps and a full
 * dose cycle, or marks these as skipped when there is no link; in either case it ends by resetting
 * the controller. Each exchange leaves its frames in the shared requestFrame and replyFrame, so
 * whatever is needed from a reply must be read before the next command. Steps pass results on
 * through flags within a method and through check_, lastState_ and dispensedMl_ between methods. A
 * Ctrl-C, once seen, turns the steps not yet tried into skipped ones.
 */
#include "cli/report/CheckSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/record/EventText.h"
#include "cli/report/CheckFigures.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "modes/CommandResult.h"
#include "modes/ReplyFields.h"
#include "modes/StatusTexts.h"
#include "pc/Clock.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

// The first Tests all silent: the controller gives no link, and the rest of them would only wait.
constexpr int kNoLinkAfter = 3;
constexpr double kHoldSeconds = 1.0;
// Dispensing that shows no progress this long has stalled.
constexpr double kStallSeconds = 10.0;
constexpr int kModelWithoutCircuits = 150;
// Bit 1 of the circuit bits, which is the second digit of check_.circuits: the value 2 alone reads
// "0100" there.
constexpr unsigned kPulseBit = 2;
// About 54.925 ms.
constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;
constexpr int kTimeoutTicks = 6;
constexpr int kCharactersAnExchange = 46;  // request and reply, 23 each
constexpr int kBitsACharacter = 10;
// Must be no less than the number of steps a run adds, 13 at present. Beyond it push_back would
// move the steps and leave references such as `cycle` dangling.
constexpr std::size_t kStepsRoom = 16;

std::string utf8(const std::string& cp866) { return pc::cp866ToUtf8(cp866); }

std::string stateName(char state) {
    std::string text = utf8(dispenserStateText(state));
    return "«" + text + "»";
}

// Results 1 to 9 are shown with their number, so 2 begins "код 2 — "; the others have only their
// text.
std::string errorText(ExchangeResult result) {
    if (result >= 1 && result <= 9) return "код " + std::to_string(result) + " — " + utf8(resultErrorText(result, 0));
    return utf8(resultErrorText(result, 0));
}

// Reads six ASCII digits, so "001000" is 1000 ml. A character that is not a digit makes the whole
// dose 0, which a caller cannot tell from a real zero.
int replyDose(const Frame& reply) {
    int dose = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        const int digit = reply[kFrameNumber2 + k] - '0';
        if (digit < 0 || digit > 9) return 0;
        dose = dose * 10 + digit;
    }
    return dose;
}

// The defaults describe a Test that was not made: ok() is false. The steps use Poll{} in that
// sense when they leave a Test out.
struct Poll {
    ExchangeResult result = exchangeNoLink;
    char state = 0;
    int dose = 0;
    // Stays -1 after a plain Test or a failed one; readers must check for that before testing
    // bits.
    int circuits = -1;  // the four bits of an extended test
    bool ok() const { return result == exchangeOk; }
};

// Good for one run: run() moves check_ out at the end, and the start time is taken in the
// constructor.
class Sequence {
public:
    // Settings and the delay collector are kept by reference and must outlive the object.
    Sequence(int address, const CheckSettings& settings, DelayCollector& delays)
        : address_(address), settings_(settings), delays_(delays), start_(pc::machineTime()) {
        check_.address = address;
        // Steps are held by reference while later ones are added: room for all of them up front.
        check_.steps.reserve(kStepsRoom);
    }

    ControllerCheck run() {
        linkStep();
        if (check_.linked) {
            identityStep();
            commandSteps();
            cycleStep();
        } else {
            skipRest("нет связи");
        }
        // Before the total time is taken, so that the closing exchanges count in it.
        leaveInReset();
        check_.seconds = secondsNow();
        return std::move(check_);
    }

private:
    double secondsNow() const { return static_cast<double>(pc::machineTime() - start_) / 1e9; }
    // Asks the callback until it first says yes, then remembers the answer in check_.interrupted.
    // Later calls therefore all return true, and the remaining steps fall through to their skipped
    // branches.
    bool stopped() {
        if (!check_.interrupted && settings_.stopped && settings_.stopped()) check_.interrupted = true;
        return check_.interrupted;
    }
    // Called after each exchange but before its frames are read, so the callback must not make an
    // exchange of its own.
    void settle() {
        if (settings_.settle) settings_.settle();
    }

    // A new step starts as Skip with no reason; pass, fail or skippedFor fills it in later. The
    // reference stays good while the steps fit in the reserved room.
    CheckStep& add(const char* id, const char* name) {
        check_.steps.push_back(CheckStep{id, name, Verdict::Skip, {}, {}, {}});
        return check_.steps.back();
    }
    static void pass(CheckStep& step, std::string reason) {
        step.verdict = Verdict::Pass;
        step.reason = std::move(reason);
    }
    static void fail(CheckStep& step, std::string reason) {
        step.verdict = Verdict::Fail;
        step.reason = std::move(reason);
    }
    // The step could not be tried: `reason`, or "прервано" after a Ctrl-C.
    bool skippedFor(CheckStep& step, const std::string& reason) {
        step.verdict = Verdict::Skip;
        step.reason = check_.interrupted ? "прервано" : reason;
        return false;
    }

    // The frames of the exchange just made, in the log's format.
    void evidence(CheckStep& step, ExchangeResult result) {
        // Four exchanges of two lines each. When a fifth comes, the second pair goes: of A, B, C,
        // D, E there remain A, C, D, E, so the step keeps its first exchange and the latest three.
        constexpr std::size_t kMostLines = 8;
        if (step.evidence.size() + 2 > kMostLines)
            step.evidence.erase(step.evidence.begin() + 2, step.evidence.begin() + 4);
        step.evidence.push_back("> " + logHex(requestFrame));
        step.evidence.push_back(result == exchangeNoLink ? std::string("< нет ответа") : "< " + logHex(replyFrame));
    }

    // One Test (an extended one reads the circuits too), recorded as a sample of the dose.
    Poll test(CheckStep* step, bool extended = false) {
        // With a null step the frames are not kept as evidence, which dispenseToEnd needs for its
        // long run of Tests. Only a Test answered without an error adds a sample and updates
        // lastState_; after a failed one lastState_ still holds the last state known.
        Poll poll;
        poll.result = extended ? cmdExtendedTest(address_) : cmdTest(address_);
        settle();
        if (step != nullptr) evidence(*step, poll.result);
        if (poll.ok()) {
            poll.state = static_cast<char>(replyFrame[kFrameState]);
            poll.dose = replyDose(replyFrame);
            if (extended) poll.circuits = replyCircuitBits(replyFrame);
            check_.samples.push_back({secondsNow(), poll.dose, poll.state});
            lastState_ = poll.state;
        }
        return poll;
    }
    // Records the exchange but does not judge it: the caller decides, since for a start without a
    // dose a refusal is the right answer.
    ExchangeResult command(CheckStep& step, ExchangeResult (*routine)(int, int)) {
        const ExchangeResult result = routine(address_, 0);
        settle();
        evidence(step, result);
        return result;
    }

    // Makes up to settings_.tests Tests and sorts each into silent, bad or answered, so these add
    // up to `made`. The verdict comes after the loop from the counts and from the longest delay.
    // These Tests call cmdTest directly and so leave no dose samples and do not touch lastState_.
    void linkStep() {
        CheckStep& step = add("link", "Связь");
        delays_.follow(address_);
        int answered = 0, silent = 0, badCheck = 0, badStart = 0, badAddress = 0, refused = 0, made = 0;
        for (int k = 0; k < settings_.tests && !stopped(); ++k) {
            const ExchangeResult result = cmdTest(address_);
            settle();
            ++made;
            if (result == exchangeNoLink) {
                ++silent;
            } else if (result == exchangeBadReply) {
                // Each bad reply is counted once, under the first fault found: check byte, then
                // start byte. What has both right is put down to the address.
                if (frameCheck(replyFrame) != replyFrame[kFrameCheck])
                    ++badCheck;
                else if (replyFrame[kFrameStart] != 0x01)
                    ++badStart;
                else
                    ++badAddress;
            } else {
                // A reply with an error code is still an answer, so `refused` is a part of
                // `answered`, not a group beside it.
                ++answered;
                if (result != exchangeOk) ++refused;
            }
            // The first exchange and the first that went wrong prove the figures.
            if (k == 0 || (result != exchangeOk && step.evidence.size() < 4)) evidence(step, result);
            // Only when nothing at all came back: a single bad reply makes silent smaller than
            // made and the Tests go on. Of 100 Tests to a silent controller just 3 are made.
            if (answered == 0 && silent == made && made >= kNoLinkAfter) break;
        }
        // Taken before follow() is called again, because the figures and the limit below are about
        // the link step alone.
        check_.delays = delays_.delays();
        delays_.follow(0);
        // A damaged reply is enough for a link: something is there, so the other steps are worth
        // trying even though this one fails.
        check_.linked = answered + badCheck + badStart + badAddress > 0;
        const int bad = badCheck + badStart + badAddress;
        step.figures = {{"Тестов", std::to_string(made)},
                        {"Ответов", std::to_string(answered)},
                        {"Без ответа", std::to_string(silent)},
                        {"Плохих: КБ / старт / адрес", std::to_string(badCheck) + " / " + std::to_string(badStart) +
                                                           " / " + std::to_string(badAddress)}};
        if (refused > 0) step.figures.emplace_back("С кодом ошибки", std::to_string(refused));
        const DelayFigures figures = delayFigures(check_.delays);
        const double limit = replyDelayLimitMs(settings_.baud);
        if (figures.count > 0)
            step.figures.emplace_back("Задержка мин / мед / 95% / макс",
                                      millis(figures.minimum) + " / " + millis(figures.median) + " / " +
                                          millis(figures.p95) + " / " + millis(figures.maximum) + " мс");
        step.figures.emplace_back("Предел задержки", millis(limit) + " мс");
        // The order of the cases matters: an interrupted series is not judged, no link comes
        // before the counts, and the delay is looked at only when every Test was answered
        // properly.
        if (check_.interrupted && made < settings_.tests) {
            skippedFor(step, "прервано");
        } else if (!check_.linked) {
            fail(step, "нет связи: ни одного ответа, тестов без ответа: " + std::to_string(made));
        } else if (silent > 0 || bad > 0 || refused > 0) {
            std::string why = "тестов " + std::to_string(made) + ", из них ";
            if (silent > 0) why += "без ответа " + std::to_string(silent) + "; ";
            if (badCheck > 0) why += "неверный контрольный байт " + std::to_string(badCheck) + "; ";
            if (badStart > 0) why += "нет стартового байта " + std::to_string(badStart) + "; ";
            if (badAddress > 0) why += "чужой адрес " + std::to_string(badAddress) + "; ";
            if (refused > 0) why += "с кодом ошибки " + std::to_string(refused) + "; ";
            // Cuts the last "; ". At least one count is above zero here, so there is one to cut.
            // With 2 silent and 1 wrong check byte of 50 the text reads "тестов 50, из них без
            // ответа 2; неверный контрольный байт 1".
            fail(step, why.substr(0, why.size() - 2));
        } else if (figures.count > 0 && figures.maximum > limit) {
            // The maximum is compared, not the 95th percentile, so one slow reply is enough to
            // fail.
            fail(step,
                 "задержка ответа до " + millis(figures.maximum) + " мс, больше предела " + millis(limit) + " мс");
        } else {
            pass(step, "ответ на каждый тест (" + std::to_string(made) + ")");
        }
    }

    // Asks three things in turn: extended test, parameters, version. The circuits and the
    // parameter text are taken out between the queries, as each reply replaces the one before. The
    // version query has to stay last, because its frame is read again further down.
    void identityStep() {
        CheckStep& step = add("identity", "Идентификация");
        if (stopped()) return void(skippedFor(step, ""));
        const ExchangeResult extended = cmdExtendedTest(address_);
        settle();
        evidence(step, extended);
        const int circuits = extended == exchangeOk ? replyCircuitBits(replyFrame) : -1;
        const ExchangeResult params = cmdQueryParams(address_, 0);
        settle();
        evidence(step, params);
        const std::string paramText = params == exchangeOk ? utf8(replyParams(replyFrame)) : "";
        const ExchangeResult version = cmdQueryVersion(address_, 0);
        settle();
        evidence(step, version);
        const std::string code = version == exchangeOk ? utf8(replyModelCode(replyFrame)) : "";
        // Also keeps std::stoi below from an empty or non-digit code, on which it would throw.
        const bool numeric = !code.empty() &&
                             std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
        // A plain controller refuses the extended test (or keeps quiet); it has none of these. A bad
        // reply says nothing of the kind.
        if (extended == exchangeBadReply) return fail(step, "расширенный тест: " + errorText(extended));
        // The extended test alone decides this; later steps rely on it to choose extended Tests
        // and to judge the pulse circuit.
        check_.vegur = extended == exchangeOk;
        if (!check_.vegur) {
            check_.model = "Универсальный протокол";
            // A pass for a plain controller, whatever it answered to the parameter and version
            // queries, and the other identity fields keep their "—".
            step.figures = {{"Модель", check_.model}};
            pass(step, "не ВЕГУР: модели, версии, параметров, DIP и цепей нет («—»)");
            return;
        }
        if (numeric) {
            const int number = std::stoi(code);
            // The name is turned into CP866 first because it is joined to a CP866 designation and
            // utf8() converts the whole.
            check_.model = utf8(pc::utf8ToCp866("ВЕГУР") + modelDesignation(number));
            check_.modelCode = code;
            std::string versionText = utf8(replyVersionText(replyFrame));
            // A text of spaces only becomes empty: the search then gives npos, and erase removes
            // everything.
            versionText.erase(0, versionText.find_first_not_of(' '));
            check_.version = versionText;
            check_.dip = replyDipGroups(replyFrame);
            // Otherwise check_.circuits stays "—", by which cycleStep knows to skip the pulse
            // circuit.
            if (number != kModelWithoutCircuits && circuits >= 0) {
                check_.circuits.clear();
                // The lowest bit comes first, so 5 becomes "1010".
                for (int k = 0; k < 4; ++k) check_.circuits += static_cast<char>('0' + (circuits >> k & 1));
            }
        }
        if (params == exchangeOk) check_.params = paramText;
        // Set before the failures below, so that a failed step still shows what was learnt.
        step.figures = {{"Модель", check_.model + (numeric ? " (код " + code + ")" : "")},
                        {"Версия", check_.version},
                        {"Параметры", check_.params},
                        {"DIP", check_.dip},
                        {"Цепи", circuitsText(check_.circuits)}};
        if (params != exchangeOk) return fail(step, "запрос параметров ТРК: " + errorText(params));
        if (version != exchangeOk) return fail(step, "запрос версии: " + errorText(version));
        if (!numeric) return fail(step, "запрос версии: код модели «" + code + "» не число");
        pass(step, check_.model + ", версия " + check_.version);
    }

    // Expects a Test to show `state`; fails `step` with why otherwise.
    bool expectState(CheckStep& step, const Poll& poll, char state, const char* after) {
        // A failed Test is reported by its error and not by its state, which would be the default
        // 0.
        if (!poll.ok()) {
            fail(step, std::string("тест ") + after + ": " + errorText(poll.result));
            return false;
        }
        if (poll.state != state) {
            fail(step, std::string(after) + " состояние " + stateName(poll.state) + ", а не " + stateName(state));
            return false;
        }
        return true;
    }
    bool expectAccepted(CheckStep& step, ExchangeResult result, const char* what) {
        if (result == exchangeOk) return true;
        fail(step, std::string(what) + " не принят: " + errorText(result));
        return false;
    }

    // A command of the dose steps, then the Test after it; none where the step already failed.
    std::optional<Poll> commandThenTest(CheckStep& step, ExchangeResult (*routine)(int, int), const char* what) {
        const ExchangeResult result = command(step, routine);
        if (!expectAccepted(step, result, what)) return std::nullopt;
        return test(&step);
    }

    // The order of the dose steps: the dose the controller reported back, 0 when refused.
    int order(CheckStep& step) {
        // The dose has to be set before cmdDose sends it. The result 0 has two meanings: a
        // refusal, which has already failed the step, or a dose taken as 0, which has not. Callers
        // tell them apart by the verdict.
        setDoseToSend(settings_.doseMl);
        const ExchangeResult result = command(step, cmdDose);
        if (!expectAccepted(step, result, "заказ дозы")) return 0;
        return deliveredDose;
    }

    // Tests until the dispensing ends (a state other than "Пуск") or stalls; the last Test.
    Poll dispenseToEnd(CheckStep& step, bool extended, std::vector<int>* circuits) {
        // The caller must look at the returned state: a Test still in stateDispensing means a
        // stall or a Ctrl-C, and one that is not ok() means the exchange failed.
        Poll poll;
        // No real dose is -1, so the first answered Test counts as progress and starts the stall
        // clock.
        int lastDose = -1;
        double lastProgress = secondsNow();
        for (;;) {
            poll = test(nullptr, extended);
            // Only Tests made while dispensing are kept, so the circuits at rest cannot pass for a
            // change during delivery.
            if (circuits != nullptr && poll.ok() && poll.state == stateDispensing) circuits->push_back(poll.circuits);
            if (!poll.ok() || poll.state != stateDispensing || stopped()) break;
            if (poll.dose != lastDose) {
                lastDose = poll.dose;
                // A dose last seen to change at 12 s ends the loop at the first Test later than 22
                // s that still shows it.
                lastProgress = secondsNow();
            } else if (secondsNow() - lastProgress > kStallSeconds) {
                break;
            }
        }
        // The Tests in the loop leave no evidence; the last one does, as its frames are still in
        // the buffers.
        evidence(step, poll.result);
        return poll;
    }

    // The steps form a chain, each opened by the one before: `ready` after the reset, `accepted`
    // after the order, then `running`, `held` and `resumed`. A break in it makes the later links
    // skipped, not failed. The start without a dose, the order and the last reset need only
    // `ready`.
    void commandSteps() {
        CheckStep& reset = add("reset", "Исходное состояние «Сброс»");
        bool ready = !stopped();
        if (ready) {
            const ExchangeResult result = cmdReset(address_);
            settle();
            evidence(reset, result);
            // Stops at the first refusal: no Test is made after a reset that was not accepted.
            ready = expectAccepted(reset, result, "сброс") &&
                    expectState(reset, test(&reset), stateNoDose, "после сброса");
            if (ready) pass(reset, "после сброса " + stateName(stateNoDose));
        } else {
            skippedFor(reset, "");
        }

        CheckStep& refuse = add("startWithoutDose", "Пуск без дозы отклоняется");
        if (ready && !stopped()) {
            const ExchangeResult result = command(refuse, cmdStart);
            // Made even if the start was wrongly accepted. The state it reports goes into
            // lastState_, so leaveInReset knows to stop a controller that began to dispense.
            const Poll after = test(&refuse);
            if (result == exchangeOk) {
                fail(refuse, "пуск без дозы принят");
            } else if (result != exchangeWrongCommand) {
                // Being refused is not enough; any other code, or silence, fails the step.
                fail(refuse, "пуск без дозы: " + errorText(result) + ", а не код 2");
            } else if (expectState(refuse, after, stateNoDose, "после отказа")) {
                pass(refuse, "отказ кодом 2, состояние " + stateName(stateNoDose));
            }
        } else {
            skippedFor(refuse, "КУ не в «Сброс»");
        }

        CheckStep& dose = add("dose", "Доза принимается");
        int accepted = 0;
        if (ready && !stopped()) {
            accepted = order(dose);
            dose.figures = {{"Заказ", litres(settings_.doseMl) + " л"}, {"Принято", litres(accepted) + " л"}};
            // No Test when no dose was taken; `after` is then not looked at.
            const Poll after = accepted > 0 ? test(&dose) : Poll{};
            // The controller may take less than was ordered, and later steps then expect the
            // smaller figure: 990 ml for an order of 1000 ml passes. More than ordered fails.
            if (accepted > 0 && accepted > settings_.doseMl) {
                fail(dose, "принято " + litres(accepted) + " л, больше заказа " + litres(settings_.doseMl) + " л");
                // Clearing `accepted` keeps the next step from starting a dose that failed its
                // check.
                accepted = 0;
            } else if (accepted > 0 && !expectState(dose, after, stateReady, "после заказа")) {
                accepted = 0;
            } else if (accepted > 0) {
                pass(dose, "принято " + litres(accepted) + " л, " + stateName(stateReady));
            } else if (dose.verdict != Verdict::Fail) {
                // Reached only if the order was not refused, so the reason set in order() is not
                // overwritten.
                fail(dose, "доза " + litres(settings_.doseMl) + " л принята как 0");
            }
        } else {
            skippedFor(dose, "КУ не в «Сброс»");
        }

        CheckStep& start = add("start", "Пуск с дозой");
        bool running = false;
        if (accepted > 0 && !stopped()) {
            if (const std::optional<Poll> after = commandThenTest(start, cmdStart, "пуск")) {
                // A small dose may be over before the Test comes. The start then passes if the
                // whole dose is shown, but `running` stays false and the stop step is skipped, as
                // there is nothing to stop.
                running = after->ok() && after->state == stateDispensing;
                if (running || (after->ok() && after->state == stateNoDose && after->dose == accepted))
                    pass(start, "пуск принят, " + stateName(after->state));
                else
                    expectState(start, *after, stateDispensing, "после пуска");
            }
        } else {
            skippedFor(start, "доза не принята");
        }

        CheckStep& hold = add("stopHolds", "Останов держит дозу");
        bool held = false;
        if (running && !stopped()) {
            if (const std::optional<Poll> stop = commandThenTest(hold, cmdStop, "останов")) {
                const Poll& first = *stop;
                waitSeconds(kHoldSeconds);
                // After a Ctrl-C the second Test is left out; the empty Poll is not judged,
                // because the interruption is checked first below.
                const Poll second = stopped() ? Poll{} : test(&hold);
                hold.figures = {{"Доза при останове", litres(first.dose) + " л"},
                                {"Через 1 с", litres(second.dose) + " л"}};
                if (check_.interrupted) {
                    skippedFor(hold, "");
                } else if (expectState(hold, first, stateStopped, "после останова") &&
                           expectState(hold, second, stateStopped, "через секунду")) {
                    // Exact equality: a single millilitre more after the stop fails the step and
                    // keeps the resume step from running.
                    held = first.dose == second.dose;
                    if (held)
                        pass(hold, "два теста через 1 с: " + litres(first.dose) + " л");
                    else
                        fail(hold, "доза после останова меняется: " + litres(first.dose) + " → " + litres(second.dose) +
                                       " л");
                }
            }
        } else {
            // An empty reason will do when `running` is true: this branch is then due to a Ctrl-C,
            // and skippedFor writes "прервано".
            skippedFor(hold, running ? "" : "отпуска нет");
        }

        CheckStep& resume = add("resume", "Пуск после останова");
        bool resumed = false;
        if (held && !stopped()) {
            if (const std::optional<Poll> after = commandThenTest(resume, cmdStart, "пуск")) {
                // stateNoDose counts as resumed too, for a remainder that ended before the Test.
                // The next step then finishes at its first Test and compares the dose.
                resumed = after->ok() && (after->state == stateDispensing || after->state == stateNoDose);
                if (resumed)
                    pass(resume, "отпуск продолжен, " + stateName(after->state));
                else
                    expectState(resume, *after, stateDispensing, "после пуска");
            }
        } else {
            skippedFor(resume, "останова не было");
        }

        CheckStep& complete = add("complete", "Доза отпущена до заказа");
        if (resumed && !stopped()) {
            const Poll end = dispenseToEnd(complete, false, nullptr);
            complete.figures = {{"Заказ", litres(accepted) + " л"}, {"Отпущено", litres(end.dose) + " л"}};
            if (check_.interrupted)
                skippedFor(complete, "");
            else
                finalDose(complete, end, accepted);
            // Counted even when the step failed, because what flowed is in the measure all the
            // same. Without an answer the amount is unknown and nothing is added.
            if (end.ok()) dispensedMl_ += end.dose;
        } else {
            skippedFor(complete, "отпуск не продолжен");
        }

        CheckStep& clears = add("resetClears", "Сброс снимает дозу");
        if (ready && !stopped()) {
            // A fresh order that is never started, so that the reset has a dose to clear.
            const int again = order(clears);
            if (again > 0) {
                const ExchangeResult result = cmdReset(address_);
                settle();
                evidence(clears, result);
                if (expectAccepted(clears, result, "сброс") &&
                    expectState(clears, test(&clears), stateNoDose, "после сброса"))
                    pass(clears, "доза " + litres(again) + " л снята: " + stateName(stateNoDose));
            }
        } else {
            skippedFor(clears, "КУ не в «Сброс»");
        }
    }

    // Judges the last Test of a delivery; an interruption must be dealt with by the caller first,
    // as a dose still running is taken here for a stall. After that, the state must be stateNoDose
    // and the dose equal to the accepted one to the millilitre.
    void finalDose(CheckStep& step, const Poll& end, int accepted) {
        if (!end.ok()) return void(fail(step, "тест при отпуске: " + errorText(end.result)));
        if (end.state == stateDispensing)
            return void(fail(step, "доза не растёт " + std::to_string(static_cast<int>(kStallSeconds)) +
                                       " с: " + litres(end.dose) + " из " + litres(accepted) + " л"));
        if (end.state != stateNoDose)
            return void(fail(step, "отпуск кончился в состоянии " + stateName(end.state) + ": " + litres(end.dose) +
                                       " из " + litres(accepted) + " л"));
        if (end.dose != accepted)
            return void(fail(step, "отпущено " + litres(end.dose) + " л, а заказано " + litres(accepted) + " л"));
        pass(step, "отпущено " + litres(end.dose) + " л, как заказано");
    }

    // Delivers one dose without a stop and judges two steps from it: the dose itself, and whether
    // the pulse circuit was seen both open and closed on the way.
    void cycleStep() {
        CheckStep& cycle = add("cycle", "Цикл дозы");
        CheckStep& pulses = add("pulses", "Цепь счётных импульсов");
        std::vector<int> circuits;
        bool dispensed = false;
        // Both steps live in check_.steps, which no longer grows here.
        if (!stopped()) {
            const int accepted = order(cycle);
            cycle.figures = {{"Заказ", litres(settings_.doseMl) + " л"}, {"Доза в ответе", litres(accepted) + " л"}};
            if (accepted > 0) {
                const ExchangeResult result = command(cycle, cmdStart);
                // Taken once the start has been answered, so the time to the first dose does not
                // include that exchange.
                const double started = secondsNow();
                // Marks where this delivery's samples begin; the earlier steps left theirs in the
                // same list.
                const std::size_t firstSample = check_.samples.size();
                if (expectAccepted(cycle, result, "пуск")) {
                    dispensed = true;
                    // A plain controller has no circuits to read, so it gets plain Tests, whose -1
                    // entries are never judged.
                    const Poll end = dispenseToEnd(cycle, check_.vegur, &circuits);
                    // A cut-short delivery proves nothing about the circuit; the pulse step then
                    // takes its skipped branch.
                    if (check_.interrupted) dispensed = false;
                    cycleFigures(cycle, started, firstSample, accepted);
                    cycle.figures.emplace_back("Отпущено", litres(end.dose) + " л");
                    if (end.ok()) dispensedMl_ += end.dose;
                    measuredFigures(cycle);
                    if (check_.interrupted)
                        skippedFor(cycle, "");
                    else
                        finalDose(cycle, end, accepted);
                }
            } else if (cycle.verdict != Verdict::Fail) {
                fail(cycle, "доза " + litres(settings_.doseMl) + " л принята как 0");
            }
        } else {
            skippedFor(cycle, "");
        }
        // Skipped and not failed, so a model without circuits can still conform.
        if (!check_.vegur || check_.circuits == "—") {
            skippedFor(pulses, check_.vegur ? "у этой модели цепей нет" : "не ВЕГУР: цепей нет");
        } else if (!dispensed) {
            skippedFor(pulses, "отпуска нет");
        } else {
            // One Test with the bit set and one with it clear are enough. Bits 2, 0, 2 set both
            // flags, while 2, 2, 2 set only `open` and fail.
            bool open = false, closed = false;
            for (int bits : circuits) {
                if (bits < 0) continue;
                (((static_cast<unsigned>(bits) & kPulseBit) != 0) ? open : closed) = true;
            }
            pulses.figures = {{"Тестов при отпуске", std::to_string(circuits.size())}};
            if (open && closed)
                pass(pulses, "цепь менялась при отпуске");
            else
                fail(pulses, std::string("цепь счётных импульсов не менялась при отпуске: всё время ") +
                                 (open ? "разомкнута" : "замкнута"));
        }
    }

    // Adds the time to the first dose and the flow, both from Tests strictly inside the delivery.
    // Samples at 0 or at the full dose are left out, because the dose may have stood there for a
    // while and would distort the flow. The pointers into check_.samples hold because nothing is
    // added meanwhile.
    void cycleFigures(CheckStep& cycle, double started, std::size_t firstSample, int accepted) {
        const DoseSample* first = nullptr;
        const DoseSample* last = nullptr;
        for (std::size_t k = firstSample; k < check_.samples.size(); ++k) {
            const DoseSample& s = check_.samples[k];
            if (s.state != stateDispensing || s.doseMl <= 0 || s.doseMl >= accepted) continue;
            if (first == nullptr) first = &s;
            last = &s;
        }
        char text[64];
        if (first != nullptr) {
            std::snprintf(text, sizeof text, "%.2f с", first->seconds - started);
            cycle.figures.emplace_back("От пуска до первой дозы", text);
        } else {
            cycle.figures.emplace_back("От пуска до первой дозы", "—");
        }
        // Two samples apart in both time and dose are needed, which also rules out a division by
        // zero; otherwise the flow is "—".
        if (first != nullptr && last != first && last->seconds > first->seconds && last->doseMl > first->doseMl) {
            // From 100 ml at 2.0 s to 900 ml at 3.2 s is 0.8 l in 0.02 min, or 40.0 л/мин.
            const double flow = (last->doseMl - first->doseMl) / 1000.0 / ((last->seconds - first->seconds) / 60.0);
            std::snprintf(text, sizeof text, "%.1f л/мин", flow);
            cycle.figures.emplace_back("Расход", text);
        } else {
            cycle.figures.emplace_back("Расход", "—");
        }
    }

    // A negative measuredLitres adds no figures. The difference is shown for information and does
    // not change the verdict.
    void measuredFigures(CheckStep& cycle) {
        if (settings_.measuredLitres < 0) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.3f л", settings_.measuredLitres);
        cycle.figures.emplace_back("Замер мерником", text);
        cycle.figures.emplace_back("Отпущено за проверку", litres(dispensedMl_) + " л");
        // Guards the division. With 2000 ml dispensed and 2.010 l measured the difference is +0.50
        // %.
        if (dispensedMl_ > 0) {
            const double difference = (settings_.measuredLitres * 1000.0 - dispensedMl_) * 100.0 / dispensedMl_;
            std::snprintf(text, sizeof text, "%+.2f %%", difference);
            cycle.figures.emplace_back("Разница", text);
        }
    }

    // Returns early on a Ctrl-C, so the caller must ask stopped() before relying on the full wait.
    void waitSeconds(double seconds) {
        const pc::Nanoseconds until = pc::machineTime() + static_cast<pc::Nanoseconds>(seconds * 1e9);
        while (pc::machineTime() < until && !stopped()) pc::halt();
    }

    void skipRest(const std::string& reason) {
        // The ids, names and order have to match the add() calls in the steps above, so that a
        // controller without a link shows the same list. "leftReset" is not here, as leaveInReset
        // adds it in each run.
        const char* const steps[][2] = {{"identity", "Идентификация"},
                                        {"reset", "Исходное состояние «Сброс»"},
                                        {"startWithoutDose", "Пуск без дозы отклоняется"},
                                        {"dose", "Доза принимается"},
                                        {"start", "Пуск с дозой"},
                                        {"stopHolds", "Останов держит дозу"},
                                        {"resume", "Пуск после останова"},
                                        {"complete", "Доза отпущена до заказа"},
                                        {"resetClears", "Сброс снимает дозу"},
                                        {"cycle", "Цикл дозы"},
                                        {"pulses", "Цепь счётных импульсов"}};
        for (const auto& s : steps) skippedFor(add(s[0], s[1]), reason);
    }

    // Whatever happened before: a dispensing controller is stopped first, then reset, and a Test
    // shows where it is left. These go out after a Ctrl-C too.
    void leaveInReset() {
        CheckStep& step = add("leftReset", "Оставлен в «Сброс»");
        // Judged by the last answered Test, so a controller that fell silent while dispensing is
        // still sent a stop. The answer to it is kept as evidence but not judged; the reset and
        // the Test decide.
        if (lastState_ == stateDispensing) {
            const ExchangeResult stop = cmdStop(address_, 0);
            settle();
            evidence(step, stop);
        }
        const ExchangeResult result = cmdReset(address_);
        settle();
        evidence(step, result);
        const Poll after = test(&step);
        if (!after.ok() && !check_.linked) {
            // Silence fails the step only if there was a link before. A controller that now
            // answers is judged in the usual way, even if the link step found none.
            step.verdict = Verdict::Skip;
            step.reason = "нет связи";
        } else if (expectAccepted(step, result, "сброс") && expectState(step, after, stateNoDose, "в конце")) {
            pass(step, stateName(stateNoDose));
        }
    }

    int address_;
    const CheckSettings& settings_;
    DelayCollector& delays_;
    pc::Nanoseconds start_;
    ControllerCheck check_;
    // 0 until the first answered Test made through test().
    char lastState_ = 0;
    // The sum of the "complete" and "cycle" deliveries, which measuredFigures compares with the
    // measure.
    int dispensedMl_ = 0;
};

}  // namespace

// The time-out in ticks less the time the characters of both frames take on the wire. At 9600 baud
// that is 329.55 - 47.92, about 281.6 ms; a slower line leaves less. A baud of 0 or below counts
// as 1, which avoids dividing by zero but gives a negative limit.
double replyDelayLimitMs(int baud) {
    const double wireMs = kCharactersAnExchange * kBitsACharacter * 1000.0 / std::max(baud, 1);
    return kTimeoutTicks * kTickMs - wireMs;
}

ControllerCheck checkController(int address, const CheckSettings& settings, DelayCollector& delays) {
    return Sequence(address, settings, delays).run();
}

}  // namespace zorvad::cli
