#include "Alert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace zt3 {

namespace {
    QMessageBox::Icon iconFor(AlertStyle style)
    {
        switch (style) {
        case AlertStyle::warning:
            return QMessageBox::Warning;
        case AlertStyle::informational:
            return QMessageBox::Information;
        case AlertStyle::critical:
            return QMessageBox::Critical;
        }
        return QMessageBox::NoIcon;
    }
}

int presentAlertModally(QWidget* parent, const Alert& alert)
{
    QMessageBox box(parent);
    box.setIcon(iconFor(alert.style));
    // A device's or a file's text must never be read as markup. QMessageBox gives its
    // text format to the main label only; the informative label is made by
    // setInformativeText and guesses the format from the text unless told.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        // The first button is the default; the others answer as "cancel" roles.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.append(box.addButton(alert.buttons[i], role));
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

} // namespace zt3
