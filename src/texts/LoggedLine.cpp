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

} // namespace zt3
