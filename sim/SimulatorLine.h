// Joins the simulator to a UART of the virtual PC, on machine time.
#pragma once

#include "pc/Serial.h"
#include "sim/Simulator.h"

namespace sim {

class SimulatorLine : public pc::Line {
public:
    // `followSpeed`: the simulator takes up whatever standard speed the UART is set to, as the
    // built-in line of `make run` does; otherwise a different speed garbles the line.
    explicit SimulatorLine(Simulator& simulator, bool followSpeed = false);
    ~SimulatorLine() override;

    void attach(pc::LineReceiver* receiver) override;
    void detach() override;
    bool present() override { return true; }
    void transmit(std::uint8_t byte) override;
    void configure(int baud, std::uint8_t lineControl) override;
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "sim"; }
    std::string problem() const override { return ""; }

    // True while the UART's speed or frame format differs from the simulator's: every byte
    // is garbled, both ways.
    bool mismatched() const;

private:
    void scheduleOutput();
    void deliver();
    Simulator& simulator_;
    bool followSpeed_;
    pc::LineReceiver* receiver_ = nullptr;
    int uartBaud_ = 9600;
    std::uint8_t uartLineControl_ = 0x03;  // 8N1
    std::uint64_t pendingEvent_ = 0;
    bool eventPending_ = false;
    std::int64_t pendingAt_ = 0;
};

}  // namespace sim
