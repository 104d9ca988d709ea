/*
 * Reads topics from an MQTT broker on libmosquitto's own thread and hands the messages to the
 * caller through a queue. The factory sets up the client, start() begins connecting, and from then
 * on the callbacks fill `messages_` and `notes_` under one mutex while take() and takeNotes()
 * empty them. Each successful connection subscribes to the filters and last to a marker topic,
 * whose SUBACK turns caughtUp() true. The thread must end before the client is destroyed, so the
 * destructor calls finish() first.
 */
#include "cli/gateway/mqtt/MosquittoSubscriber.h"

#include <mosquitto.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "cli/gateway/mqtt/MosquittoSetup.h"

namespace zorvad::cli {

namespace {

constexpr int kKeepaliveSeconds = 30;
constexpr unsigned kFirstPause = 1, kLongestPause = 30;
constexpr std::size_t kMostNotes = 64;
// A filter no gateway's topic matches (they have at most five levels): its SUBACK comes after every
// retained message of the filters asked for before it, so it says when they are all in.
constexpr const char* kMarkerLevels = "/zorvad-fleet/caught/up/marker/level";

class MosquittoSubscriber final : public BrokerSubscriber {
public:
    MosquittoSubscriber(const BrokerSettings& settings, std::vector<std::string> filters)
        : url_(brokerUrl(settings.address)), address_(settings.address), filters_(std::move(filters)) {
        const std::string& first = filters_.empty() ? std::string("zorvad") : filters_.front();
        // The marker is built on the first filter's part before any wildcard: zorvad/+/state gives
        // zorvad/ and, once the doubled slash is gone, zorvad/zorvad-fleet/caught/up/marker/level.
        // A filter that starts with a wildcard leaves just the marker's levels, whose leading
        // slash is cut below.
        marker_ = first.substr(0, first.find_first_of("+#")) + kMarkerLevels;
        while (marker_.find("//") != std::string::npos) marker_.erase(marker_.find("//"), 1);
        if (marker_.front() == '/') marker_.erase(0, 1);
    }
    ~MosquittoSubscriber() override {
        finish();
        if (mosq_ != nullptr) mosquitto_destroy(mosq_);
    }
    MosquittoSubscriber(const MosquittoSubscriber&) = delete;
    MosquittoSubscriber& operator=(const MosquittoSubscriber&) = delete;

    bool setUp(BrokerSettings& settings, std::string& problem);

    void start() override {
        const int rc = mosquitto_connect_async(mosq_, address_.host.c_str(), address_.port, kKeepaliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) note(failureText(rc));
        if (mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS) running_ = true;
    }
    std::vector<ReceivedMessage> take(std::chrono::milliseconds most) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Notes wake the caller too, so the result may be empty before `most` has passed; they
        // stay queued for takeNotes().
        arrived_.wait_for(lock, most, [&] { return !messages_.empty() || !notes_.empty(); });
        std::vector<ReceivedMessage> taken(std::make_move_iterator(messages_.begin()),
                                           std::make_move_iterator(messages_.end()));
        messages_.clear();
        return taken;
    }
    bool connected() const override { return connected_.load(); }
    bool caughtUp() const override { return caughtUp_.load(); }
    std::vector<std::string> takeNotes() override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> notes(notes_.begin(), notes_.end());
        notes_.clear();
        return notes;
    }
    void finish() override {
        if (!running_) return;
        // Cleared before the disconnect so that onDisconnect stays silent about an ending that was
        // asked for.
        running_ = false;
        mosquitto_disconnect(mosq_);
        // Without force this waits for the thread to end, which it does only because the
        // disconnect was asked for first.
        mosquitto_loop_stop(mosq_, false);
    }

private:
    void note(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Once 64 notes are held newer ones are dropped, so a long outage cannot grow the
            // queue and its first notes stay.
            if (notes_.size() < kMostNotes) notes_.push_back("zorvad-cli: брокер " + url_ + ": " + std::move(text));
        }
        arrived_.notify_all();
    }
    std::string failureText(int rc) { return connectionFailureText(rc, lastError_.take()); }

    static void onConnect(mosquitto* mosq, void* self, int code) {
        auto* reader = static_cast<MosquittoSubscriber*>(self);
        if (code != 0) {
            reader->note("отказ: " + connackText(code));
            return;
        }
        // The session is clean, so the broker forgets the subscriptions with each connection: they
        // are asked for again, and the retained messages come anew.
        reader->caughtUp_.store(false);
        for (const std::string& filter : reader->filters_) mosquitto_subscribe(mosq, nullptr, filter.c_str(), 0);
        int marker = 0;
        mosquitto_subscribe(mosq, &marker, reader->marker_.c_str(), 0);
        // This callback runs on the thread that also reads the SUBACK, so the id is in place
        // before onSubscribe can compare it.
        reader->markerMid_.store(marker);
        reader->connected_.store(true);
        reader->note("связь есть");
    }
    static void onDisconnect(mosquitto*, void* self, int rc) {
        auto* reader = static_cast<MosquittoSubscriber*>(self);
        // The old value tells a lost connection from an attempt that never succeeded; only the
        // latter uses up the library's error line.
        const bool was = reader->connected_.exchange(false);
        if (!reader->running_) return;
        reader->note(was ? std::string("связь потеряна") : reader->failureText(rc));
    }
    static void onSubscribe(mosquitto*, void* self, int mid, int, const int*) {
        auto* reader = static_cast<MosquittoSubscriber*>(self);
        if (mid == reader->markerMid_.load()) {
            reader->caughtUp_.store(true);
            reader->arrived_.notify_all();
        }
    }
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message) {
        auto* reader = static_cast<MosquittoSubscriber*>(self);
        // The library frees its message after the callback, so topic and payload are copied; the
        // payload goes by its length since it may hold zero bytes.
        ReceivedMessage received;
        received.topic = message->topic != nullptr ? message->topic : "";
        if (message->payload != nullptr && message->payloadlen > 0)
            received.payload.assign(static_cast<const char*>(message->payload),
                                    static_cast<std::size_t>(message->payloadlen));
        received.retained = message->retain;
        {
            std::lock_guard<std::mutex> lock(reader->mutex_);
            reader->messages_.push_back(std::move(received));
        }
        reader->arrived_.notify_all();
    }
    static void onLog(mosquitto*, void* self, int level, const char* text) {
        static_cast<MosquittoSubscriber*>(self)->lastError_.keep(level, text);
    }

    std::string url_;
    BrokerAddress address_;
    std::vector<std::string> filters_;
    std::string marker_;
    mosquitto* mosq_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<ReceivedMessage> messages_;
    std::deque<std::string> notes_;
    MosquittoErrorLine lastError_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> caughtUp_{false};
    std::atomic<int> markerMid_{-1};
    std::atomic<bool> running_{false};
};

bool MosquittoSubscriber::setUp(BrokerSettings& settings, std::string& problem) {
    mosq_ = newMosquittoClient(settings, this, problem);
    if (mosq_ == nullptr) return false;
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_reconnect_delay_set(mosq_, kFirstPause, kLongestPause, true);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_subscribe_callback_set(mosq_, onSubscribe);
    mosquitto_message_callback_set(mosq_, onMessage);
    mosquitto_log_callback_set(mosq_, onLog);
    return setMosquittoAccess(mosq_, settings, problem);
}

}  // namespace

std::unique_ptr<BrokerSubscriber> makeMosquittoSubscriber(BrokerSettings& settings,
                                                          const std::vector<std::string>& filters,
                                                          std::string& problem) {
    auto reader = std::make_unique<MosquittoSubscriber>(settings, filters);
    // A failed setup destroys the half-made reader: finish() returns at once as nothing runs, and
    // the client is freed if there was one.
    if (!reader->setUp(settings, problem)) return nullptr;
    return reader;
}

}  // namespace zorvad::cli
