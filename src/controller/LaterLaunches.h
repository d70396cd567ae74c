#pragma once

#include <filesystem>
#include <optional>

namespace zt3 {

class SingleWorkbench;
class Workbench;

// A launch on a workspace that another workbench holds hands it the file it was started
// with, and ends: 0 when the holder came forward (and took the file), 1 otherwise.
int handOverToHolder(const SingleWorkbench& workbench, const std::optional<std::filesystem::path>& file);

// The holder's side: a later launch brings `workbench`'s window forward and hands it its
// file, which is converted as a drop would be, kept to be converted once the running
// conversion or the open alert has ended, or refused.
void answerLaterLaunches(SingleWorkbench& holder, Workbench& workbench);

} // namespace zt3
