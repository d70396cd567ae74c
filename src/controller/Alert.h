#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zt3 {

enum class AlertStyle { warning, informational, critical };

struct Alert {
    AlertStyle style = AlertStyle::warning;
    QString message;
    QString informativeText;
    QStringList buttons { QStringLiteral("好") };
};

// Shows `alert` modally over `parent` and returns the index of the button pressed
// (-1 when it was closed otherwise). The one place where the controller meets
// QMessageBox, so that tests can answer alerts without a person.
using AlertPresenter = std::function<int(QWidget* parent, const Alert& alert)>;
int presentAlertModally(QWidget* parent, const Alert& alert);

} // namespace zt3
