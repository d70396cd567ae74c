#pragma once

#include <QFile>

#include <filesystem>
#include <memory>

namespace zt3 {

// Opens a picture for Qt's image readers by the exact bytes of its path: a name that is
// not valid UTF-8 would not survive the trip through a QString. Only a regular file is
// opened (see openRegularFile), so no reader can block on a FIFO or read a device forever.
std::unique_ptr<QFile> openPictureFile(const std::filesystem::path& path);

// A reader of its own for a regular file opened already; `fd` stays open and its
// position is not moved.
std::unique_ptr<QFile> openPictureFile(int fd);

} // namespace zt3
