#include "FramingMemory.h"

#include "Log.h"
#include "WorkspaceFolders.h"
#include "core/FileIO.h"
#include "texts/Texts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The file holds one object, {"framings": [...]}, with one entry per picture, the one
// remembered longest ago first. A path may hold any bytes, so it is kept as the hex
// digits of its bytes; everything read back is checked as if a stranger had written it.
// A file that cannot be read whole (a torn write, a hand edit) is never silently
// replaced: it is moved aside as framings.json.bad, and the entries still readable in it
// are kept.

namespace zt3 {

namespace {
    using Json = nlohmann::json;

    struct Entry {
        std::string source; // the path's bytes
        int width = 0;
        int height = 0;
        Framing framing;
    };

    template <typename Enum>
    using Names = std::pair<std::string_view, Enum>[2];

    constexpr Names<ScaleFilter> scaleNames { { "nearest", ScaleFilter::nearest }, { "smooth", ScaleFilter::smooth } };
    constexpr Names<Fit> fitNames { { "cover", Fit::cover }, { "contain", Fit::contain } };

    template <typename Enum>
    std::string_view nameOf(Enum value, const Names<Enum>& names)
    {
        return std::find_if(std::begin(names), std::end(names), [&](const auto& name) { return name.second == value; })
            ->first;
    }

    template <typename Enum>
    std::optional<Enum> named(const std::optional<std::string>& text, const Names<Enum>& names)
    {
        for (const auto& [name, value] : names)
            if (text == name)
                return value;
        return std::nullopt;
    }

    std::string hexOf(std::string_view bytes)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(2 * bytes.size());
        for (const unsigned char byte : bytes) {
            hex.push_back(digits[byte >> 4]);
            hex.push_back(digits[byte & 0xf]);
        }
        return hex;
    }

    int digitValue(char digit)
    {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        if (digit >= 'a' && digit <= 'f')
            return digit - 'a' + 10;
        if (digit >= 'A' && digit <= 'F')
            return digit - 'A' + 10;
        return -1;
    }

    std::optional<std::string> bytesOfHex(std::string_view hex)
    {
        if (hex.size() % 2 != 0)
            return std::nullopt;
        std::string bytes;
        bytes.reserve(hex.size() / 2);
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = digitValue(hex[i]), low = digitValue(hex[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.push_back(static_cast<char>(high << 4 | low));
        }
        return bytes;
    }

    std::optional<RGB8> colourOfHex(const std::optional<std::string>& hex)
    {
        const auto bytes = hex && hex->size() == 6 ? bytesOfHex(*hex) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        return RGB8 { static_cast<std::uint8_t>((*bytes)[0]), static_cast<std::uint8_t>((*bytes)[1]),
            static_cast<std::uint8_t>((*bytes)[2]) };
    }

    std::optional<std::string> text(const Json& entry, const char* name)
    {
        const auto found = entry.find(name);
        return found != entry.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
    }

    std::optional<bool> flag(const Json& entry, const char* name)
    {
        const auto found = entry.find(name);
        return found != entry.end() && found->is_boolean() ? std::optional(found->get<bool>()) : std::nullopt;
    }

    std::optional<double> numberWithin(const Json& entry, const char* name, double low, double high)
    {
        const auto found = entry.find(name);
        if (found == entry.end() || !found->is_number())
            return std::nullopt;
        const auto value = found->get<double>();
        return std::isfinite(value) && value >= low && value <= high ? std::optional(value) : std::nullopt;
    }

    // A picture's side: a whole number from 1 to INT_MAX, never a fraction.
    std::optional<int> side(const Json& entry, const char* name)
    {
        const auto found = entry.find(name);
        if (found == entry.end() || !found->is_number_integer())
            return std::nullopt;
        const bool fits = found->is_number_unsigned()
            ? found->get<std::uint64_t>() >= 1 && found->get<std::uint64_t>() <= INT_MAX
            : found->get<std::int64_t>() >= 1 && found->get<std::int64_t>() <= INT_MAX;
        return fits ? std::optional(found->get<int>()) : std::nullopt;
    }

    std::optional<Entry> entryFrom(const Json& item)
    {
        if (!item.is_object())
            return std::nullopt;
        const auto source = text(item, "source");
        const auto bytes = source ? bytesOfHex(*source) : std::nullopt;
        const auto width = side(item, "width"), height = side(item, "height");
        const auto scale = named(text(item, "scale"), scaleNames);
        const auto dither = flag(item, "dither");
        const auto fit = named(text(item, "fit"), fitNames);
        const auto background = colourOfHex(text(item, "background"));
        const auto zoom = numberWithin(item, "zoom", 1, maximumZoom);
        const auto focusX = numberWithin(item, "focusX", 0, 1), focusY = numberWithin(item, "focusY", 0, 1);
        if (!bytes || !width || !height || !scale || !dither || !fit || !background || !zoom || !focusX || !focusY)
            return std::nullopt;
        return Entry { *bytes, *width, *height, { *scale, *dither, *fit, *background, *zoom, *focusX, *focusY } };
    }

    // What the workspace's file held: its sound entries, oldest first, and whether it was
    // read but could not be read whole (a part that does not parse, an entry passed over,
    // more bytes than a reader takes). A missing file or one that cannot be read at all
    // is not damaged: it holds nothing this reader could keep.
    struct Loaded {
        std::vector<Entry> entries;
        bool damaged = false;
    };

    // The entries of the framings array that can be read on their own, for a text that
    // does not parse as a whole: every object two levels down ({"framings": [{...}, ...]})
    // is parsed by itself, so a stray comma or a torn end loses only what it touches.
    std::vector<Entry> salvagedEntries(std::string_view content)
    {
        std::vector<Entry> entries;
        int depth = 0;
        bool inString = false, escaped = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i < content.size(); ++i) {
            const char c = content[i];
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else
                    inString = c != '"';
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                if (depth++ == 2)
                    start = i;
            } else if ((c == '}' || c == ']') && depth > 0) {
                if (--depth == 2 && c == '}')
                    if (auto entry = entryFrom(Json::parse(content.substr(start, i + 1 - start), nullptr, false)))
                        entries.push_back(std::move(*entry));
            }
        }
        return entries;
    }

    Loaded loadEntries(const std::filesystem::path& workspace)
    {
        std::string content;
        try {
            content = readFileHead(framingsFile(workspace), framingsFileLimit + 1);
        } catch (...) {
            return {};
        }
        if (content.size() > framingsFileLimit)
            return { {}, true };
        try {
            const auto document = Json::parse(content, nullptr, false);
            const auto list = document.is_object() ? document.find("framings") : document.end();
            if (list == document.end() || !list->is_array())
                return { salvagedEntries(content), true };
            Loaded loaded;
            for (const auto& item : *list) {
                if (auto entry = entryFrom(item))
                    loaded.entries.push_back(std::move(*entry));
                else
                    loaded.damaged = true;
            }
            return loaded;
        } catch (...) {
            return { {}, true };
        }
    }

    // Moves the file that could not be read whole to framings.json.bad, replacing an
    // older one, so that a hand or a tool can still recover what this reader could not.
    void setAside(const std::filesystem::path& workspace, std::size_t readable)
    {
        const auto file = framingsFile(workspace);
        auto aside = file;
        aside += ".bad";
        std::filesystem::rename(file, aside);
        logLine(framingsSetAsideLogLine(QString::fromStdString(aside.string()), static_cast<int>(readable)));
    }

    Json entryJson(const Entry& entry)
    {
        const auto& framing = entry.framing;
        const auto& colour = framing.background;
        return Json { { "source", hexOf(entry.source) }, { "width", entry.width }, { "height", entry.height },
            { "scale", nameOf(framing.scale, scaleNames) }, { "dither", framing.dither },
            { "fit", nameOf(framing.fit, fitNames) },
            { "background", hexOf({ reinterpret_cast<const char*>(colour.data()), colour.size() }) },
            { "zoom", framing.zoom }, { "focusX", framing.focusX }, { "focusY", framing.focusY } };
    }

    // The file's text, one entry a line; the oldest entries are left out while the text
    // would be larger than a reader accepts.
    std::string documentText(const std::vector<Entry>& entries)
    {
        static constexpr std::string_view head = "{\"framings\": [\n", tail = "\n]}\n", separator = ",\n";
        std::vector<std::string> lines;
        std::size_t total = head.size() + tail.size();
        for (const auto& entry : entries) {
            lines.push_back(entryJson(entry).dump());
            total += lines.back().size() + separator.size();
        }
        std::size_t first = 0;
        while (first < lines.size() && total > framingsFileLimit)
            total -= lines[first++].size() + separator.size();
        std::string document(head);
        for (std::size_t i = first; i < lines.size(); ++i)
            document.append(i == first ? "" : separator).append(lines[i]);
        return document.append(tail);
    }

    void checkRemembered(const MaterialKey& key, const Framing& framing)
    {
        const auto within = [](double value, double low, double high) {
            return std::isfinite(value) && value >= low && value <= high;
        };
        if (key.width < 1 || key.height < 1)
            throw std::invalid_argument("a picture's size must be positive");
        if (!within(framing.zoom, 1, maximumZoom) || !within(framing.focusX, 0, 1) || !within(framing.focusY, 0, 1))
            throw std::invalid_argument("a framing's zoom or focus is out of range");
    }
}

std::optional<Framing> rememberedFraming(const std::filesystem::path& workspace, const MaterialKey& key)
{
    try {
        const auto entries = loadEntries(workspace).entries;
        const auto found = std::find_if(entries.rbegin(), entries.rend(),
            [&](const Entry& entry) { return entry.source == key.source.native(); });
        if (found == entries.rend() || found->width != key.width || found->height != key.height)
            return std::nullopt;
        return found->framing;
    } catch (...) {
        return std::nullopt;
    }
}

void rememberFraming(const std::filesystem::path& workspace, const MaterialKey& key, const Framing& framing)
{
    checkRemembered(key, framing);
    auto [entries, damaged] = loadEntries(workspace);
    const auto before = entries.size();
    std::erase_if(entries, [&](const Entry& entry) { return entry.source == key.source.native(); });
    const bool forgetting = framing == Framing {};
    if (forgetting && entries.size() == before)
        return;
    if (!forgetting)
        entries.push_back({ key.source.native(), key.width, key.height, framing });
    if (entries.size() > maximumRememberedFramings)
        entries.erase(entries.begin(), entries.end() - maximumRememberedFramings);
    std::filesystem::create_directories(workspace);
    if (damaged)
        setAside(workspace, before);
    atomicWriteFile(framingsFile(workspace), documentText(entries));
}

} // namespace zt3
