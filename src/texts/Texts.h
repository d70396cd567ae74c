#pragma once

// Every sentence the user reads, made in one place for the window and the command line.
// The lower layers (core, conversion, device link) hold no user text: they throw an
// AppError with an ErrorKind and its data, and report plain values; the functions below
// word them. Sentences are marked with QT_TRANSLATE_NOOP in the one context "ZT3Tool", so
// that Qt's lupdate gathers the whole vocabulary into one file for translation, and are
// looked up through QCoreApplication::translate when they are made. Without a translator
// they read exactly as written here.
//
// Adding an error kind:
//   1. In core/AppError.h, name the kind before `count`, with a comment listing its data;
//      give it its English name in errorKindName() (core/AppError.cpp).
//   2. In ErrorTexts.cpp, add its sentence to errorSentences, marked with
//      QT_TRANSLATE_NOOP("ZT3Tool", …): %1, %2, … stand for the error's numbers (in plain
//      decimal) in their order, then its texts, inserted byte for byte.
//   3. Throw AppError(ErrorKind::…, { .numbers = { … }, .texts = { … } }) where it happens.
//   The build (a static_assert) and ErrorTextsTest stop a kind without a sentence or name.
//   The window's flows still throw AppError(text) with a sentence of their own
//   (ErrorKind::givenText); each becomes a kind of its own when it moves here.
//
// Adding a sentence of another area: a function in the section of its area below, defined
// in the file of that area (ErrorTexts.cpp, ConversionTexts.cpp, OrientationTexts.cpp,
// DeviceTexts.cpp, CommandLineTexts.cpp), its literal marked with QT_TRANSLATE_NOOP("ZT3Tool", …) and
// looked up with translated() (Sentence.h).

#include "core/OrientationCompensation.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace zt3 {

enum class ErrorKind;
struct ConversionNote;
struct DeviceInfo;

// ---- Errors (core, conversion, device link) ----

// What the user is shown for `error`: for an AppError the sentence of its kind with its
// data; for any other error (a file, a child program that cannot start, a JSON report) the
// platform's own description, its what().
QString describe(const std::exception& error);

// The same text as bytes: the sentence in UTF-8 with the error's data inserted as they are,
// so a file name that is not UTF-8 reaches a terminal unchanged.
std::string describeBytes(const std::exception& error);

// The sentence of `kind` with its placeholders, translated; empty for a kind without one.
QString errorSentence(ErrorKind kind);

// A platform failure in the user's words, as bytes: what happened to which path
// ("磁盘空间不足：/w/a.bin"), for the failures a user can act on, or the system's error
// number otherwise.
std::string platformFailureBytes(int errorNumber, const std::string& path);
std::string platformFailureBytes(const std::system_error& error);

// ---- Conversion ----

// A conversion's note for the log: "动画 PNG 无法播放（…），已按静态图片转换。" with what is
// wrong with the animation, or "动画 PNG 无法解码，已按静态图片转换：" and the sentence of the
// error that ended its decoding.
QString conversionNoteText(const ConversionNote& note);

// ---- Orientation ----

// "不补偿（原始数据）", "旋转 180°", "左右镜像", "上下镜像": the pop-up's items and the
// confirmation's "方向补偿".
QString orientationLabel(OrientationCompensation orientation);

// ---- Device ----

// The report's controller, or "控制器未标注（旧版兼容识别）" when it names none.
QString controllerLabel(const DeviceInfo& device);

// The one line under the status: port, firmware, screen, controller, the stored animation
// when the report has it, and the beginning of the uid.
QString deviceDetailLine(const DeviceInfo& device);

// The log line after a scan: "检测到 …，驱动页 SHA-256 …".
QString deviceDetectionLogLine(const DeviceInfo& device);

// Why a burn is refused for a gadget whose screen is not the supported one.
QString deviceMismatchMessage(const DeviceInfo& device);

// ---- Command line ----
// The result lines are read by scripts: they are not translated.

// "orientation=N layout=ID bytes=B"
std::string transformResultLine(int orientation, std::string_view layout, std::int64_t bytes);

// "frames=N duration=D size=WxH"
std::string prepareResultLine(std::int64_t frames, std::string_view duration, std::int64_t width, std::int64_t height);

// "error: " and what went wrong, on one line without its line break: describeBytes(error),
// or for a platform failure platformFailureBytes(error).
std::string commandErrorLine(const std::exception& error);

// The one line of a window asked for where no display can be reached.
std::string noDisplayLine();

// ---- Window application ----
// The flows' phases, alerts and log lines (scan, material, burn, start and end); most are
// still written in src/controller and come here, in ApplicationTexts.cpp.

// Closing or Ctrl+Q while a picture is converted: the alert asks whether to stop it.
QString conversionBusyTitle();   // "正在转换素材"
QString conversionBusyText();
QString keepConvertingButton();  // "继续转换", the default
QString stopAndQuitButton();     // "停止并退出"

// Closing or Ctrl+Q while the flash is written, which must finish once started.
QString flashWriteBusyTitle();   // "正在写入 Flash"
QString flashWriteBusyText();

// The log line for a termination signal that arrives during a conversion, which stops it.
QString conversionStoppedBySignalLine(const QString& signalName);

// A workspace in which no file can be made: the alert, naming the folder, and its log line.
QString workspaceUnwritableTitle();
QString workspaceUnwritableText(const QString& folder);
QString workspaceUnwritableLogLine(const QString& folder);

// The log line for each file that start-up removed as left half-made by a killed run.
QString leftoverRemovedLogLine(const QString& fileName);

// ---- Window ----
// The window's fixed labels and its controls' names; still written in src/ui, they come
// here in WindowTexts.cpp.

} // namespace zt3
