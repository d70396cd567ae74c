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
//
// Adding a sentence of another area: a function in the section of its area below, defined
// in the file of that area (ErrorTexts.cpp, ConversionTexts.cpp, OrientationTexts.cpp,
// DeviceTexts.cpp, CommandLineTexts.cpp, ApplicationTexts.cpp, BurnTexts.cpp,
// BurnFailureTexts.cpp, WindowTexts.cpp), its
// literal marked with QT_TRANSLATE_NOOP("ZT3Tool", …) and looked up with translated()
// (Sentence.h), never kept in a variable made when the program loads. A sentence with data names it %1, %2, … and
// gets every value in one QString::arg call, so that a value holding "%2" itself (a file's
// name, a tool's output) is never read as a placeholder.

#include "conversion/FramePalette.h"
#include "conversion/SourceDamage.h"
#include "core/OrientationCompensation.h"
#include "devicelink/WriteCheck.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zt3 {

enum class ErrorKind;
struct AnimationMismatch;
struct ConversionNote;
struct Framing;
struct DeviceInfo;
struct RecordedWrite;
struct WriteFailure;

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

// The path a platform failure concerns, as the failure gives it; empty when it names none.
std::string platformFailurePath(const std::system_error& error);

// ---- Conversion ----

// A conversion's note for the log: "动画 PNG 无法播放（…），已按静态图片转换。" with what is
// wrong with the animation, or "动画 PNG 无法解码，已按静态图片转换：" and the sentence of the
// error that ended its decoding.
// For a damaged source it is sourceDamageText.
QString conversionNoteText(const ConversionNote& note);

// What a damaged source lacks, for the log and the material's lines: "文件不完整：" and
// missingSourcePart, "文件不完整：图片数据提前结束，只读到前 62% 的行。"
QString sourceDamageText(const SourceDamage& damage);
// Only what is missing: "图片数据提前结束，只读到前 62% 的行", "图片数据提前结束，部分画面
// 缺失", "GIF 在结尾之前中断，只有 6 帧可读".
QString missingSourcePart(const SourceDamage& damage);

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

// ---- Burn ----

// A failed burn in the user's words. The tool's own lines (WriteFailure::details) are not
// worded here: they go under the alert's "显示详细信息" as the tool wrote them.
struct BurnFailureTexts {
    QString headline; // what went wrong: the alert's message
    QString gadget; // what the gadget holds now
    QString nextStep; // what to do
    QString phase; // the short form that the phase line keeps until the next action
};

BurnFailureTexts burnFailureTexts(const WriteFailure& failure);

// The log line of a failed burn: "烧写失败：" with the headline and the gadget's state.
QString burnFailureLogLine(const BurnFailureTexts& texts);

// What differs between the stored and the written animation: "主板保存了 12 帧，写入的是 36 帧".
QString animationMismatchText(const AnimationMismatch& mismatch);

// The success notice's message, which says the gadget is reconnected only when it is, and
// names the read-back only when the write had one.
QString burnSuccessMessage(bool reconnected, WriteCheck check);

// A write left running by an earlier window: the phase line and the log line while it
// runs, and the phase and the notice when it ended well.
QString earlierWriteRunningPhase();
QString earlierWriteRunningLog(const RecordedWrite& write);
QString earlierWriteFinishedPhase();
QString earlierWriteFinishedMessage();

// ---- Command line ----
// The result lines are read by scripts: they are not translated.

// "orientation=N layout=ID bytes=B"
std::string transformResultLine(int orientation, std::string_view layout, std::int64_t bytes);

// "frames=N duration=D size=WxH"
std::string prepareResultLine(std::int64_t frames, std::string_view duration, std::int64_t width, std::int64_t height);

// "error: " and what went wrong, on one line without its line break: describeBytes(error),
// or for a platform failure platformFailureBytes(error), after `file` and "：" when the
// error concerns a file its sentence does not name. Every name from outside in it (paths,
// options) is escaped as the log escapes it (loggedLine), so that none can move the
// terminal's cursor or start a line of its own.
std::string commandErrorLine(const std::exception& error, const std::string& file = {});

// commandErrorLine for a command line written wrongly, with where to read how it is written.
std::string commandUsageErrorLine(const std::exception& error);

// What --help prints: every form, its arguments and its exit statuses, in Chinese like
// the error lines.
std::string commandHelpText();

// "warning: " and sourceDamageText, on one line: the command's word that its result was
// made from a damaged file.
std::string commandWarningLine(const SourceDamage& damage);

// The one line of a window asked for where no display can be reached.
std::string noDisplayLine();

// ---- Window application ----
// The flows' phases, alerts and log lines: scan, material, burn, start and end
// (ApplicationTexts.cpp, BurnTexts.cpp).

// Device scan and presence
QString connectDeviceHint(); // also the device line before the first scan
QString scanningPhase();
QString scanDonePhase();
QString scanFailedTitle();
QString noDeviceFound(); // a phase and an alert's title
QString scanFailedLogLine(const QString& reason);
QString deviceGonePhase();
QString deviceGoneLogLine();
QString deviceDisconnectedStatus();
QString deviceReadyStatus();
QString deviceMismatchedStatus();
QString deviceMismatchTitle();
QString deviceMismatchExplanation();

// Material
QString convertingPhase();
QString convertedPhase();
QString conversionStartLogLine(const QString& fileName);
// A conversion that failed: the file, shown safely, and why.
QString openFailedText(const QString& fileName, const QString& reason);
QString missingFFmpegTitle();
QString missingFFmpegExplanation();
// "GIF · 源帧数 N · 周期 S 秒" ("APNG · …" for an animated PNG), the seconds written as
// the C library writes "%.2f".
QString animatedMaterialKind(bool gif, long long sourceFrames, double seconds);
QString stillMaterialKind(int frames);
// The material's lines: its name; its size and kind; what is made of it.
QString materialSummary(const QString& fileName, double sourceWidth, double sourceHeight, const QString& kind,
    int frames, int width, int height, long long frameIntervalMs, int bytes);
// Phases that say why new material was not taken.
QString refusedWhileConfirmingPhase();
QString refusedWhileAlertPhase();

// Burn
QString checkDeviceFirst();
QString prepareMaterialFirst();
QString burnNotYetTitle();
QString burnConfirmationTitle();
// Names the device, the material (and what its file lacks, when it is damaged) and the
// orientation, how the write is checked and what it will change.
QString burnConfirmationText(const QString& materialName, const QString& orientation, WriteCheck check,
    const std::optional<SourceDamage>& damage = {});
QString proceedButtonTitle();
QString cancelButtonTitle();
QString burnPreparingPhase();
// While the pages are written; with a read-back, once they all are, while it reads.
QString burnWritingPhase(WriteCheck check, double percent);
QString burnDonePhase(); // also the notice's title
QString burnDoneLogLine(WriteCheck check);
QString burnDoneNotice();
QString gadgetChangedPhase();
QString gadgetChangedLogLine();
QString gadgetChangedTitle();
QString gadgetChangedExplanation();
// The gadget confirmed for a burn was unplugged before anything was written.
QString gadgetGoneBeforeBurnPhase();
QString gadgetGoneBeforeBurnLogLine();
QString gadgetGoneBeforeBurnTitle();
QString gadgetGoneBeforeBurnExplanation();
// The reason handed to logind for holding off sleep while the flash is written.
QString sleepLockReason();
QString sleepUnguardedLogLine(const QString& reason);
QString noSystemBusReason(const QString& busError);
QString logindKeptLockReason();

// Start, end and failures
QString fixedLayoutLogLine();
QString workspaceUnlockedLogLine(const QString& reason);
QString signalRefusedLogLine(const QString& signal);
QString signalQuitLogLine(const QString& signal);
QString impossibleMoveLogLine(const QString& from, const QString& to);
QString failedPhase();
QString failedTitle();
QString errorLogLine(const QString& description);
QString busyAlertTitle();
QString busyAlertExplanation();

// Later launches: what a later launch logs of the running workbench's answer, and what
// the running workbench logs of it.
QString holderCameForwardLogLine();
QString holderOpeningLogLine(const QString& file);
QString holderBusyLogLine(const QString& file);
QString holderSilentLogLine();
QString holderUnreachableLogLine(const QString& reason);
QString laterLaunchAskedForwardLogLine();
QString laterLaunchHandedLogLine(const QString& file);
QString laterLaunchRefusedLogLine(const QString& file);
QString laterLaunchWaitsLogLine(const QString& file);
QString laterLaunchesUnheardLogLine(const QString& reason);
QString unknownLaunchRequestLogLine();

// Alerts
QString okButtonTitle();
QString confirmButtonTitle();
QString showDetailsButtonTitle();
QString hideDetailsButtonTitle();
QString linesLeftOutNote(qsizetype count);
QString selfClosingNoticeText(const QString& message);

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
// The log line for each set of files that start-up finished putting in place (or put back)
// after a kill caught it half-way, named by its first file.
QString interruptedSetFinishedLogLine(const QString& fileName);

// ---- Window ----
// The window's fixed labels, its controls' names and descriptions (WindowTexts.cpp).

QString mainWindowTitle(const QString& version);
QString workbenchSubtitle();
QString deviceSectionTitle();
QString notScannedStatus();
QString scanButtonTitle();
QString materialSectionTitle();
QString screenSummary();
QString chooseButtonTitle();
// The word that marks a button which chooses something: such a button is made wider.
QString choosingWord();
QString orientationHeading(); // also the pop-up's accessible name
QString orientationToolTip();
QString scalingHeading(); // the scaling pop-up's accessible name
QString scalingToolTip();
QString sharpPixelsScaling(); // nearest-neighbour, for pixel art
QString smoothScaling();      // filtered, for photos
QString wholePictureTitle();  // the toggle between the whole picture and the cut one
QString resetFramingTitle();
QString previewFramingToolTip();
QString materialAdvice();
QString previewSectionTitle();
QString previewAccessibleName();
QString burnButtonTitle();
QString burnFormatLine();
// The toggle beside the burn button: checked, the tool reads the flash back after writing.
QString readBackTitle();
QString readBackToolTip();
QString readyPhase();
// What the preview shows, for assistive tools.
QString emptyPreviewDescription();
QString animatedPreviewDescription(int width, int height, int frames);
QString stillPreviewDescription(int width, int height);
// Where the framing is, told with the picture while one is shown.
QString previewFramingDescription(double zoom, double focusX, double focusY);
// Told to a screen reader wherever the focus is when a burn has ended well.
QString burnDoneAnnouncement();
QString pictureDialogTitle();
QString pictureDialogFilter();
// Glyphs whose ink reaches as far above and below the line as any of these texts do.
QString inkReachSample();

// ---- Framing (the window's framing controls and their lines) ----

// "#RRGGBB", upper case.
QString colourCode(RGB8 colour);
// "1.56×".
QString zoomValue(double zoom);
// How the picture lands on the screen, a few words each part: "居中铺满 · 最近邻缩放 ·
// 多余部分裁切 · 不留黑边" for the plain framing.
QString framingNote(const Framing& framing);
QString conversionDoneLogLine(int frames, int width, int height, long long frameIntervalMs, const Framing& framing);
QString framingChangedLogLine(const Framing& framing);
// The file of remembered framings could not be read whole: it was moved aside under
// `setAside` and the `kept` entries that could be read were written anew.
QString framingsSetAsideLogLine(const QString& setAside, int kept);
// Under the preview: the same framing and orientation go to the gadget.
QString previewNote(const Framing& framing);
QString zoomOutTitle();
QString zoomInTitle();
QString zoomHeading(); // the zoom value's accessible description
QString backgroundHeading(); // the background pop-up's accessible name
QString blackBackgroundChoice();
QString whiteBackgroundChoice();
// The pop-up's last item, which opens the colour dialog; it names a colour chosen there.
QString otherBackgroundChoice(const std::optional<RGB8>& chosen);
QString backgroundToolTip();
QString backgroundDialogTitle();
QString ditherTitle();
QString ditherToolTip();

} // namespace zt3
