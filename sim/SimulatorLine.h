// Joins the simulator to a UART of the virtual PC, on machine time.
#pragma once

#include "pc/Serial.h"
#include "sim/Simulator.h"

namespace sim {

class SimulatorLine : public pc::Line {
public:
    explicit SimulatorLine(Simulator& simulator);
    ~SimulatorLine() override;

    void attach(pc::LineReceiver* receiver) override;
    void detach() override;
    bool present() override { return true; }
    void transmit(std::uint8_t byte) override;
    void configure(int baud, std::uint8_t lineControl) override;
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "sim"; }
    std::string problem() const override { return ""; }

private:
    void scheduleOutput();
    Simulator& simulator_;
    pc::LineReceiver* receiver_ = nullptr;
    int uartBaud_ = 9600;
    std::uint64_t pendingEvent_ = 0;
};

}  // namespace sim
