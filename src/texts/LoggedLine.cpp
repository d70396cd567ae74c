#include "LoggedLine.h"

#include "CharacterClasses.h"

#include <QList>

namespace zt3 {

using namespace characters;

namespace {
    constexpr char16_t lineBreakMark = 0x23CE;
}

QString loggedLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    // Working on UCS-4 tests and copies a character outside the BMP as one unit, never as two
    // surrogate halves.
    const auto characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (isLineBreak(c)) {
            if (c == '\r' && i + 1 < characters.size() && characters[i + 1] == '\n')
                ++i;
            line.append(QChar(lineBreakMark));
        } else if (isOtherControl(c) || isBidiControl(c)) {
            line.append(QStringLiteral("\\u")
                    .append(QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        } else {
            line.append(QString::fromUcs4(&c, 1));
        }
    }
    return line;
}

std::string loggedLineBytes(const std::string& bytes)
{
    const QString text = QString::fromStdString(bytes);
    // Invalid UTF-8 turns into U+FFFD on decoding and encodes back to different bytes, so the
    // strings differ and the byte-wise escaping below is used.
    if (text.toStdString() == bytes)
        return loggedLine(text).toStdString();
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Only 0x20 to 0x7E is kept. Byte 0x1B becomes "\x1B" and 0xC3 becomes "\xC3": the high
        // nibble, then the low nibble, looked up in digits.
        if (byte >= 0x20 && byte < 0x7F) {
            line += c;
        } else {
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 0xF];
        }
    }
    return line;
}

} // namespace zt3
