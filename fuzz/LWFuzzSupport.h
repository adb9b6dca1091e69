#pragma once
// What the fuzz targets share: a Qt application object without a display, a scratch folder of the
// process, quiet logs, and the check that turns a broken property into a crash libFuzzer reports.
//
// Each target calls lwFuzzStart() from LLVMFuzzerInitialize, before it touches Qt or the model.
// The scratch folder (under the system's temporary folder, one per process) is removed at exit; the
// user's configuration and cache folders point into it, so nothing a target does reaches the home
// folder. Logs are dropped unless LW_FUZZ_VERBOSE=1 is set.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

enum class LWFuzzApplication {
    Core, // QCoreApplication
    Gui, // QGuiApplication on the offscreen platform (cover icons are rendered when decks are read)
};

void lwFuzzStart(LWFuzzApplication kind);

// The process's own scratch folder; exists once lwFuzzStart() has run.
const QString& lwFuzzScratchFolder();

// Writes the bytes to the file at `path`, replacing it; false when that fails.
bool lwFuzzWriteFile(const QString& path, const uint8_t* data, size_t size);

// Removes the folder and everything below it, without following links.
void lwFuzzRemoveFolder(const QString& path);

// Prints the failed property and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void lwFuzzFail(const char* property, const char* file, int line);

#define LW_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            lwFuzzFail(#condition, __FILE__, __LINE__);                                                                \
    } while (false)
