/*
 * Looks sentences up in the "ZT3Tool" context and fills numbered placeholders in one left-to-right
 * pass over the UTF-8 bytes.
 */
#include "Sentence.h"

#include <QCoreApplication>

namespace zt3 {

QString translated(const char* source)
{
    return QCoreApplication::translate(textsContext, source);
}

std::string filled(const QString& pattern, const std::vector<std::string>& values)
{
    const QByteArray utf8 = pattern.toUtf8();
    std::string text;
    text.reserve(static_cast<std::size_t>(utf8.size()));
    for (qsizetype index = 0; index < utf8.size(); ++index) {
        const char c = utf8[index];
        // Only one digit is read and %0 is not a placeholder, so "%12" gives values[0] followed by
        // "2".
        const bool isPlaceholder = c == '%' && index + 1 < utf8.size() && utf8[index + 1] >= '1' && utf8[index + 1] <= '9';
        // Anything that is not a placeholder gets values.size() as its index, so the test below
        // fails. With values {"a","b"}, "%2" gives "b" and the digit is skipped, while "%3" is
        // copied as written.
        const auto value = isPlaceholder ? static_cast<std::size_t>(utf8[index + 1] - '1') : values.size();
        if (value < values.size()) {
            text += values[value];
            ++index;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace zt3
