// The client's names, unqualified in every test of it (they all live in namespace clitest).
#pragma once

namespace zorvad::cli {}

namespace clitest {

using namespace zorvad::cli;

}  // namespace clitest
