#include "cli/gateway/mqtt/MosquittoLink.h"

#include <mosquitto.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cli/gateway/ReconnectPause.h"

namespace zorvad::cli {

namespace {

constexpr int kKeepaliveSeconds = 30;
constexpr int kLoopMilliseconds = 100;
// A connection whose CONNACK has not come by then is given up and tried again.
constexpr auto kConnackTimeout = std::chrono::seconds(10);
// How long the thread may take to write the DISCONNECT and end.
constexpr auto kEndTimeout = std::chrono::milliseconds(1500);
constexpr std::size_t kMostNotes = 64;
constexpr int kInflight = 64;
// Where Debian keeps the authorities every program trusts.
constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

std::once_flag libraryReady;

// CONNACK's refusals: MQTT 5's reason codes, and 3.1.1's from a broker that answers in that version.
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
        default: return std::string("отказ ") + std::to_string(code);
    }
}

// Why the broker ended a session, as its DISCONNECT says (MQTT 5); "" when it gave no reason.
std::string disconnectText(int reason) {
    switch (reason) {
        case 0x95: return "брокер разорвал связь: сообщение больше, чем он принимает";
        case 0x8B: return "брокер завершает работу";
        case 0x8D: return "брокер разорвал связь: клиент долго молчал";
        case 0x8E: return "брокер разорвал связь: подключился другой клиент с тем же идентификатором";
        case 0x87: return "брокер разорвал связь: нет прав";
        case 0x89: return "брокер разорвал связь: брокер занят";
        case 0x90: return "брокер разорвал связь: тема не годится";
        case 0x97: return "брокер разорвал связь: превышена квота";
        case 0x98: return "брокер разорвал связь по решению администратора";
        default: return reason >= 0x80 ? "брокер разорвал связь (код " + std::to_string(reason) + ")" : "";
    }
}

// Why a session ended that the broker gave no reason for.
std::string lostText(int rc) {
    switch (rc) {
        case MOSQ_ERR_KEEPALIVE: return "связь потеряна: брокер перестал отвечать";
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_MALFORMED_PACKET: return "связь потеряна: нарушение протокола";
        case MOSQ_ERR_OVERSIZE_PACKET: return "связь потеряна: пакет больше, чем принимает брокер";
        default: return "связь потеряна";
    }
}

class MosquittoLink final : public BrokerLink {
public:
    explicit MosquittoLink(const BrokerSettings& settings)
        : url_(brokerUrl(settings.address)), address_(settings.address), qos_(settings.qos) {}
    ~MosquittoLink() override {
        finish(std::chrono::milliseconds(0));
        if (mosq_ != nullptr && !leaked_) mosquitto_destroy(mosq_);
    }

    bool setUp(BrokerSettings& settings, std::string& problem);

    void start() override {
        thread_ = std::thread([this] { run(); });
    }
    bool connected() const override { return connected_.load(); }
    long sessions() const override { return sessions_.load(); }
    long unfinished() const override {
        const long open = handed_.load() - finished_.load();
        return open > 0 ? open : 0;
    }
    Handover publish(const BrokerMessage& message) override;
    std::vector<std::string> takeNotes() override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> notes(notes_.begin(), notes_.end());
        notes_.clear();
        return notes;
    }
    void awaitProgress(std::chrono::milliseconds most) override {
        std::unique_lock<std::mutex> lock(mutex_);
        progress_.wait_for(lock, most, [&] { return unfinished() == 0 || !connected_.load(); });
    }
    void finish(std::chrono::milliseconds grace) override;

private:
    void run();
    void note(std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (notes_.size() < kMostNotes) notes_.push_back(std::move(text));
    }
    std::string failureText(int rc);

    static void onConnect(mosquitto*, void* self, int code) {
        auto* link = static_cast<MosquittoLink*>(self);
        if (code == 0) {
            link->finished_.store(link->handed_.load());
            link->connected_.store(true);
            link->sessionStart_ = std::chrono::steady_clock::now();
            link->disconnectReason_ = 0;
            ++link->sessions_;
            link->note("zorvad-cli: брокер " + link->url_ + ": связь есть");
        } else {
            link->refusal_ = code;
        }
    }
    // `rc` is the reason code of the broker's DISCONNECT (0x80 and above), else the library's own.
    static void onDisconnect(mosquitto*, void* self, int rc) {
        auto* link = static_cast<MosquittoLink*>(self);
        if (rc >= 0x80) link->disconnectReason_ = rc;
        link->connected_.store(false);
        link->progress_.notify_all();
    }
    static void onPublish(mosquitto*, void* self, int) {
        auto* link = static_cast<MosquittoLink*>(self);
        ++link->finished_;
        link->progress_.notify_all();
    }
    static void onLog(mosquitto*, void* self, int level, const char* text) {
        if (level != MOSQ_LOG_ERR || text == nullptr) return;
        auto* link = static_cast<MosquittoLink*>(self);
        std::lock_guard<std::mutex> lock(link->mutex_);
        link->lastError_ = text;
    }

    std::string url_;
    BrokerAddress address_;
    int qos_;
    mosquitto* mosq_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable progress_;  // a message finished, the connection ended
    std::condition_variable wake_;      // the end is asked for
    std::deque<std::string> notes_;
    std::string lastError_;  // the library's last error line (TLS)
    std::atomic<bool> connected_{false};
    std::atomic<bool> ending_{false};
    std::atomic<bool> ended_{false};
    std::atomic<long> sessions_{0};
    std::atomic<long> handed_{0};
    std::atomic<long> finished_{0};
    // The thread's own, and the callbacks', which run on it.
    int failures_ = 0;
    int refusal_ = 0;
    int disconnectReason_ = 0;
    std::chrono::steady_clock::time_point sessionStart_{};
    bool leaked_ = false;
};

bool MosquittoLink::setUp(BrokerSettings& settings, std::string& problem) {
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    mosq_ = mosquitto_new(settings.clientId.empty() ? nullptr : settings.clientId.c_str(), true, this);
    if (mosq_ == nullptr) {
        problem = "библиотека MQTT не создала клиента";
        return false;
    }
    // MQTT 5: the broker says the largest packet it takes, so that a message beyond it is refused
    // here instead of ending the session, and why it ends a session.
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_threaded_set(mosq_, true);
    mosquitto_max_inflight_messages_set(mosq_, kInflight);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_publish_callback_set(mosq_, onPublish);
    mosquitto_log_callback_set(mosq_, onLog);
    const BrokerMessage& will = settings.will;
    if (mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(),
                           settings.qos, will.retain) != MOSQ_ERR_SUCCESS) {
        problem = "тема последней воли «" + will.topic + "» не годится";
        return false;
    }
    if (!settings.credentials.username.empty()) {
        const char* password = settings.credentials.password.empty() ? nullptr : settings.credentials.password.c_str();
        const int rc = mosquitto_username_pw_set(mosq_, settings.credentials.username.c_str(), password);
        settings.credentials.wipe();
        if (rc != MOSQ_ERR_SUCCESS) {
            problem = "имя пользователя MQTT не годится (нужен UTF-8)";
            return false;
        }
    }
    if (settings.address.tls) {
        // Without --mqtt-cafile the system's authorities, named by their folder where there is one:
        // the library's own "use the system's" is lost with the first TLS session that fails, and
        // every later attempt would end before it began, without its reason.
        const bool systemFolder = settings.caFile.empty() && std::filesystem::is_directory(kSystemAuthorities);
        if (settings.caFile.empty() && !systemFolder) mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (!settings.caFile.empty() || !settings.certFile.empty() || systemFolder) {
            const auto name = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
            if (mosquitto_tls_set(mosq_, name(settings.caFile), systemFolder ? kSystemAuthorities : nullptr,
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
        mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr);
        mosquitto_tls_insecure_set(mosq_, false);
    }
    return true;
}

Handover MosquittoLink::publish(const BrokerMessage& message) {
    if (!connected_.load() || ending_.load()) return Handover::NotNow;
    ++handed_;
    const int rc = mosquitto_publish(mosq_, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), qos_, message.retain);
    if (rc == MOSQ_ERR_SUCCESS) return Handover::Taken;
    --handed_;
    return rc == MOSQ_ERR_OVERSIZE_PACKET ? Handover::Refused : Handover::NotNow;
}

std::string MosquittoLink::failureText(int rc) {
    std::string libraryError;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        libraryError.swap(lastError_);
    }
    if (refusal_ != 0) {
        const int code = refusal_;
        refusal_ = 0;
        return "отказ: " + connackText(code);
    }
    if (libraryError.find("certificate verify failed") != std::string::npos ||
        libraryError.find("certificate") != std::string::npos)
        return "сертификат сервера не прошёл проверку, соединение отвергнуто (" + libraryError + ")";
    if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
        return "ошибка TLS" + (libraryError.empty() ? std::string() : " (" + libraryError + ")");
    if (rc == MOSQ_ERR_ERRNO) return std::string("нет соединения (") + mosquitto_strerror(rc) + ")";
    if (rc == MOSQ_ERR_TIMEOUT) return "брокер не ответил на подключение";
    if (rc == MOSQ_ERR_EAI) return "имя хоста брокера не найдено";
    return std::string("нет соединения (") + mosquitto_strerror(rc) + ")";
}

void MosquittoLink::run() {
    while (!ending_.load()) {
        // Every attempt is a whole one, so that each says its own reason.
        int rc = mosquitto_connect_async(mosq_, address_.host.c_str(), address_.port, kKeepaliveSeconds);
        const long sessionsBefore = sessions_.load();
        bool wasConnected = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            const auto attempt = std::chrono::steady_clock::now();
            auto endingSince = std::chrono::steady_clock::time_point{};
            while (true) {
                rc = mosquitto_loop(mosq_, kLoopMilliseconds, 1);
                if (rc != MOSQ_ERR_SUCCESS) break;
                const auto now = std::chrono::steady_clock::now();
                wasConnected = sessions_.load() != sessionsBefore;
                if (!wasConnected && now - attempt > kConnackTimeout) {
                    rc = MOSQ_ERR_TIMEOUT;
                    break;
                }
                if (ending_.load()) {
                    if (endingSince == std::chrono::steady_clock::time_point{}) endingSince = now;
                    if (!connected_.load() || now - endingSince > kEndTimeout) break;
                }
            }
        }
        wasConnected = sessions_.load() != sessionsBefore;
        connected_.store(false);
        progress_.notify_all();
        if (ending_.load()) break;
        failures_ = failuresAfter(failures_, wasConnected, std::chrono::steady_clock::now() - sessionStart_);
        const std::chrono::seconds pause = reconnectPause(failures_);
        std::string why = failureText(rc);
        if (wasConnected) {
            why = disconnectText(disconnectReason_);
            if (why.empty()) why = lostText(rc);
        }
        note("zorvad-cli: брокер " + url_ + ": " + why + "; новая попытка через " + std::to_string(pause.count()) +
             " с");
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, pause, [&] { return ending_.load(); });
    }
    ended_.store(true);
    progress_.notify_all();
}

void MosquittoLink::finish(std::chrono::milliseconds grace) {
    if (!thread_.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        progress_.wait_for(lock, grace, [&] { return unfinished() == 0 || !connected_.load(); });
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_.store(true);
    }
    mosquitto_disconnect(mosq_);
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ended = progress_.wait_for(lock, kEndTimeout + std::chrono::milliseconds(500),
                                          [&] { return ended_.load(); });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        // Stuck in the system (a name lookup): the process is ending, so the thread is let go with
        // the client it uses.
        thread_.detach();
        leaked_ = true;
    }
}

}  // namespace

std::unique_ptr<BrokerLink> makeMosquittoLink(BrokerSettings& settings, std::string& problem) {
    auto link = std::make_unique<MosquittoLink>(settings);
    if (!link->setUp(settings, problem)) return nullptr;
    return link;
}

}  // namespace zorvad::cli
