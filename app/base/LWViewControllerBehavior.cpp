#include "LWViewControllerBehavior.h"

#include "SystemLog.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

void LWViewControllerBehavior::awakeFromNib()
{
    if (!m_extendedViewController)
        systemLogLine(QStringLiteral("Warning: Required outlet not set: %1 in %2.")
                          .arg(QStringLiteral("self.extendedViewController"), className()));
}

void LWViewControllerBehavior::stopBehavior()
{
    // exchange sets the flag and returns its old value in one step, so the removal below runs only
    // once.
    if (m_isStopped.exchange(true))
        return;
    removeKeyValueObservers();
}

QString LWViewControllerBehavior::className() const
{
    // typeid of *this names the dynamic type, so a warning shows the subclass.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}
