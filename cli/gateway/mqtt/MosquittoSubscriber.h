// The office's reader of the chain on libmosquitto.
#pragma once

#include "cli/gateway/BrokerSubscriber.h"

namespace zorvad::cli {

std::unique_ptr<BrokerSubscriber> makeMosquittoSubscriber(BrokerSettings& settings,
                                                          const std::vector<std::string>& filters,
                                                          std::string& problem);

}  // namespace zorvad::cli
