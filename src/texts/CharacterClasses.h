#pragma once

// The characters of a name from outside that can break or reorder the line it is set
// into, for the window's lines and the log's alike.

namespace zt3::characters {

// Embeddings, overrides, isolates and marks.
inline bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

inline bool isLineBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

inline bool isOtherControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace zt3::characters
