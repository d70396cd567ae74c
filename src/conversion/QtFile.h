#pragma once

#include <QFile>

#include <filesystem>
#include <memory>

namespace zt3 {

// `path` opened for reading as a QFile, by the path's own bytes: a QFile given a name
// holds it as text, which cannot carry a name that is not UTF-8 (it would open another
// file, or none). A file that cannot be opened gives a QFile that is not open.
std::unique_ptr<QFile> openQtFile(const std::filesystem::path& path);

} // namespace zt3
