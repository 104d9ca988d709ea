// The usage text of zorvad names everything a user can give it.
#include <gtest/gtest.h>

#include <string>

#include "core/Usage.h"

namespace {

TEST(Usage, NamesEveryOptionVariableAndFile) {
    const std::string usage = zorvad::zorvadUsage();
    for (const char* word :
         {"--com1", "--com2", "--sim", "--help", "--version", "-19200", "-m", "-d", "-?", "ZORVAD_COM1", "ZORVAD_COM2",
          "zorvad.cfg", "zorvad.log", "\n  0 ", "\n  1 ", "\n  2 ", "\n  70 "})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
