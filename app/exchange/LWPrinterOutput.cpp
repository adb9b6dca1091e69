/*
 * Sends a finished PDF into a file or to CUPS, depending on the printer's output format. For a
 * file, sendPDF uses copyFile; for a system printer it reads the dialog's choices with choicesOf,
 * has cupsOptions turn them into a flat list of names and values, and passes these as C structures
 * to a function looked up in the CUPS library at run time. Both ways end in one place that logs a
 * failure and hands its reason to the caller.
 */
#include "LWPrinterOutput.h"

#include "PMLogger.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QSaveFile>
#include <dlfcn.h>
#include <vector>

namespace {

// The options the print dialog keeps for CUPS on the printer's engine (Qt's own key for them).
const auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// CUPS's C interface, as libcups.so.2 exports it.
struct CupsOption {
    // Order and types of the two fields must match the library's own option structure, because the
    // library reads this memory directly.
    char* name;
    char* value;
};
using CupsPrintFile = int (*)(const char* printer, const char* file, const char* title, int optionCount, CupsOption* options);
using CupsLastErrorString = const char* (*)();

struct Cups {
    CupsPrintFile printFile = nullptr;
    CupsLastErrorString lastErrorString = nullptr;
};

const Cups& cups()
{
    // A static local is initialized once, even when threads arrive together. A failed load is kept
    // too: the pointers stay null and the library is not tried again.
    static const Cups loaded = [] {
        Cups result;
        // Never unloaded: the library stays for the rest of the run, as it does for the print dialog.
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return result;
        result.printFile = reinterpret_cast<CupsPrintFile>(dlsym(library, "cupsPrintFile"));
        result.lastErrorString = reinterpret_cast<CupsLastErrorString>(dlsym(library, "cupsLastErrorString"));
        return result;
    }();
    return loaded;
}

} // namespace

bool LWPrinterOutput::copyFile(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        // Reads at most 1 MiB at a time (1 << 20 bytes), so a large PDF is not held in memory
        // whole: 2.5 MiB take three rounds. An empty piece before the end, or a short write,
        // counts as failure.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            return false;
        }
    }
    // Until this commit a file already at the target is untouched; the returns above just drop the
    // temporary file.
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

LWPrinterOutput::Choices LWPrinterOutput::choicesOf(const QPrinter& printer)
{
    Choices choices;
    choices.copies = printer.copyCount();
    choices.collate = printer.collateCopies();
    choices.duplex = printer.duplex();
    choices.grayscale = printer.colorMode() == QPrinter::GrayScale;
    if (printer.printEngine())
        choices.dialogOptions = printer.printEngine()->property(kCupsOptionsKey).toStringList();
    return choices;
}

QStringList LWPrinterOutput::cupsOptions(const Choices& choices)
{
    const QStringList& fromDialog = choices.dialogOptions;
    QStringList result;
    auto add = [&result](const QString& name, const QString& value) {
        // The first value given for a name stays, so the dialog's own options, added first, win
        // over those derived from the other choices. Steps of 2 compare names with names and skip
        // the values.
        for (qsizetype i = 0; i + 1 < result.size(); i += 2) {
            if (result[i] == name)
                return;
        }
        result << name << value;
    };
    // The PDF holds only the chosen pages, each turned as it is to be printed.
    static const QStringList appliedAlready { QStringLiteral("page-ranges"), QStringLiteral("landscape"),
        QStringLiteral("orientation-requested") };
    // The bound i + 1 leaves out a name without a value: of five entries, the pairs at 0 and 2 are
    // used and the last entry is ignored.
    for (qsizetype i = 0; i + 1 < fromDialog.size(); i += 2) {
        if (!appliedAlready.contains(fromDialog[i]))
            add(fromDialog[i], fromDialog[i + 1]);
    }
    if (choices.copies > 1) {
        add(QStringLiteral("copies"), QString::number(choices.copies));
        add(QStringLiteral("collate"), choices.collate ? QStringLiteral("true") : QStringLiteral("false"));
    }
    switch (choices.duplex) {
    case QPrinter::DuplexLongSide:
        add(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
        break;
    case QPrinter::DuplexShortSide:
        add(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
        break;
    case QPrinter::DuplexNone:
        add(QStringLiteral("sides"), QStringLiteral("one-sided"));
        break;
    // Adds nothing, so a sides option is sent only if the dialog's own options hold one.
    case QPrinter::DuplexAuto:
        break;
    }
    if (choices.grayscale)
        add(QStringLiteral("print-color-mode"), QStringLiteral("monochrome"));
    return result;
}

bool LWPrinterOutput::sendPDF(const QString& pdfPath, const QPrinter& printer, const QString& title, QString* error)
{
    QString reason;
    bool sent = false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        sent = !printer.outputFileName().isEmpty() && copyFile(pdfPath, printer.outputFileName(), &reason);
        if (printer.outputFileName().isEmpty())
            reason = QStringLiteral("no file name");
    } else if (!cups().printFile) {
        reason = QStringLiteral("the printing system (CUPS) is not available");
    } else {
        const QStringList options = cupsOptions(choicesOf(printer));
        // CupsOption holds bare pointers into these byte arrays. They must therefore stay alive
        // and unchanged until printFile returns, which is why this vector is filled completely
        // before the first pointer is taken.
        std::vector<QByteArray> bytes;
        bytes.reserve(options.size());
        for (const QString& option : options)
            bytes.push_back(option.toUtf8());
        std::vector<CupsOption> list;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            list.push_back({ bytes[i].data(), bytes[i + 1].data() });
        const int job = cups().printFile(printer.printerName().toUtf8().constData(), QFile::encodeName(pdfPath).constData(),
            title.toUtf8().constData(), int(list.size()), list.data());
        // cupsPrintFile returns the number of the new job, or 0 when it failed.
        sent = job > 0;
        if (!sent && cups().lastErrorString)
            reason = QString::fromUtf8(cups().lastErrorString());
    }
    if (!sent) {
        PMLOG_WARN(QStringLiteral("Printing deck failed: %1").arg(reason));
        if (error)
            *error = reason;
    }
    return sent;
}
