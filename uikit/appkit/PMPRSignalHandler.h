#pragma once
// The problem reporter's last words when the process dies: handlers for the fatal signals (SIGABRT,
// SIGILL, SIGSEGV, SIGFPE, SIGBUS) and for C++ exceptions that nobody catches. Each writes
// "Caught signal: <n>" (or "Uncaught exception: <what>") and "Backtrace:" with the frames of the
// failing thread to standard error, which is the report folder's "stderr.txt" while a report gathers,
// and then lets the process die as it would have without the handler (same signal, same exit status,
// core dump where enabled).
//
// The signal handler runs only async-signal-safe code: write(2) of text formatted by hand,
// backtrace() and backtrace_symbols_fd() (the unwinder is loaded at install time, outside the handler),
// then the default action is back (SA_RESETHAND) and the signal is raised again. It runs on an
// alternate stack, so a stack overflow is reported too: the installing thread's, and one of their own
// for the threads started after the install (this library wraps pthread_create, so Qt's threads and
// std::thread get one as they start; the stack goes when the thread ends). Broken pipes are ignored instead of being
// fatal: a closed socket or pipe must not end the application.
//
// PMPRInstallHandlers installs everything once per process; any thread.

#include <atomic>
#include <cstdint>

inline constexpr int PMPRUncaughtExceptionHandlerSkipAddressCount = 0;
inline constexpr int PMPRUncaughtExceptionHandlerReportAddressCount = 15;
inline constexpr int PMRPUncaughtExceptionMaximum = 10;
// Signals handled so far; from the eleventh on the handler only passes the signal on.
extern std::atomic<int32_t> PMRPUncaughtExceptionCount;

// Installs the signal handlers and the terminate handler; later calls do nothing.
void PMPRInstallHandlers();

extern "C" void PMPRSignalHandler(int signalNumber);
// Gives the calling thread an alternate signal stack unless it has one; threads started after the
// install get theirs without calling this.
void PMPRInstallAlternateSignalStackForCurrentThread();
// Reports an uncaught exception (the current one, if any) and its backtrace; ends nothing itself.
void PMPRUncaughtExceptionHandler();
