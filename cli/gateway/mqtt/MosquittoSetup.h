// What the gateway's link and the fleet's reader set up alike on a libmosquitto client: the client,
// the login, TLS, the library's error lines and the texts of a failed connection.
#pragma once

#include <mutex>
#include <string>

#include "cli/gateway/BrokerLink.h"

struct mosquitto;

namespace zorvad::cli {

// A new client whose callbacks get `self`; nullptr with `problem` said.
mosquitto* newMosquittoClient(const BrokerSettings& settings, void* self, std::string& problem);

// The login (the secret wiped once the library has its copy) and TLS; false with `problem` said.
bool setMosquittoAccess(mosquitto* mosq, BrokerSettings& settings, std::string& problem);

// The library's last error line (TLS), kept from its log callback's thread for the next failure's text.
class MosquittoErrorLine {
public:
    void keep(int level, const char* text);
    std::string take();

private:
    std::mutex mutex_;
    std::string line_;
};

// CONNACK's refusals: MQTT 5's reason codes, and 3.1.1's from a broker that answers in that version.
std::string connackText(int code);

// Why a connection did not come about, from the library's code and its last error line.
std::string connectionFailureText(int rc, const std::string& libraryError);

}  // namespace zorvad::cli
