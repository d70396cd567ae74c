#pragma once

namespace zt3 {

// How much of a write is checked before it counts as done. Both wait for the board to
// acknowledge every page and then ask the gadget which animation it holds; readBack also
// has the device tool read the whole image back from the flash and compare it.
enum class WriteCheck { fast, readBack };

} // namespace zt3
