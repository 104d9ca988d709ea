// The gateway's events on disk until the broker has acknowledged them, so that a killed gateway, or
// a station without power, sends them when it runs again. A file of records appended one by one
// (each with its length and a checksum), one for each event and one each time the events up to one
// of them are done with (acknowledged, or dropped as the oldest of a full queue); read at the start,
// a torn last record cut off, then written again whole with only the waiting events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli/gateway/BrokerLink.h"
#include "pc/Clock.h"
#include "pc/SpoolFile.h"

namespace zorvad::cli {

class Spool {
public:
    // What became of opening one.
    struct Opening {
        std::unique_ptr<Spool> spool;
        std::vector<std::string> notes;  // what the reading found, a line each (Russian, UTF-8)
        std::string problem;             // why there is no spool
        bool busy = false;               // another gateway holds it
    };

    // Opens `path`, creating it; its waiting events (at most `limit`, the newest) go out first. A
    // spool that is not one, or is damaged inside, is kept aside under another name and said.
    static Opening open(const std::string& path, std::size_t limit);

    Spool(std::unique_ptr<pc::SpoolFile> file, std::string path, std::size_t limit);

    // A new event, on disk at once (the oldest waiting one dropped and counted when the queue is full).
    void add(BrokerMessage message);
    // The next event to hand to the link, nullptr when every waiting one is handed.
    const BrokerMessage* next() const;
    void handed() { ++handed_; }
    // Every handed event is acknowledged: they are done with.
    void confirm();
    // A new session: what was handed and not acknowledged goes again.
    void rewind() { handed_ = 0; }
    // Between polls: to the disk itself once a second when something was written, in the background.
    void step(pc::Nanoseconds now);
    // To the disk itself now, waiting for it (the orderly end).
    void sync();

    std::size_t queued() const { return waiting_.size(); }
    long dropped() const { return dropped_; }
    // Write failures since the last call, a line each.
    std::vector<std::string> takeNotes();

    // The bytes of one record, as the file holds it (for the tests' damaged files too).
    static std::string eventRecord(std::uint64_t id, const BrokerMessage& message);
    static std::string doneRecord(std::uint64_t id);
    static const char kMagic[9];

private:
    struct Waiting {
        std::uint64_t id;
        BrokerMessage message;
    };

    void write(const std::string& record);
    void done(std::uint64_t through);
    void syncing(bool wait);
    bool compact();

    std::unique_ptr<pc::SpoolFile> file_;
    std::string path_;
    std::size_t limit_;
    std::deque<Waiting> waiting_;
    std::size_t handed_ = 0;  // the first handed_ of waiting_ are with the link
    std::uint64_t nextId_ = 1;
    long dropped_ = 0;
    long deadRecords_ = 0;  // records of events done with, and the done records themselves
    bool unsynced_ = false;
    bool failing_ = false;  // the last write failed: said once, tried again each time
    pc::Nanoseconds lastSync_ = 0;
    std::vector<std::string> notes_;

    friend struct SpoolReading;
};

}  // namespace zorvad::cli
