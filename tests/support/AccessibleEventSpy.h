#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

#include <vector>

// Qt hands accessibility events on only while its platform accessibility is active,
// which on the offscreen platform (no AT-SPI bus) it never becomes by itself. QtGui
// exports the switch as private API, as Qt's own accessibility tests use it; these are
// the parts of its declarations the spy needs.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace zt3::testing {

// Records every accessibility event while it lives: what a screen reader would be told.
class AccessibleEventSpy {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        int child;
        QString name; // the source's accessible name when the event was sent
        QString value;
    };

    AccessibleEventSpy()
    {
        recorded().clear();
        previous_ = QAccessible::installUpdateHandler(&record);
        if (QGuiApplicationPrivate::platform_integration)
            if (auto* platform = QGuiApplicationPrivate::platform_integration->accessibility())
                platform->setActive(true);
    }

    ~AccessibleEventSpy()
    {
        if (QGuiApplicationPrivate::platform_integration)
            if (auto* platform = QGuiApplicationPrivate::platform_integration->accessibility())
                platform->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        recorded().clear();
    }

    AccessibleEventSpy(const AccessibleEventSpy&) = delete;
    AccessibleEventSpy& operator=(const AccessibleEventSpy&) = delete;

    static bool active() { return QAccessible::isActive(); }

    const std::vector<Event>& events() const { return recorded(); }
    void clear() { recorded().clear(); }

    // The events of `type` sent about `object`.
    std::vector<Event> about(const QObject* object, QAccessible::Event type) const
    {
        std::vector<Event> found;
        for (const auto& event : recorded())
            if (event.type == type && event.object == object)
                found.push_back(event);
        return found;
    }

    // The names `object` was announced with by name changes, in order.
    QStringList namesOf(const QObject* object) const
    {
        QStringList names;
        for (const auto& event : about(object, QAccessible::NameChanged))
            names << event.name;
        return names;
    }

private:
    static std::vector<Event>& recorded()
    {
        static std::vector<Event> events;
        return events;
    }

    static void record(QAccessibleEvent* event)
    {
        QAccessibleInterface* source = event->accessibleInterface();
        recorded().push_back(
            { event->type(), event->object(), event->child(), source ? source->text(QAccessible::Name) : QString(),
                source ? source->text(QAccessible::Value) : QString() });
    }

    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace zt3::testing
