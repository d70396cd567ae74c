#pragma once

#include "texts/Texts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QWidget;

namespace zt3 {

enum class AlertStyle { warning, informational, critical };

struct Alert {
    AlertStyle style = AlertStyle::warning;
    QString message;
    QString informativeText;
    QStringList buttons { okButtonTitle() };
    // The button that Return presses; a destructive choice is never the default.
    int defaultButton = 0;
    // A program's own words (ffmpeg's, say), shown only behind the details button.
    QString details {};
    // For a question that events can make moot while it waits: deleting this object closes
    // the alert unanswered, and an answer given after that is dropped.
    QPointer<QObject> closesWith {};
};

// What an alert and a log line show of a text that may be a child program's whole output:
// the text itself when it is short; otherwise its first line, the tool's error line, a
// note of how many lines were left out and the last lines, each line cut to a bounded
// length, so that an alert always fits the screen.
QString alertExcerpt(const QString& text);

// The title bar of every alert and notice: the window's own title, so that an alert reads
// as part of the window it stands over. An untitled dialog would show the binary's name
// ("zt3tool") instead.
QString alertWindowTitle();

// Takes the index of the button pressed (-1 when the alert was closed otherwise).
using AlertAnswer = std::function<void(int button)>;
// Shows an alert over `parent` and hands its answer on, once. The workbench's alerts go
// through one of these (openAlert, or a test's), so that tests answer them without a person.
using AlertPresenter = std::function<void(QWidget* parent, const Alert& alert, AlertAnswer answered)>;

// Shows `alert` over `parent`, in the window's look, and returns at once; `answered` gets
// the button pressed when the alert is closed. A long informative text is shown as its excerpt, with the whole
// text behind the button that shows the details, followed there by the alert's details.
void openAlert(QWidget* parent, const Alert& alert, AlertAnswer answered);
// The same alert, shown modally: returns the index of the button pressed once it is closed.
int presentAlertModally(QWidget* parent, const Alert& alert);

// Shows a window-modal informational notice over `parent` with the one confirm button,
// which closes itself `lifetime` later (the workbench's 5 seconds, as its text says) unless
// the user has closed it. Returns at once.
void showSelfClosingNotice(
    QWidget* parent, const QString& title, const QString& message, std::chrono::milliseconds lifetime);

} // namespace zt3
