// The broker's user name and password: from ZORVAD_MQTT_USERNAME and ZORVAD_MQTT_PASSWORD or from a
// password file, never from the command line. Nothing here prints or stores the password.
#pragma once

#include <optional>
#include <string>

namespace zorvad::cli {

struct BrokerCredentials {
    std::string username;  // "" none
    std::string password;  // "" none; only with a user name, as MQTT has it

    ~BrokerCredentials() { wipe(); }
    void wipe();
};

struct CredentialsProblem {
    int exitCode;         // kExitBadUsage or kExitCannotOpen
    std::string message;  // Russian, UTF-8, without the secret
};

// The password file's text: one line "user:password", or the password alone with `environmentUser`.
std::optional<CredentialsProblem> parsePasswordFile(const std::string& text, const char* environmentUser,
                                                    BrokerCredentials& credentials);

// The credentials from the environment's values and, when `passwordFile` is not "", that file (a regular
// file that others may not read); the file's password wins over ZORVAD_MQTT_PASSWORD.
std::optional<CredentialsProblem> readCredentials(const std::string& passwordFile, const char* environmentUser,
                                                  const char* environmentPassword, BrokerCredentials& credentials);

// Overwrites a secret's bytes before its memory goes back.
void wipeSecret(std::string& secret);

}  // namespace zorvad::cli
