/*
 * Writes classic pcap records, and reads pcap and pcapng back as records of the line. start() must
 * succeed before next(): it takes the file header and settles the file kind, by which next() goes
 * to classic() or block(), and the byte order, by which u16() and u32() read numbers. Both paths
 * end in packet(), which splits the direction byte from the data and keeps the time. broken() and
 * cut() set the problem text and give Broken; cut() also marks the file as ending too early.
 */
#include "capture/PcapFile.h"

#include <limits>

namespace capture {

namespace {

constexpr std::uint32_t kMagicMicro = 0xA1B2C3D4;
constexpr std::uint32_t kMagicNano = 0xA1B23C4D;
// The same in either byte order (0A 0D 0D 0A), so it can be compared before the order is known.
constexpr std::uint32_t kSectionBlock = 0x0A0D0D0A;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint16_t kMajor = 2, kMinor = 4;
constexpr std::uint32_t kSnapLength = 65535;
// Our packets are a few dozen bytes; anything far beyond is a damaged file, not a longer packet.
constexpr std::uint32_t kLongestPacket = 262144;
constexpr std::uint32_t kLongestBlock = 1 << 24;
// A quarter of the 64-bit range: a time clamped to it leaves room for adding and subtracting byte
// times.
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max() / 4;

void put32(std::string& out, std::uint32_t v) {
    // Low byte first on any host: 147 goes out as 93 00 00 00.
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

std::uint32_t little32(std::string_view s) {
    std::uint32_t v = 0;
    // The cast matters: a plain char of 0x80 or more may be negative and would set all the higher
    // bits.
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(s[static_cast<std::size_t>(k)]);
    return v;
}

struct LinkName {
    std::uint32_t type;
    const char* name;
};
constexpr LinkName kLinkNames[] = {
    {0, "NULL"},        {1, "ETHERNET"},
    {101, "RAW"},       {105, "IEEE802_11"},
    {113, "LINUX_SLL"}, {127, "IEEE802_11_RADIOTAP"},
    {189, "USB_LINUX"}, {220, "USB_LINUX_MMAPPED"},
    {228, "IPV4"},      {229, "IPV6"},
    {249, "USBPCAP"},   {276, "LINUX_SLL2"},
};

}  // namespace

std::string pcapHeader() {
    std::string header;
    put32(header, kMagicMicro);
    put16(header, kMajor);
    put16(header, kMinor);
    put32(header, 0);  // time zone
    put32(header, 0);  // accuracy
    put32(header, kSnapLength);
    put32(header, kLinkType);
    return header;
}

std::string pcapPacket(Way way, const std::vector<std::uint8_t>& bytes, std::int64_t epochMicroseconds) {
    // The seconds field is unsigned, so a time before the epoch would turn into one far in the
    // future.
    if (epochMicroseconds < 0) epochMicroseconds = 0;
    // The direction byte counts: a 23-byte frame makes a packet of 24. The length is written
    // twice, as captured and as original, since nothing is left out.
    const auto length = static_cast<std::uint32_t>(bytes.size() + 1);
    std::string record;
    // 1,500,000 microseconds are written as 1 and 500,000.
    put32(record, static_cast<std::uint32_t>(epochMicroseconds / 1'000'000));
    put32(record, static_cast<std::uint32_t>(epochMicroseconds % 1'000'000));
    put32(record, length);
    put32(record, length);
    record += static_cast<char>(way);
    record.append(bytes.begin(), bytes.end());
    return record;
}

std::string linkTypeName(std::uint32_t linkType) {
    // The sixteen user types: 147 gives USER0, 162 gives USER15.
    if (linkType >= 147 && linkType <= 162) return "USER" + std::to_string(linkType - 147);
    for (const LinkName& n : kLinkNames)
        if (n.type == linkType) return n.name;
    return "";
}

namespace {

// Why a file of another link type is not a record of the line: "тип канала 1 (ETHERNET), а не 147 ...".
std::string otherLinkProblem(std::uint32_t link) {
    const std::string name = linkTypeName(link);
    return "тип канала " + std::to_string(link) + (name.empty() ? "" : " (" + name + ")") +
           ", а не 147 (USER0) линии КУ ТРК";
}

}  // namespace

bool looksLikePcap(ByteInput& input) {
    const std::string_view head = input.peek(4);
    if (head.size() < 4) return false;
    const std::uint32_t m = little32(head);
    for (std::uint32_t magic : {kMagicMicro, kMagicNano, kSectionBlock})
        if (m == magic || m == __builtin_bswap32(magic)) return true;
    return false;
}

// Numbers are read as little-endian and swapped for a big-endian file, so bigEndian_ must be
// settled before the first call.
std::uint32_t PcapReader::u32(const std::string& s, std::size_t at) const {
    const std::uint32_t v = little32(std::string_view(s).substr(at, 4));
    return bigEndian_ ? __builtin_bswap32(v) : v;
}
std::uint16_t PcapReader::u16(const std::string& s, std::size_t at) const {
    const auto v = static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1])
                                                                                     << 8);
    return bigEndian_ ? __builtin_bswap16(v) : v;
}

PcapReader::Result PcapReader::broken(const std::string& what, long long offset) {
    problem_ = what + " (байт " + std::to_string(offset) + ")";
    return Result::Broken;
}

PcapReader::Result PcapReader::cut(long long offset) {
    cut_ = true;
    problem_ = "файл оборван: запись с байта " + std::to_string(offset) + " не дописана";
    return Result::Broken;
}

bool PcapReader::start() {
    const long long at = input_.offset();
    std::string head;
    if (!input_.take(4, head)) {
        broken("нет заголовка файла", at);
        return false;
    }
    const std::uint32_t m = little32(head);
    if (m == kSectionBlock) {
        ng_ = true;
        std::string rest;
        if (!input_.take(8, rest)) {
            cut(at);
            return false;
        }
        return section(head + rest);
    }
    // The magic was read as little-endian, so finding it swapped means a big-endian file.
    bigEndian_ = m == __builtin_bswap32(kMagicMicro) || m == __builtin_bswap32(kMagicNano);
    nanoseconds_ = m == kMagicNano || m == __builtin_bswap32(kMagicNano);
    std::string rest;
    // The 24-byte header less the magic: the version is at 0 of what is left, the link type at 16.
    if (!input_.take(20, rest)) {
        cut(at);
        return false;
    }
    if (u16(rest, 0) != kMajor) {
        broken("версия pcap " + std::to_string(u16(rest, 0)) + ", нужна 2", at);
        return false;
    }
    // The top four bits are not part of the link type.
    const std::uint32_t link = u32(rest, 16) & 0x0FFFFFFF;
    if (link != kLinkType) {
        problem_ = otherLinkProblem(link);
        return false;
    }
    return true;
}

// The section header's first 12 bytes are in `head`: its byte order, and the rest of the block.
bool PcapReader::section(const std::string& head) {
    // Both callers have taken exactly 12 bytes of the block by now, and messages name the block's
    // first byte.
    const long long at = input_.offset() - 12;
    const std::uint32_t order = little32(std::string_view(head).substr(8, 4));
    if (order != kByteOrderMagic && order != __builtin_bswap32(kByteOrderMagic)) {
        broken("нет метки порядка байтов pcapng", at);
        return false;
    }
    // Set before the length is read, as u32() already depends on it.
    bigEndian_ = order != kByteOrderMagic;
    const std::uint32_t length = u32(head, 4);
    if (length < 28 || length % 4 != 0 || length > kLongestBlock) {
        broken("неправильная длина блока pcapng", at);
        return false;
    }
    if (!input_.skip(length - 12)) {
        cut(at);
        return false;
    }
    // Interface numbers start again from 0 in each section, so a packet must not find an interface
    // of the section before.
    interfaces_.clear();
    return true;
}

bool PcapReader::interface(const std::string& body) {
    const long long at = input_.offset();
    if (body.size() < 8) {
        broken("короткое описание интерфейса pcapng", at);
        return false;
    }
    const std::uint32_t link = u16(body, 0);
    if (link != kLinkType) {
        problem_ = otherLinkProblem(link);
        return false;
    }
    Interface i;
    // Options: code, length, value padded to 4 bytes.
    for (std::size_t k = 8; k + 4 <= body.size();) {
        const std::uint16_t code = u16(body, k);
        const std::uint16_t length = u16(body, k + 2);
        const std::size_t value = k + 4;
        // Code 0 ends the options. A length running past the body ends them too, without an error,
        // and the interface keeps what was read so far.
        if (code == 0 || value + length > body.size()) break;
        // The time resolution: the high bit chooses powers of two over powers of ten, the other
        // seven bits are the exponent. 6 means microseconds, 0x8A means 1/1024 of a second.
        if (code == 9 && length >= 1) {
            const auto r = static_cast<std::uint8_t>(body[value]);
            i.powerOfTwo = (r & 0x80) != 0;
            i.exponent = r & 0x7F;
        }
        if (code == 8 && length >= 8) {
            std::uint64_t speed = u32(body, value);
            speed |= static_cast<std::uint64_t>(u32(body, value + 4)) << 32;
            // The halves were joined low first, but a big-endian file has the high one first, so
            // they change places.
            if (bigEndian_) speed = speed >> 32 | speed << 32;
            // Any other speed is passed over and leaves baud_ as it was.
            if (speed == 2400 || speed == 4800 || speed == 9600 || speed == 19200) baud_ = static_cast<int>(speed);
        }
        // On to the next option past the padding: a value of 1 byte takes up 4, one of 8 takes up
        // 8.
        k = value + (length + 3u) / 4u * 4u;
    }
    interfaces_.push_back(i);
    return true;
}

std::int64_t PcapReader::toNanoseconds(const Interface& i, std::uint64_t units) const {
    // 64 bits of units times 10^9 need up to 94 bits, hence the wider type until the clamp at the
    // end.
    unsigned __int128 ns = 0;
    if (i.powerOfTwo) {
        const int e = i.exponent > 63 ? 63 : i.exponent;
        // With exponent 10, 512 units are 512 * 10^9 / 1024 = 500,000,000 ns.
        ns = (static_cast<unsigned __int128>(units) * 1'000'000'000u) >> e;
    } else if (i.exponent <= 9) {
        unsigned __int128 scale = 1;
        // Exponent 6 takes three steps to a scale of 1000; exponent 9 takes none.
        for (int k = i.exponent; k < 9; ++k) scale *= 10;
        ns = static_cast<unsigned __int128>(units) * scale;
    } else {
        ns = units;
        // Units finer than a nanosecond: with exponent 12, 5,000 units become 5 ns and any
        // remainder is dropped.
        for (int k = 9; k < i.exponent && ns > 0; ++k) ns /= 10;
    }
    return ns > static_cast<unsigned __int128>(kLatest) ? kLatest : static_cast<std::int64_t>(ns);
}

PcapReader::Result PcapReader::packet(const std::string& data, std::int64_t at, Record& record) {
    ++packets_;
    if (data.empty()) return broken("пустой пакет " + std::to_string(packets_), input_.offset());
    const char way = data[0];
    if (way != '>' && way != '<' && way != '?')
        return broken("пакет " + std::to_string(packets_) + " начинается не с направления (>, <, ?)", input_.offset());
    record.way = static_cast<Way>(way);
    record.bytes.assign(data.begin() + 1, data.end());
    record.stamp = Stamp::LastByte;
    record.at = at;
    // Kept for a simple packet that may follow.
    lastAt_ = at;
    return Result::Record;
}

PcapReader::Result PcapReader::classic(Record& record) {
    const long long at = input_.offset();
    // An input that ends between packets is End; one that ends after the packet's first byte goes
    // to cut().
    if (input_.atEnd()) return input_.failed() ? broken("файл не читается", at) : Result::End;
    std::string head;
    if (!input_.take(16, head)) return cut(at);
    const std::uint32_t length = u32(head, 8);
    if (length > kLongestPacket) return broken("длина пакета " + std::to_string(length), at);
    std::string data;
    if (!input_.take(length, data)) return cut(at);
    const std::int64_t seconds = u32(head, 0);
    const std::int64_t fraction = u32(head, 4);
    // 32 bits of seconds times 10^9 stay below 4.3 * 10^18, within the signed 64-bit range.
    return packet(data, seconds * 1'000'000'000 + (nanoseconds_ ? fraction : fraction * 1000), record);
}

PcapReader::Result PcapReader::block(Record& record) {
    for (;;) {
        const long long at = input_.offset();
        if (input_.atEnd()) return input_.failed() ? broken("файл не читается", at) : Result::End;
        std::string head;
        if (!input_.take(8, head)) return cut(at);
        // Asked before any u32(): a new section may change the byte order, and its length cannot
        // be read until section() has settled that.
        if (little32(head) == kSectionBlock) {
            std::string rest;
            if (!input_.take(4, rest)) return cut(at);
            if (!section(head + rest)) return Result::Broken;
            continue;
        }
        const std::uint32_t type = u32(head, 0);
        const std::uint32_t length = u32(head, 4);
        // The type, the length and the length repeated at the end make 12 bytes, so the
        // subtraction below cannot wrap.
        if (length < 12 || length % 4 != 0 || length > kLongestBlock)
            return broken("неправильная длина блока pcapng " + std::to_string(length), at);
        std::string body;
        if (!input_.take(length - 12, body)) return cut(at);
        std::string tail;
        if (!input_.take(4, tail)) return cut(at);
        if (u32(tail, 0) != length) return broken("длины блока pcapng не совпадают", at);
        if (type == kInterfaceBlock) {
            if (!interface(body)) return Result::Broken;
            continue;
        }
        if (type == kEnhancedPacketBlock) {
            if (body.size() < 20) return broken("короткий блок пакета pcapng", at);
            const std::uint32_t id = u32(body, 0);
            if (id >= interfaces_.size()) return broken("пакет неописанного интерфейса " + std::to_string(id), at);
            // The high half of the time comes first in either byte order.
            const std::uint64_t units = static_cast<std::uint64_t>(u32(body, 4)) << 32 | u32(body, 8);
            const std::uint32_t captured = u32(body, 12);
            // The body is known to hold 20 bytes here, so this subtraction cannot wrap either.
            if (captured > body.size() - 20) return broken("длина пакета pcapng за пределами блока", at);
            return packet(body.substr(20, captured), toNanoseconds(interfaces_[id], units), record);
        }
        if (type == kSimplePacketBlock) {
            if (body.size() < 4 || interfaces_.empty()) return broken("простой пакет pcapng без интерфейса", at);
            const std::uint32_t original = u32(body, 0);
            // The original length leaves out the padding at the end of the block; the minimum
            // covers a packet stored shorter than it was.
            const std::size_t captured = std::min<std::size_t>(original, body.size() - 4);
            // A simple packet has no time: it keeps the one before it.
            return packet(body.substr(4, captured), lastAt_, record);
        }
        // Name resolution, statistics, custom blocks: nothing of the line.
    }
}

PcapReader::Result PcapReader::next(Record& record) { return ng_ ? block(record) : classic(record); }

}  // namespace capture
