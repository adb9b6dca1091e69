#pragma once
// LWInterfacePointer: an object known only by one of its interfaces, held weakly as a QPointer holds
// a QObject: null once the QObject that carries the interface is destroyed. For what runs later (after
// a sheet, a download or a click) on a window or view that may be gone by then.
//
// Main thread only, like the QPointer inside.

#include <QObject>
#include <QPointer>

template <class Interface>
class LWInterfacePointer {
public:
    LWInterfacePointer() = default;
    // `object` is the QObject whose lifetime `interface` shares (usually the same object).
    LWInterfacePointer(QObject* object, Interface* interface)
        : m_object(object)
        , m_interface(interface)
    {
    }

    Interface* get() const { return m_object ? m_interface : nullptr; }
    Interface* operator->() const { return get(); }
    operator Interface*() const { return get(); }

private:
    QPointer<QObject> m_object;
    Interface* m_interface = nullptr;
};
