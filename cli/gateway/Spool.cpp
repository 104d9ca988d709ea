/*
 * Keeps a queue of events in memory and mirrors it in a log file, so that a later run can pick up
 * the unacknowledged ones. Spool::open reads the log through SpoolReading, trims the queue to its
 * limit and rewrites the file. From then on add() appends event records, next() and handed() move
 * through the queue, and confirm() removes the handed front and appends a done record. Ids only
 * rise along the queue, so one done id retires everything up to it. handed() may be called only
 * after next() gave an event, because confirm() uses the count as an index.
 */
#include "cli/gateway/Spool.h"

#include <array>
#include <optional>

namespace zorvad::cli {

namespace {

constexpr std::size_t kHeader = 8;             // length and checksum, four bytes each
constexpr std::size_t kLargestBody = 1 << 20;  // far above any event, far below a damaged length
constexpr long kLeastDeadForCompaction = 1024;
constexpr pc::Nanoseconds kSyncInterval = pc::kSecond;
constexpr char kEventRecord = 'E';
constexpr char kDoneRecord = 'D';

// One entry for each byte value, worked out at compile time, so that crc32 needs one lookup per
// byte instead of eight shifts.
constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = crcTable();

std::uint32_t crc32(std::string_view data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char byte : data) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first whatever the machine's own order: 258 in two bytes is 2, then 1.
void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFFu);
}

// The caller checks that the bytes are there. The cast to unsigned char matters: a negative char
// would otherwise set all the higher bits of the value.
std::uint64_t numberAt(std::string_view data, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(k)]);
    return value;
}

// The checksum covers the body only; the reader tests the length by its range and by the bytes
// left.
std::string record(const std::string& body) {
    std::string out;
    putNumber(out, body.size(), 4);
    putNumber(out, crc32(body), 4);
    return out + body;
}

bool allZero(std::string_view data) { return data.find_first_not_of('\0') == std::string_view::npos; }

}  // namespace

const char Spool::kMagic[9] = "ZVSPOOL1";

// Kind, id, topic length, topic, and the payload as whatever remains. Topic "a/b" with payload
// "on" makes a body of 1+8+2+3+2 = 16 bytes and a record of 24.
std::string Spool::eventRecord(std::uint64_t id, const BrokerMessage& message) {
    std::string body(1, kEventRecord);
    putNumber(body, id, 8);
    putNumber(body, message.topic.size(), 2);
    return record(body + message.topic + message.payload);
}

std::string Spool::doneRecord(std::uint64_t id) {
    std::string body(1, kDoneRecord);
    putNumber(body, id, 8);
    return record(body);
}

// What a spool's bytes hold: the events not yet done with, and where and why the reading stopped.
struct SpoolReading {
    std::deque<Spool::Waiting> events;
    std::uint64_t highestId = 0;
    std::size_t torn = 0;  // bytes of a last record cut short, left out
    // Set when reading stopped at something a cut-off write does not explain; the events read
    // before it are still used.
    std::optional<std::string> damage;

    explicit SpoolReading(std::string_view data) {
        const std::size_t magic = sizeof Spool::kMagic - 1;
        // A file cut short within its first bytes counts as torn if they begin the magic. A new,
        // empty file comes here too, with torn at 0 and so without a note.
        if (data.size() < magic) {
            if (std::string_view(Spool::kMagic, data.size()) != data) damage = "это не спул шлюза";
            torn = data.size();
            return;
        }
        if (data.substr(0, magic) != std::string_view(Spool::kMagic, magic)) {
            damage = "это не спул шлюза";
            return;
        }
        std::size_t at = magic;
        std::uint64_t doneThrough = 0;
        while (at < data.size()) {
            const std::string_view rest = data.substr(at);
            // A tail of nothing but zeros is dropped as unfinished; without this test it would be
            // reported as damage for its length of 0.
            if (rest.size() < kHeader || allZero(rest)) {
                torn = rest.size();
                break;
            }
            const std::size_t length = numberAt(rest, 0, 4);
            // Tested before the bytes left are compared, or a damaged, huge length would pass for
            // a record cut short.
            if (length == 0 || length > kLargestBody) {
                damage = "запись неправильной длины на смещении " + std::to_string(at);
                break;
            }
            if (rest.size() - kHeader < length) {
                torn = rest.size();
                break;
            }
            const std::string_view body = rest.substr(kHeader, length);
            if (crc32(body) != numberAt(rest, 4, 4)) {
                // A record damaged at the very end is one the last run was writing; elsewhere, damage.
                if (rest.size() == kHeader + length) {
                    torn = rest.size();
                } else {
                    damage = "неверная контрольная сумма на смещении " + std::to_string(at);
                }
                break;
            }
            if (!take(body, doneThrough)) {
                damage = "непонятная запись на смещении " + std::to_string(at);
                break;
            }
            at += kHeader + length;
        }
        while (!events.empty() && events.front().id <= doneThrough) events.pop_front();
        // Done ids count as used: events 1 to 3 and a done record for 5 make the next id 6.
        if (doneThrough > highestId) highestId = doneThrough;
    }

    // Takes one record whose checksum held; false for a kind, size or id that does not fit. Event
    // ids must rise strictly, since finished events are removed from the front until a higher id
    // is met.
    bool take(std::string_view body, std::uint64_t& doneThrough) {
        if (body.size() < 9) return false;
        const std::uint64_t id = numberAt(body, 1, 8);
        if (body[0] == kDoneRecord && body.size() == 9) {
            if (id > doneThrough) doneThrough = id;
            while (!events.empty() && events.front().id <= doneThrough) events.pop_front();
            return true;
        }
        if (body[0] != kEventRecord || body.size() < 11) return false;
        const std::size_t topicSize = numberAt(body, 9, 2);
        // The topic length is held against the body first, because substr throws when it starts
        // past the end.
        if (body.size() < 11 + topicSize || id <= highestId) return false;
        highestId = id;
        events.push_back({id, BrokerMessage{std::string(body.substr(11, topicSize)),
                                            std::string(body.substr(11 + topicSize)), false}});
        return true;
    }
};

// Returns either a spool, perhaps with notes, or a problem and no spool. Damage alone does not
// fail the opening: the old file is renamed and the events read from it carry on.
Spool::Opening Spool::open(const std::string& path, std::size_t limit) {
    Opening opening;
    pc::SpoolOpen outcome{};
    std::string reason;
    auto file = pc::openSpoolFile(path, outcome, reason);
    if (!file) {
        opening.busy = outcome == pc::SpoolOpen::Busy;
        opening.problem = opening.busy ? "спул " + path + " уже занят другим шлюзом"
                                       : "спул " + path + " не открылся: " + reason;
        return opening;
    }
    std::string data;
    if (!file->readAll(data, reason)) {
        opening.problem = "спул " + path + " не читается: " + reason;
        return opening;
    }
    SpoolReading reading(data);
    if (reading.damage) {
        std::string aside = path + ".damaged";
        for (int k = 2; pc::pathExists(aside) && k < 1000; ++k) aside = path + ".damaged-" + std::to_string(k);
        // Has to come before compact(), which writes the spool anew.
        if (!pc::renameAside(path, aside, reason)) {
            opening.problem = "спул " + path + " повреждён (" + *reading.damage +
                              "), а отложить его не удалось: " + reason;
            return opening;
        }
        opening.notes.push_back("спул " + path + " повреждён (" + *reading.damage + "): он сохранён как " + aside +
                                ", отправятся " + std::to_string(reading.events.size()) +
                                " событий, прочитанных до повреждения");
    } else if (reading.torn > 0) {
        opening.notes.push_back("спул " + path + ": недописанная последняя запись (" + std::to_string(reading.torn) +
                                " байт) отброшена");
    }
    auto spool = std::make_unique<Spool>(std::move(file), path, limit);
    spool->nextId_ = reading.highestId + 1;
    spool->waiting_ = std::move(reading.events);
    // The oldest go first: five events with a limit of 3 lose two. They need no done records, as
    // the rewrite below leaves them out.
    while (spool->waiting_.size() > limit) {
        spool->waiting_.pop_front();
        ++spool->dropped_;
    }
    if (spool->dropped_ > 0)
        opening.notes.push_back("спул " + path + ": " + std::to_string(spool->dropped_) +
                                " самых старых событий сверх --mqtt-queue отброшены");
    if (!spool->waiting_.empty())
        opening.notes.push_back("спул " + path + ": " + std::to_string(spool->waiting_.size()) +
                                " событий прошлого запуска ждут отправки");
    // Written again whole: what follows is appended to a file with nothing torn or damaged in it.
    if (!spool->compact()) {
        // back() has an element here, because compact() adds a note whenever it returns false.
        opening.problem = "спул " + path + " не записывается: " + spool->notes_.back();
        return opening;
    }
    opening.spool = std::move(spool);
    return opening;
}

Spool::Spool(std::unique_ptr<pc::SpoolFile> file, std::string path, std::size_t limit)
    : file_(std::move(file)), path_(std::move(path)), limit_(limit) {}

// A failed append leaves the event in the queue in memory. One note is made for a run of failures,
// and the next append that succeeds ends the run.
void Spool::write(const std::string& text) {
    std::string reason;
    if (file_->append(text.data(), text.size(), reason)) {
        unsynced_ = true;
        failing_ = false;
        return;
    }
    if (!failing_) notes_.push_back("спул " + path_ + " не записывается (" + reason + "): события только в памяти");
    failing_ = true;
}

void Spool::add(BrokerMessage message) {
    if (limit_ == 0) {
        ++dropped_;
        return;
    }
    const std::uint64_t id = nextId_++;
    // Before the message is moved into the queue, which would leave nothing certain to write.
    write(eventRecord(id, message));
    waiting_.push_back({id, std::move(message)});
    if (waiting_.size() > limit_) {
        const std::uint64_t oldest = waiting_.front().id;
        waiting_.pop_front();
        // The dropped event was a handed one if any were, so the count moves with the queue. With
        // a limit of 3 and 2 handed, a fourth event leaves 1 handed, and next() still gives the
        // third.
        if (handed_ > 0) --handed_;
        ++dropped_;
        // After the removal, since done() may compact and would otherwise write the dropped event
        // again.
        done(oldest);
    }
}

// The pointer is into the queue itself: add() may drop that event and confirm() may erase it.
const BrokerMessage* Spool::next() const { return handed_ < waiting_.size() ? &waiting_[handed_].message : nullptr; }

void Spool::confirm() {
    // With nothing handed there is no last id to read and no done record to write.
    if (handed_ == 0) return;
    const std::uint64_t through = waiting_[handed_ - 1].id;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(handed_));
    deadRecords_ += static_cast<long>(handed_);
    handed_ = 0;
    done(through);
}

void Spool::done(std::uint64_t through) {
    write(doneRecord(through));
    deadRecords_ += 2;  // the done record, and the event it ends at least
    // Both conditions must hold: with 100 waiting it takes 1024 dead records, with 600 waiting
    // 1201. If the rewrite fails the count stays, so the next done record tries again.
    if (deadRecords_ >= kLeastDeadForCompaction && deadRecords_ > 2 * static_cast<long>(waiting_.size())) compact();
}

bool Spool::compact() {
    std::string data(kMagic, sizeof kMagic - 1);
    // Handed events that are not yet confirmed are written too, under their old ids, so that a
    // restart sends them again.
    for (const Waiting& event : waiting_) data += eventRecord(event.id, event.message);
    std::string reason;
    if (!file_->replace(data.data(), data.size(), reason)) {
        notes_.push_back("спул " + path_ + " не переписывается (" + reason + ")");
        return false;
    }
    deadRecords_ = 0;
    unsynced_ = false;
    return true;
}

void Spool::step(pc::Nanoseconds now) {
    if (!unsynced_ || now - lastSync_ < kSyncInterval) return;
    // Set even if the sync then fails, so a failing disk is tried once per interval and not at
    // every poll.
    lastSync_ = now;
    syncing(false);
}

void Spool::sync() { syncing(true); }

void Spool::syncing(bool wait) {
    // A waiting call goes on even with nothing marked unsynced, because step() clears that mark
    // after a call that did not wait.
    if (!unsynced_ && !wait) return;
    std::string reason;
    if (file_->sync(reason, wait)) {
        unsynced_ = false;
    } else if (!failing_) {
        notes_.push_back("спул " + path_ + " не сохраняется на диск (" + reason + ")");
        // Shared with write(): a sync that fails during a run of failed writes adds no second
        // note.
        failing_ = true;
    }
}

std::vector<std::string> Spool::takeNotes() {
    std::vector<std::string> notes;
    notes.swap(notes_);
    return notes;
}

}  // namespace zorvad::cli
