#include "UTF8Repair.h"

#include <cstdint>
#include <cstring>

namespace zt3 {

namespace {

    enum class SequenceKind { complete, invalid, incomplete };

    struct Sequence {
        SequenceKind kind;
        std::size_t length; // bytes taken: the character, the invalid part, or the incomplete start
    };

    // The UTF-8 sequence at the start of [p, end). An invalid one is its longest prefix that
    // could have begun a character (at least one byte), so it becomes a single U+FFFD.
    Sequence examine(const unsigned char* p, const unsigned char* end)
    {
        const unsigned char lead = *p;
        if (lead < 0x80)
            return { SequenceKind::complete, 1 };
        // The allowed range of the second byte excludes overlong forms (E0, F0),
        // surrogates (ED) and values above U+10FFFF (F4) in one test.
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return { SequenceKind::invalid, 1 };
        }
        for (std::size_t index = 1; index < length; ++index) {
            if (p + index == end)
                return { SequenceKind::incomplete, index };
            if (p[index] < (index == 1 ? low : 0x80) || p[index] > (index == 1 ? high : 0xBF))
                return { SequenceKind::invalid, index };
        }
        return { SequenceKind::complete, length };
    }

    constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

bool isValidUTF8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const auto sequence = examine(p, end);
        if (sequence.kind != SequenceKind::complete)
            return false;
        p += sequence.length;
    }
    return true;
}

std::string UTF8Repair::feed(std::string_view bytes)
{
    std::string text;
    feed(bytes, text);
    return text;
}

void UTF8Repair::feed(std::string_view bytes, std::string& text)
{
    // At most three bytes wait between pieces, so joining them costs no more than the piece.
    std::string joined;
    if (!pending_.empty()) {
        joined = std::move(pending_);
        joined.append(bytes);
        bytes = joined;
    }
    pending_.clear();
    text.reserve(text.size() + bytes.size());
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* run = begin; // start of the valid bytes not yet copied
    const auto* p = begin;
    while (p < end) {
        // Plain ASCII, the bulk of a tool's output, is passed over eight bytes at a time.
        for (std::uint64_t word; end - p >= 8; p += 8) {
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        if (p == end)
            break;
        const auto sequence = examine(p, end);
        if (sequence.kind == SequenceKind::complete) {
            p += sequence.length;
            continue;
        }
        text.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (sequence.kind == SequenceKind::incomplete) {
            pending_.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
            return;
        }
        text.append(replacementCharacter);
        p += sequence.length;
        run = p;
    }
    text.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
}

std::string UTF8Repair::finish()
{
    if (pending_.empty())
        return {};
    pending_.clear();
    return std::string(replacementCharacter);
}

std::string_view lastBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t start = text.size() - maxBytes;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    return text.substr(start);
}

} // namespace zt3
