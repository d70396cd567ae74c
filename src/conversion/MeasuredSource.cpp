/*
 * Copies the source, then inspects the copy; bytes_ precedes media_ in the class, fixing that
 * order.
 */
#include "MeasuredSource.h"

#include "SourceCopy.h"

#include <utility>

namespace zt3 {

MeasuredSource::MeasuredSource(const std::filesystem::path& path, const std::stop_token& stop)
    : bytes_(copySource(path, stop, {}, requireKnownPictureStart).bytes)
    , media_(inspectOpenedMedia(bytes_.get()))
{
}

} // namespace zt3
