// Fuzzes the simulator's request reader and everything behind it with arbitrary timed bytes.
// Input: pairs (pause, byte); the pause is in quarter milliseconds before the byte.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "sim/FrameReader.h"
#include "sim/Simulator.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The default line, with the faults switched on at the upper addresses.
    std::vector<sim::ControllerConfig> line = sim::defaultLine();
    const sim::Fault faults[] = {sim::Fault::Silent,  sim::Fault::Late,  sim::Fault::BadCheck,
                                 sim::Fault::Foreign, sim::Fault::Noise, sim::Fault::Short};
    int faultyAddress = 11;
    for (sim::Fault fault : faults) {
        sim::ControllerConfig c;
        c.address = faultyAddress++;
        c.kind = sim::Kind::Vegur302;
        c.fault = fault;
        line.push_back(c);
    }
    sim::Simulator simulator(line, size % 2 ? 19200 : 9600);
    sim::FrameReader reader(10'000'000);

    sim::Nanoseconds t = 0;
    sim::Nanoseconds lastOut = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        t += static_cast<sim::Nanoseconds>(data[i]) * 250'000;
        const std::uint8_t byte = data[i + 1];
        if (const auto frame = reader.push(byte, t)) {
            require((*frame)[0] == 0x01 && (*frame)[4] == 0x02 && (*frame)[21] == 0x03);
        }
        simulator.receive(byte, t);
        if (data[i] == 0xFF) simulator.injectFailure(byte % 18);
        for (const auto& out : simulator.takeOutput(t)) {
            require(out.at <= t && out.at >= lastOut);
            lastOut = out.at;
        }
        if (const auto next = simulator.nextOutputTime()) require(*next > t);
    }
    for (int at = 0; at <= 17; ++at) {
        const int state = simulator.state(at);
        require(state >= 0 && state <= 7);
        require(simulator.delivered(at) >= 0 && simulator.delivered(at) <= 999999);
    }
    return 0;
}
