// zorvad-cli from its command line to its exit code, on whatever platform the composition root gives.
#pragma once

#include "cli/ClientPlatform.h"

namespace zorvad::cli {

int clientMain(int argc, char** argv, const ClientPlatform& platform);

}  // namespace zorvad::cli
