#include "PMPRSignalHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unistd.h>

std::atomic<int32_t> PMRPUncaughtExceptionCount { 0 };

namespace {

constexpr int kFatalSignals[] = { SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS };
constexpr int kMaximumFrames = 128;

// write(2) until everything is out; async-signal-safe.
void writeAll(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeText(const char* text)
{
    writeAll(text, std::strlen(text));
}

void writeNumber(long number)
{
    char digits[24];
    int at = int(sizeof digits);
    const bool negative = number < 0;
    unsigned long value = negative ? 0UL - (unsigned long)number : (unsigned long)number;
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 1);
    if (negative)
        digits[--at] = '-';
    writeAll(digits + at, sizeof digits - size_t(at));
}

void writeBacktrace()
{
    void* frames[kMaximumFrames];
    const int count = ::backtrace(frames, kMaximumFrames);
    const int first = PMPRUncaughtExceptionHandlerSkipAddressCount;
    int reported = count - first;
    if (reported > PMPRUncaughtExceptionHandlerReportAddressCount)
        reported = PMPRUncaughtExceptionHandlerReportAddressCount;
    writeText("Backtrace:\n");
    if (reported > 0)
        ::backtrace_symbols_fd(frames + first, reported, STDERR_FILENO);
}

std::terminate_handler g_previousTerminate = nullptr;

// Threads started after the handlers are installed get an alternate stack of their own.
std::atomic<bool> g_handlersInstalled { false };
constexpr size_t kAlternateStackSize = 64 * 1024;

// The calling thread's alternate signal stack: made once per thread, taken down when the thread
// ends (a thread that exits through pthread_exit runs thread_local destructors too).
class ThreadAlternateStack {
public:
    ThreadAlternateStack()
    {
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return; // the thread has one already (the main thread's, or one of its own)
        void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t stack {};
        stack.ss_sp = memory;
        stack.ss_size = kAlternateStackSize;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, kAlternateStackSize);
            return;
        }
        m_memory = memory;
    }
    ~ThreadAlternateStack()
    {
        if (!m_memory)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(m_memory, kAlternateStackSize);
    }
    ThreadAlternateStack(const ThreadAlternateStack&) = delete;
    ThreadAlternateStack& operator=(const ThreadAlternateStack&) = delete;

private:
    void* m_memory = nullptr;
};

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* startWithAlternateStack(void* context)
{
    const ThreadStart start = *static_cast<ThreadStart*>(context);
    delete static_cast<ThreadStart*>(context);
    PMPRInstallAlternateSignalStackForCurrentThread();
    return start.routine(start.argument);
}

[[noreturn]] void terminateWithReport()
{
    PMPRUncaughtExceptionHandler();
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

extern "C" void PMPRSignalHandler(int signalNumber)
{
    const int saved = errno;
    if (PMRPUncaughtExceptionCount.fetch_add(1) + 1 <= PMRPUncaughtExceptionMaximum) {
        writeText("Caught signal: ");
        writeNumber(signalNumber);
        writeText("\n");
        writeBacktrace();
    }
    errno = saved;
    // The handler was installed with SA_RESETHAND: the default action is back, and raising the signal
    // again ends the process the way the signal would have (a returning handler for a fault would run
    // the faulting instruction again, forever).
    ::raise(signalNumber);
}

void PMPRUncaughtExceptionHandler()
{
    writeText("Uncaught exception: ");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            writeText(typeid(exception).name());
            writeText(": ");
            writeText(exception.what());
        } catch (...) {
            writeText("(not a std::exception)");
        }
    } else {
        writeText("(none)");
    }
    writeText("\n");
    writeBacktrace();
}

void PMPRInstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // backtrace() loads the unwinder on first use, which allocates: do it here, not in a handler.
        void* frames[4];
        (void)::backtrace(frames, 4);

        // An alternate stack, so that a stack overflow can still be reported: for this thread now,
        // for threads started from now on as they start.
        static char alternateStack[kAlternateStackSize];
        stack_t stack {};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        ::sigaltstack(&stack, nullptr);
        g_handlersInstalled.store(true);

        struct sigaction action { };
        action.sa_handler = PMPRSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        for (const int signalNumber : kFatalSignals)
            ::sigaction(signalNumber, &action, nullptr);

        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);

        g_previousTerminate = std::set_terminate(terminateWithReport);
    });
}

void PMPRInstallAlternateSignalStackForCurrentThread()
{
    thread_local ThreadAlternateStack stack;
    (void)stack;
}

// Every thread of the process is started here first (this library comes before the C library in the
// symbol lookup order): once the handlers are installed, the new thread sets up its alternate signal
// stack before it runs its own code, so that a stack overflow on a worker thread is reported too.
extern "C" int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!next) {
        errno = ENOSYS;
        return EAGAIN;
    }
    if (!g_handlersInstalled.load())
        return next(thread, attributes, routine, argument);
    auto* start = new (std::nothrow) ThreadStart { routine, argument };
    if (!start)
        return next(thread, attributes, routine, argument);
    const int result = next(thread, attributes, startWithAlternateStack, start);
    if (result != 0)
        delete start;
    return result;
}
