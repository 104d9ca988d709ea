// The 8259 interrupt controller: one pending flag a line, mask, in-service, EOI.
#pragma once

namespace pc {

inline constexpr int kIrqTimer = 0;
inline constexpr int kIrqCom2 = 3;
inline constexpr int kIrqCom1 = 4;

// A rising edge on an IRQ line sets its pending flag; a second edge before delivery is lost.
void raiseIrq(int line);
// For tests and the pump.
bool irqPending(int line);

}  // namespace pc
