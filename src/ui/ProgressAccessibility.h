#pragma once

namespace zt3 {

// Lets assistive tools call a progress bar after the label whose buddy it is (the phase
// it shows) and read its value. Installed once for the whole application.
void installProgressAccessibility();

} // namespace zt3
