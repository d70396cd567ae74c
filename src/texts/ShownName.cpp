/*
 * Makes a name from outside fit to show in the window. shownName walks the name code point by code
 * point: it drops bidirectional controls, marks line breaks, turns other controls into U+FFFD and
 * brackets the result in an isolate pair.
 */
#include "ShownName.h"

#include "CharacterClasses.h"

#include <QList>

namespace zt3 {

using namespace characters;

namespace {
    constexpr char16_t firstStrongIsolate = 0x2068;
    constexpr char16_t popDirectionalIsolate = 0x2069;
    constexpr char16_t lineBreakMark = 0x23CE;
    constexpr char16_t replacement = 0xFFFD;
}

QString shownName(const QString& name)
{
    QString shown;
    // Two extra units make room for the isolate characters at both ends.
    shown.reserve(name.size() + 2);
    shown.append(QChar(firstStrongIsolate));
    const auto characters = name.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        // Tested before line breaks, so a character in both classes is dropped, not marked.
        if (isBidiControl(c))
            continue;
        if (isLineBreak(c)) {
            // "\r\n" is one break.
            if (c == '\r' && i + 1 < characters.size() && characters[i + 1] == '\n')
                ++i;
            shown.append(QChar(lineBreakMark));
        } else if (isOtherControl(c)) {
            shown.append(QChar(replacement));
        } else {
            shown.append(QString::fromUcs4(&c, 1));
        }
    }
    shown.append(QChar(popDirectionalIsolate));
    return shown;
}

} // namespace zt3
