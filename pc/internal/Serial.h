// Inside the PC: the UART's register map, and what the BIOS serial service asks of a port.
#pragma once

#include <cstdint>

namespace pc::uart {

// Register offsets from the port's base address.
inline constexpr std::uint16_t kData = 0;  // THR / RBR, DLL with DLAB
inline constexpr std::uint16_t kIer = 1;   // DLM with DLAB
inline constexpr std::uint16_t kIir = 2;   // FCR on write
inline constexpr std::uint16_t kLcr = 3;
inline constexpr std::uint16_t kMcr = 4;
inline constexpr std::uint16_t kLsr = 5;
inline constexpr std::uint16_t kMsr = 6;
inline constexpr std::uint16_t kScratch = 7;
inline constexpr std::uint16_t kRegisterCount = 8;

inline constexpr std::uint8_t kIerReceived = 0x01;
inline constexpr std::uint8_t kIerTransmit = 0x02;
inline constexpr std::uint8_t kIerLineStatus = 0x04;
inline constexpr std::uint8_t kIerModemStatus = 0x08;

inline constexpr std::uint8_t kIirNone = 0x01;
inline constexpr std::uint8_t kIirModemStatus = 0x00;
inline constexpr std::uint8_t kIirTransmit = 0x02;
inline constexpr std::uint8_t kIirReceived = 0x04;
inline constexpr std::uint8_t kIirLineStatus = 0x06;
inline constexpr std::uint8_t kIirTimeout = 0x0C;
inline constexpr std::uint8_t kIirFifoOn = 0xC0;

inline constexpr std::uint8_t kFcrEnable = 0x01;
inline constexpr std::uint8_t kFcrClearReceive = 0x02;
inline constexpr std::uint8_t kFcrClearTransmit = 0x04;

inline constexpr std::uint8_t kLcrDlab = 0x80;

inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut2 = 0x08;

inline constexpr std::uint8_t kLsrDataReady = 0x01;
inline constexpr std::uint8_t kLsrOverrun = 0x02;
inline constexpr std::uint8_t kLsrParity = 0x04;
inline constexpr std::uint8_t kLsrFraming = 0x08;
inline constexpr std::uint8_t kLsrBreak = 0x10;
inline constexpr std::uint8_t kLsrThre = 0x20;
inline constexpr std::uint8_t kLsrTemt = 0x40;

// The divisor latch counts down from this clock (1.8432 MHz / 16).
inline constexpr int kBaudClock = 115200;

// Base address of COM1 / COM2; 0 for any other port number.
std::uint16_t baseOf(int com);
// A UART answers only with a line attached that is present.
bool present(int com);

}  // namespace pc::uart
