/*
 * Gives every QProgressBar an accessible interface through a factory registered with QAccessible.
 * The interface names a bar after its buddy label when the bar has no accessible name of its own,
 * reads out the bar's shown text as its value, and exposes the bar's number and range through the
 * value interface.
 */
#include "ProgressAccessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QProgressBar>

namespace zt3 {

namespace {
    // The label whose buddy `widget` is: a progress bar's name for assistive tools, so
    // that a screen reader calls the bar after the phase it shows.
    QLabel* namingLabel(const QWidget* widget)
    {
        if (!widget->parentWidget())
            return nullptr;
        // Only the bar's siblings are searched, and the first label whose buddy is the bar wins.
        for (auto* candidate : widget->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (candidate->buddy() == widget)
                return candidate;
        return nullptr;
    }

    class NamedProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
    public:
        explicit NamedProgressAccessible(QProgressBar* bar)
            : QAccessibleWidget(bar, QAccessible::ProgressBar)
        {
        }

        QString text(QAccessible::Text kind) const override
        {
            // An accessible name set on the bar itself wins; the label's text is used only when
            // that name is empty and a label is found.
            if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
                if (const QLabel* label = namingLabel(widget()))
                    return label->text();
            // The value read out is the bar's formatted text, not the raw number that currentValue
            // gives.
            if (kind == QAccessible::Value)
                return bar()->text();
            return QAccessibleWidget::text(kind);
        }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            if (type == QAccessible::ValueInterface)
                return static_cast<QAccessibleValueInterface*>(this);
            return QAccessibleWidget::interface_cast(type);
        }

        QVariant currentValue() const override { return bar()->value(); }
        void setCurrentValue(const QVariant&) override { } // shows progress; nobody sets it
        QVariant maximumValue() const override { return bar()->maximum(); }
        QVariant minimumValue() const override { return bar()->minimum(); }
        QVariant minimumStepSize() const override { return 0; }

    private:
        QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
    };

    QAccessibleInterface* progressAccessibleFactory(const QString& className, QObject* object)
    {
        // Any other class gets nullptr, so Qt falls back to its other factories and its built-in
        // interfaces.
        if (className == QLatin1String("QProgressBar"))
            if (auto* bar = qobject_cast<QProgressBar*>(object))
                return new NamedProgressAccessible(bar);
        return nullptr;
    }
}

void installProgressAccessibility()
{
    // The static is initialised once, so later calls never register the factory a second time.
    static const bool installed = (QAccessible::installFactory(progressAccessibleFactory), true);
    Q_UNUSED(installed);
}

} // namespace zt3
