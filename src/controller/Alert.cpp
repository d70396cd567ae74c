#include "Alert.h"

#include "core/Version.h"
#include "texts/Texts.h"
#include "ui/AlertLook.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include <algorithm>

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

    // Enough lines to say what went wrong; few enough that the alert's button stays on a
    // small screen.
    constexpr qsizetype maximumLines = 12;
    constexpr qsizetype maximumLineLength = 160;

    QString cut(const QString& line)
    {
        if (line.size() <= maximumLineLength)
            return line;
        qsizetype keep = maximumLineLength - 1;
        if (line.at(keep - 1).isHighSurrogate())
            --keep;
        return line.left(keep) + QChar(0x2026);
    }

    // "error: ..." as the device tool writes it, or the last line of a Python traceback.
    bool isErrorLine(const QString& line)
    {
        static const QRegularExpression toolError(
            QStringLiteral(R"(^\s*(error|fatal)\b)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression exception(QStringLiteral(R"(^\s*[A-Z]\w*(Error|Exception)\b.*:)"));
        return toolError.match(line).hasMatch() || exception.match(line).hasMatch();
    }

    // Qt's own Chinese words the details buttons otherwise than this workbench's texts do.
    // Installed when the first alert needs it, after any translation that the application
    // loads at start-up, so that it is asked first. The titles are looked up here, not
    // inside translate(), which Qt calls with its translators locked.
    class DetailsButtonTexts : public QTranslator {
    public:
        explicit DetailsButtonTexts(QObject* parent)
            : QTranslator(parent)
            , show_(showDetailsButtonTitle())
            , hide_(hideDetailsButtonTitle())
        {
        }
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (qstrcmp(context, "QMessageBox") != 0)
                return {};
            if (qstrcmp(source, "Show Details...") == 0)
                return show_;
            if (qstrcmp(source, "Hide Details...") == 0)
                return hide_;
            return {};
        }

    private:
        QString show_;
        QString hide_;
    };

    void installDetailsButtonTexts()
    {
        static const bool installed = [] {
            return QCoreApplication::installTranslator(new DetailsButtonTexts(QCoreApplication::instance()));
        }();
        Q_UNUSED(installed);
    }
}

QString alertExcerpt(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const bool fits = lines.size() <= maximumLines
        && std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line.size() <= maximumLineLength; });
    if (fits)
        return text;

    QStringList shown { cut(lines.first()) };
    qsizetype errorLine = -1;
    for (qsizetype i = lines.size() - 1; i > 0 && errorLine < 0; --i)
        if (isErrorLine(lines[i]))
            errorLine = i;
    if (errorLine > 0)
        shown.append(cut(lines[errorLine]));

    QStringList tail;
    const qsizetype room = maximumLines - shown.size() - 1;
    for (qsizetype i = lines.size() - 1; i > 0 && tail.size() < room; --i)
        if (i != errorLine)
            tail.prepend(cut(lines[i]));
    const qsizetype omitted = lines.size() - shown.size() - tail.size();
    if (omitted > 0)
        shown.append(linesLeftOutNote(omitted));
    return (shown + tail).join(QLatin1Char('\n'));
}

QString alertWindowTitle()
{
    return mainWindowTitle(QLatin1String(programVersion));
}

namespace {
    // The message box of `alert`, its buttons in the alert's order.
    QList<QAbstractButton*> fill(QMessageBox& box, const Alert& alert)
    {
        box.setIcon(iconFor(alert.style));
        // A device's or a file's text must never be read as markup. QMessageBox gives its
        // text format to the main label only; the informative label is made by
        // setInformativeText and guesses the format from the text unless told.
        box.setTextFormat(Qt::PlainText);
        box.setText(alert.message);
        const QString shown = alertExcerpt(alert.informativeText);
        box.setInformativeText(shown);
        QStringList detailed;
        if (shown != alert.informativeText)
            detailed.append(alert.informativeText);
        if (!alert.details.isEmpty())
            detailed.append(alert.details);
        if (!detailed.isEmpty()) {
            installDetailsButtonTexts();
            box.setDetailedText(detailed.join(QStringLiteral("\n\n")));
        }
        if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setTextFormat(Qt::PlainText);
        QList<QAbstractButton*> buttons;
        for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
            // The first button is the default; the others answer as "cancel" roles.
            const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            auto* button = alertButton(alert.buttons[i]);
            box.addButton(button, role);
            buttons.append(button);
        }
        if (alert.defaultButton >= 0 && alert.defaultButton < buttons.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons[alert.defaultButton]));
        dressLikeTheWindow(box, alertWindowTitle());
        return buttons;
    }
}

void openAlert(QWidget* parent, const Alert& alert, AlertAnswer answered)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const auto buttons = fill(*box, alert);
    // Withdrawn, the alert closes without an answer.
    const bool withdrawable = !alert.closesWith.isNull();
    QObject::connect(box, &QMessageBox::finished, box,
        [box, buttons, withdrawable, closesWith = alert.closesWith, answered = std::move(answered)] {
            if (answered && !(withdrawable && closesWith.isNull()))
                answered(static_cast<int>(buttons.indexOf(box->clickedButton())));
        });
    if (withdrawable)
        QObject::connect(alert.closesWith, &QObject::destroyed, box, &QMessageBox::reject);
    box->open();
}

int presentAlertModally(QWidget* parent, const Alert& alert)
{
    QMessageBox box(parent);
    const auto buttons = fill(box, alert);
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void showSelfClosingNotice(
    QWidget* parent, const QString& title, const QString& message, std::chrono::milliseconds lifetime)
{
    auto* notice = new QMessageBox(parent);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setIcon(QMessageBox::Information);
    notice->setTextFormat(Qt::PlainText);
    notice->setText(title);
    // A screen reader takes longer than five seconds to read the notice, and a countdown
    // would interrupt it every second: while assistive tools listen, the notice stays
    // until it is dismissed and says nothing about closing.
    const bool closesItself = !QAccessible::isActive();
    notice->setInformativeText(closesItself ? selfClosingNoticeText(message) : message);
    auto* confirm = alertButton(confirmButtonTitle());
    notice->addButton(confirm, QMessageBox::AcceptRole);
    notice->setDefaultButton(confirm);
    dressLikeTheWindow(*notice, alertWindowTitle());
    notice->setWindowModality(Qt::WindowModal);
    notice->open();
    if (!closesItself)
        return;
    // Pressing its button closes and deletes the notice, which leaves this timer nothing to do.
    QTimer::singleShot(lifetime, notice, [notice = QPointer<QMessageBox>(notice)] {
        if (notice && notice->isVisible())
            notice->accept();
    });
}

} // namespace zt3
