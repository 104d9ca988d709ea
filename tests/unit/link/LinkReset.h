// Puts the link layer and what it reads (settings, tick hook, generator) back to load-time values.
#pragma once

#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickCount.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"

namespace linktest {

inline void resetLinkState() {
    zorvad::resetSettings();
    zorvad::resetSerialDriver();
    zorvad::resetFrames();
    zorvad::resetExchangeStop();
    zorvad::resetCommandResults();
    zorvad::resetTickCount();
    zorvad::resetRandom();
}

}  // namespace linktest
