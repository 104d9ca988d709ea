#include "cli/gateway/mqtt/MosquittoLink.h"

#include <mosquitto.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "cli/gateway/InFlight.h"
#include "cli/gateway/ReconnectPause.h"
#include "cli/gateway/mqtt/MosquittoSetup.h"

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
        std::lock_guard<std::mutex> lock(flightMutex_);
        return static_cast<long>(flight_.open());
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
            {
                // Before the session is counted: a count read around it never takes the last
                // session's open messages for finished ones of this.
                std::lock_guard<std::mutex> lock(link->flightMutex_);
                link->flight_.newSession();
            }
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
    static void onPublish(mosquitto*, void* self, int mid) {
        auto* link = static_cast<MosquittoLink*>(self);
        {
            std::lock_guard<std::mutex> lock(link->flightMutex_);
            link->flight_.finished(mid);
        }
        link->progress_.notify_all();
    }
    static void onLog(mosquitto*, void* self, int level, const char* text) {
        static_cast<MosquittoLink*>(self)->lastError_.keep(level, text);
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
    MosquittoErrorLine lastError_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> ending_{false};
    std::atomic<bool> ended_{false};
    std::atomic<long> sessions_{0};
    // Taken alone, never around a call into the library, whose thread takes it in the callbacks.
    mutable std::mutex flightMutex_;
    InFlight flight_;
    // The thread's own, and the callbacks', which run on it.
    int failures_ = 0;
    int refusal_ = 0;
    int disconnectReason_ = 0;
    std::chrono::steady_clock::time_point sessionStart_{};
    bool leaked_ = false;
};

bool MosquittoLink::setUp(BrokerSettings& settings, std::string& problem) {
    mosq_ = newMosquittoClient(settings, this, problem);
    if (mosq_ == nullptr) return false;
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
    return setMosquittoAccess(mosq_, settings, problem);
}

Handover MosquittoLink::publish(const BrokerMessage& message) {
    if (!connected_.load() || ending_.load()) return Handover::NotNow;
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), qos_, message.retain);
    if (rc == MOSQ_ERR_SUCCESS) {
        std::lock_guard<std::mutex> lock(flightMutex_);
        flight_.handed(mid);
        return Handover::Taken;
    }
    return rc == MOSQ_ERR_OVERSIZE_PACKET ? Handover::Refused : Handover::NotNow;
}

std::string MosquittoLink::failureText(int rc) {
    const std::string libraryError = lastError_.take();
    if (refusal_ != 0) {
        const int code = refusal_;
        refusal_ = 0;
        return "отказ: " + connackText(code);
    }
    // Its own deadline for CONNACK, unless the library said why first.
    if (rc == MOSQ_ERR_TIMEOUT && libraryError.find("certificate") == std::string::npos)
        return "брокер не ответил на подключение";
    return connectionFailureText(rc, libraryError);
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
