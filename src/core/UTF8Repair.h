#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zt3 {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// Turns bytes into UTF-8 text piece by piece: every invalid sequence becomes one U+FFFD,
// and an incomplete character at the end of a piece waits for the next one.
class UTF8Repair {
public:
    std::string feed(std::string_view bytes);
    // The same, appending to `text`.
    void feed(std::string_view bytes, std::string& text);
    // What is still waiting (an incomplete last character) as U+FFFD.
    std::string finish();

private:
    std::string pending_;
};

// The end of a UTF-8 text, at most `maxBytes` long, starting on a character boundary.
std::string_view lastBytes(std::string_view text, std::size_t maxBytes);

} // namespace zt3
