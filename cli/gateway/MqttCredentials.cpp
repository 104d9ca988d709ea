/*
 * Gathers the broker's user name and password from a password file or from environment values, and
 * checks them before they reach BrokerCredentials. readCredentials picks the source: with a file
 * it checks the file itself, reads it whole and leaves the text to parsePasswordFile, otherwise it
 * takes the two environment values. An empty optional means success; a CredentialsProblem carries
 * the exit code and the message.
 */
#include "cli/gateway/MqttCredentials.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cli/ClientIo.h"
#include "pc/HostFile.h"

namespace zorvad::cli {

namespace {

// MQTT's strings carry a two-byte length.
constexpr std::size_t kLargestField = 65535;
// Checked against the file's size before reading, so that a wrong path cannot pull a huge file
// into memory.
constexpr std::uintmax_t kLargestFile = 65536;

// For wrong contents or settings; a file that cannot be used gets kExitCannotOpen instead.
std::optional<CredentialsProblem> badUsage(std::string message) {
    return CredentialsProblem{kExitBadUsage, std::move(message)};
}

}  // namespace

// The writes go through a volatile pointer, or the compiler could drop them as stores nobody
// reads. They must come before clear(), which sets the size the loop runs to back to zero.
void wipeSecret(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t k = 0; k < secret.size(); ++k) bytes[k] = 0;
    secret.clear();
}

void BrokerCredentials::wipe() {
    wipeSecret(password);
    username.clear();
}

// Splits at the first colon, so a password may hold colons but a name may not: "bob:a:b\r\n" gives
// the name "bob" and the password "a:b". A password that stands alone must have no colon, or its
// beginning is taken for a name.
std::optional<CredentialsProblem> parsePasswordFile(const std::string& text, const char* environmentUser,
                                                    BrokerCredentials& credentials) {
    const std::size_t end = text.find('\n');
    // Blank lines after the first are accepted, any other text there is not: "x\n\n" passes,
    // "x\ny" is refused.
    const bool moreLines = end != std::string::npos && text.find_first_not_of("\r\n \t", end) != std::string::npos;
    if (moreLines) return badUsage("в файле пароля больше одной строки: нужна одна, «имя:пароль» или пароль");
    std::string line = text.substr(0, end);
    // One carriage return goes, for files with Windows line ends; spaces stay part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string username;
    std::string password;
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        username = line.substr(0, colon);
        password = line.substr(colon + 1);
        if (username.empty()) {
            wipeSecret(line);
            wipeSecret(password);
            return badUsage("в файле пароля пустое имя перед «:»");
        }
    } else {
        password = line;
        if (environmentUser != nullptr) username = environmentUser;
        if (username.empty()) {
            wipeSecret(line);
            wipeSecret(password);
            return badUsage("в файле пароля только пароль, а имя пользователя не задано (ZORVAD_MQTT_USERNAME)");
        }
    }
    wipeSecret(line);
    if (password.empty()) return badUsage("в файле пароля пустой пароль");
    if (username.size() > kLargestField || password.size() > kLargestField) {
        wipeSecret(password);
        return badUsage("имя или пароль в файле пароля длиннее 65535 байт");
    }
    // Reached only after every check, so a refused text leaves the caller's credentials as they
    // were.
    credentials.wipe();
    credentials.username = std::move(username);
    credentials.password = std::move(password);
    return std::nullopt;
}

std::optional<CredentialsProblem> readCredentials(const std::string& passwordFile, const char* environmentUser,
                                                  const char* environmentPassword, BrokerCredentials& credentials) {
    credentials.wipe();
    if (!passwordFile.empty()) {
        const std::string named = "файл пароля " + passwordFile;
        std::error_code failure;
        // status() follows symbolic links, so a link to a regular file is accepted.
        const auto status = std::filesystem::status(passwordFile, failure);
        if (failure) return CredentialsProblem{kExitCannotOpen, named + " не открывается: " + failure.message()};
        if (!std::filesystem::is_regular_file(status))
            return CredentialsProblem{kExitCannotOpen, named + " - не обычный файл"};
        if (pc::othersMayReadOrWrite(passwordFile.c_str()))
            return CredentialsProblem{kExitCannotOpen,
                                      named + " открыт всем (его может читать или менять любой): chmod o-rwx " +
                                          passwordFile};
        if (std::filesystem::file_size(passwordFile, failure) > kLargestFile || failure)
            return CredentialsProblem{kExitCannotOpen, named + " слишком велик"};
        std::ifstream file(passwordFile, std::ios::binary);
        if (!file) return CredentialsProblem{kExitCannotOpen, named + " не открывается"};
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto problem = parsePasswordFile(text, environmentUser, credentials);
        // Before the problem is looked at, so that the text is overwritten on both outcomes.
        wipeSecret(text);
        if (problem) problem->message = named + ": " + problem->message;
        return problem;
    }
    // A variable that is unset and one that is empty count the same. With both empty the call
    // succeeds and leaves no credentials; a name without a password is accepted too.
    const std::string username = environmentUser != nullptr ? environmentUser : "";
    const std::string password = environmentPassword != nullptr ? environmentPassword : "";
    if (!password.empty() && username.empty())
        return badUsage("ZORVAD_MQTT_PASSWORD задан без ZORVAD_MQTT_USERNAME: MQTT передаёт пароль только с именем");
    if (username.size() > kLargestField || password.size() > kLargestField)
        return badUsage("ZORVAD_MQTT_USERNAME или ZORVAD_MQTT_PASSWORD длиннее 65535 байт");
    credentials.username = username;
    credentials.password = password;
    return std::nullopt;
}

}  // namespace zorvad::cli
