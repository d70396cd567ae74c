#pragma once

class QCoreApplication;

namespace zt3 {

// Installs Qt's own Simplified Chinese texts (qtbase_zh_CN from Qt's translations folder)
// into `application`, so that the standard dialogs (the file dialog's "Look in", "Open",
// "Cancel", the message boxes' buttons) speak the window's language. Returns whether the
// translation was found; without it those dialogs simply stay in English.
bool installQtChineseTranslation(QCoreApplication& application);

} // namespace zt3
