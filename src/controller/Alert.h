#pragma once

#include "texts/Texts.h"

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
};

// What an alert and a log line show of a text that may be a child program's whole output:
// the text itself when it is short; otherwise its first line, the tool's error line, a
// note of how many lines were left out and the last lines, each line cut to a bounded
// length, so that an alert always fits the screen.
QString alertExcerpt(const QString& text);

// Shows `alert` modally over `parent` and returns the index of the button pressed
// (-1 when it was closed otherwise). A long informative text is shown as its excerpt, with
// the whole text behind the button that shows the details, followed there by the alert's
// details. The one place where the controller meets
// QMessageBox, so that tests can answer alerts without a person.
// The title bar of every alert and notice: the application's display name. An untitled
// dialog would show the binary's name ("zt3tool") instead.
QString alertWindowTitle();

using AlertPresenter = std::function<int(QWidget* parent, const Alert& alert)>;
int presentAlertModally(QWidget* parent, const Alert& alert);

// Shows a window-modal informational notice over `parent` with the one confirm button,
// which closes itself `lifetime` later (the workbench's 5 seconds, as its text says) unless
// the user has closed it. Returns at once.
void showSelfClosingNotice(
    QWidget* parent, const QString& title, const QString& message, std::chrono::milliseconds lifetime);

} // namespace zt3
