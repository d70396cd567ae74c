/*
 * Gives each orientation compensation its translated label by indexing a table of marked literals
 * with the orientation's number.
 */
#include "Texts.h"

#include "Sentence.h"

#include <QtGlobal>

namespace zt3 {

namespace {
    // In the order of the orientations' numbers.
    constexpr const char* orientationLabels[] = {
        QT_TRANSLATE_NOOP("ZT3Tool", "不补偿（原始数据）"),
        QT_TRANSLATE_NOOP("ZT3Tool", "旋转 180°"),
        QT_TRANSLATE_NOOP("ZT3Tool", "左右镜像"),
        QT_TRANSLATE_NOOP("ZT3Tool", "上下镜像"),
    };
    // Stops the build when an orientation has no label, which would index past the table.
    static_assert(std::size(orientationLabels) == allOrientations.size());
}

QString orientationLabel(OrientationCompensation orientation)
{
    return translated(orientationLabels[static_cast<std::size_t>(number(orientation))]);
}

} // namespace zt3
