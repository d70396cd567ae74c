#pragma once

#include "ui/MainWindow.h"

namespace zt3::testing {

using Control = MainWindow::Control;

// The widget of a control, for the tests about the widgets themselves: null when the
// control is not a `Widget`.
template <typename Widget = QWidget>
Widget* controlOf(const MainWindow* window, Control control)
{
    return qobject_cast<Widget*>(window->control(control));
}

} // namespace zt3::testing
