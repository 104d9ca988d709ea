// A test of the settings file, in a fresh current folder of its own: the settings and the file's
// state at load-time values before it, the settings put back after.
#pragma once

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "tests/support/TempDir.h"

namespace basetest {

class SettingsFileTest : public ::testing::Test {
protected:
    coretest::TempDir dir;
    void SetUp() override {
        zorvad::resetSettings();
        zorvad::resetSettingsFile();
    }
    void TearDown() override { zorvad::resetSettings(); }
};

}  // namespace basetest
