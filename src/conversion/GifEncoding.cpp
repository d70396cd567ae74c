#include "GifEncoding.h"

#include <cstdint>

namespace zt3 {

namespace {
    constexpr int largestCode = 4095; // codes have at most 12 bits

    void putLittle16(std::string& out, int value)
    {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }

    // Packs codes least significant bit first into data sub-blocks of up to 255 bytes.
    class CodeWriter {
    public:
        explicit CodeWriter(std::string& out)
            : out_(out)
        {
        }
        void put(int code, int size)
        {
            bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
            bitCount_ += size;
            while (bitCount_ >= 8) {
                putByte(static_cast<char>(bits_ & 0xFF));
                bits_ >>= 8;
                bitCount_ -= 8;
            }
        }
        void finish()
        {
            if (bitCount_ > 0)
                putByte(static_cast<char>(bits_ & 0xFF));
            flushBlock();
            out_ += '\0'; // block terminator
        }

    private:
        void putByte(char byte)
        {
            block_ += byte;
            if (block_.size() == 255)
                flushBlock();
        }
        void flushBlock()
        {
            if (block_.empty())
                return;
            out_ += static_cast<char>(block_.size());
            out_ += block_;
            block_.clear();
        }
        std::string& out_;
        std::string block_;
        std::uint32_t bits_ = 0;
        int bitCount_ = 0;
    };

    // Variable-length LZW as GIF decoders read it: a clear code first, the code size
    // growing when the next free code needs another bit, and a fresh table (with a clear
    // code) once all 4096 codes are taken.
    // The LZW table as a tree: child[code * 256 + index] is the code of that string plus
    // one index, 0 where there is none (0 is never a child's code). Made once for all
    // images; `used` lists the entries to clear for a fresh table.
    struct CodeTable {
        std::vector<std::uint16_t> child = std::vector<std::uint16_t>(static_cast<std::size_t>(largestCode + 1) * 256);
        std::vector<std::size_t> used;
        void clear()
        {
            for (const std::size_t entry : used)
                child[entry] = 0;
            used.clear();
        }
    };

    void encodeIndices(std::string& out, const std::vector<std::uint8_t>& indices, int minimumCodeSize, CodeTable& table)
    {
        out += static_cast<char>(minimumCodeSize);
        CodeWriter writer(out);
        const int clearCode = 1 << minimumCodeSize;
        auto& child = table.child;
        int codeSize = minimumCodeSize + 1;
        int lastCode = clearCode + 1;
        writer.put(clearCode, codeSize);
        int current = indices.empty() ? 0 : indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const std::size_t slot = static_cast<std::size_t>(current) * 256 + indices[i];
            if (child[slot]) {
                current = child[slot];
                continue;
            }
            writer.put(current, codeSize);
            child[slot] = static_cast<std::uint16_t>(++lastCode);
            table.used.push_back(slot);
            if (lastCode >= (1 << codeSize))
                ++codeSize;
            if (lastCode == largestCode) {
                writer.put(clearCode, codeSize);
                table.clear();
                codeSize = minimumCodeSize + 1;
                lastCode = clearCode + 1;
            }
            current = indices[i];
        }
        writer.put(current, codeSize);
        writer.put(clearCode + 1, codeSize);
        writer.finish();
        table.clear();
    }
}

std::string encodeGif(const std::vector<IndexedImage>& images, int width, int height, int delayHundredths)
{
    std::string out = "GIF89a";
    putLittle16(out, width);
    putLittle16(out, height);
    out += std::string("\0\0\0", 3); // no global colour table, background 0, square pixels
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19); // loop for ever
    CodeTable table;
    for (const IndexedImage& image : images) {
        int tableBits = 1;
        while ((1u << tableBits) < image.colours->size())
            ++tableBits;
        out += std::string("\x21\xF9\x04\x04", 4); // graphic control: keep the image, no transparency
        putLittle16(out, delayHundredths);
        out += std::string("\0\0", 2);
        out += '\x2C';
        putLittle16(out, 0);
        putLittle16(out, 0);
        putLittle16(out, width);
        putLittle16(out, height);
        out += static_cast<char>(0x80 | (tableBits - 1)); // local colour table of 2^tableBits entries
        for (std::size_t entry = 0; entry < (1u << tableBits); ++entry) {
            const RGB8 colour = entry < image.colours->size() ? (*image.colours)[entry] : RGB8 {};
            out.append(reinterpret_cast<const char*>(colour.data()), 3);
        }
        encodeIndices(out, image.indices, tableBits < 2 ? 2 : tableBits, table);
    }
    out += '\x3B';
    return out;
}

} // namespace zt3
