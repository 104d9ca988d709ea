/*
 * Prepares a libmosquitto client before it connects, and words its failures for the user. The
 * client is created first, then given its login and, when the address asks for it, TLS; a step
 * that fails says why in `problem` and by its return value. While connecting, the kept error line
 * carries the library's last error from the log callback to the text built for the next failure.
 */
#include "cli/gateway/mqtt/MosquittoSetup.h"

#include <mosquitto.h>

#include <filesystem>

namespace zorvad::cli {

namespace {

// Where Debian keeps the authorities every program trusts.
constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

std::once_flag libraryReady;

bool setTls(mosquitto* mosq, const BrokerSettings& settings, std::string& problem) {
    // Without --mqtt-cafile the system's authorities, named by their folder where there is one:
    // the library's own "use the system's" is lost with the first TLS session that fails, and
    // every later attempt would end before it began, without its reason.
    const bool systemFolder = settings.caFile.empty() && std::filesystem::is_directory(kSystemAuthorities);
    if (settings.caFile.empty() && !systemFolder) mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    if (!settings.caFile.empty() || !settings.certFile.empty() || systemFolder) {
        // The library takes null as not given, whereas an empty string would be used as a path.
        const auto name = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
        if (mosquitto_tls_set(mosq, name(settings.caFile), systemFolder ? kSystemAuthorities : nullptr,
                              name(settings.certFile), name(settings.keyFile), nullptr) != MOSQ_ERR_SUCCESS) {
            problem = "файлы TLS не читаются (--mqtt-cafile " + settings.caFile +
                      (settings.certFile.empty()
                           ? ""
                           : ", --mqtt-cert " + settings.certFile + ", --mqtt-key " + settings.keyFile) +
                      ")";
            return false;
        }
    }
    // The server's certificate is checked against the trusted authorities and the host name.
    mosquitto_tls_opts_set(mosq, 1, nullptr, nullptr);
    mosquitto_tls_insecure_set(mosq, false);
    return true;
}

}  // namespace

mosquitto* newMosquittoClient(const BrokerSettings& settings, void* self, std::string& problem) {
    // The library must be initialised before its first use, and that call is not thread-safe, so
    // the first client made does it once for the process.
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    // A null id makes the library invent one, which it permits only with a clean session, so the
    // `true` cannot be dropped while the id may be empty.
    mosquitto* mosq = mosquitto_new(settings.clientId.empty() ? nullptr : settings.clientId.c_str(), true, self);
    if (mosq == nullptr) problem = "библиотека MQTT не создала клиента";
    return mosq;
}

bool setMosquittoAccess(mosquitto* mosq, BrokerSettings& settings, std::string& problem) {
    if (!settings.credentials.username.empty()) {
        const char* password = settings.credentials.password.empty() ? nullptr : settings.credentials.password.c_str();
        const int rc = mosquitto_username_pw_set(mosq, settings.credentials.username.c_str(), password);
        // Wiped before the result is looked at, so a refused login leaves no secret behind in
        // `settings` either.
        settings.credentials.wipe();
        if (rc != MOSQ_ERR_SUCCESS) {
            problem = "имя пользователя MQTT не годится (нужен UTF-8)";
            return false;
        }
    }
    return !settings.address.tls || setTls(mosq, settings, problem);
}

void MosquittoErrorLine::keep(int level, const char* text) {
    if (level != MOSQ_LOG_ERR || text == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    line_ = text;
}

std::string MosquittoErrorLine::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string line;
    // Swapping empties the kept line, so one error is not told again with a later, unrelated
    // failure.
    line.swap(line_);
    return line;
}

std::string connackText(int code) {
    switch (code) {
        case 1:
        case 0x84: return "брокер не знает этой версии протокола";
        case 2:
        case 0x85: return "брокер не принял идентификатор клиента";
        case 3:
        case 0x88: return "брокер недоступен";
        case 4:
        case 0x86: return "имя пользователя или пароль не приняты";
        case 5:
        case 0x87: return "нет прав на подключение (имя пользователя или пароль не приняты)";
        case 0x89: return "брокер занят";
        case 0x8A: return "этому клиенту вход на брокер запрещён";
        case 0x95: return "пакет подключения больше, чем принимает брокер";
        // Codes with no text of their own show in decimal: 0x8C gives 140.
        default: return std::string("отказ ") + std::to_string(code);
    }
}

std::string connectionFailureText(int rc, const std::string& libraryError) {
    // Tried before the code, because a failed certificate check also comes as a general TLS error
    // and would otherwise lose its clearer text.
    if (libraryError.find("certificate") != std::string::npos)
        return "сертификат сервера не прошёл проверку, соединение отвергнуто (" + libraryError + ")";
    if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
        return "ошибка TLS" + (libraryError.empty() ? std::string() : " (" + libraryError + ")");
    if (rc == MOSQ_ERR_EAI) return "имя хоста брокера не найдено";
    return std::string("нет соединения (") + mosquitto_strerror(rc) + ")";
}

}  // namespace zorvad::cli
