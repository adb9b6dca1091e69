#pragma once
// LWPrinterOutput: hands a finished PDF to the printer the user chose in the print dialog, as it is,
// so the printout keeps its text as text and its pages as the web page laid them out.
//
// - A printer that prints into a PDF file (QPrinter::PdfFormat) gets the file written to its output
//   name (through a temporary file beside it, so a failure leaves no half-written file).
// - A system printer gets the file as one print job through CUPS, the library the print dialog itself
//   uses (loaded when first needed, so nothing is linked for it), with the dialog's choices: copies,
//   collation, two-sided printing, colour, and the dialog's other CUPS options. Page ranges and
//   orientation are not passed on: the PDF holds the chosen pages, turned as they are to be printed.
//
// Main thread or any one thread at a time; blocking (CUPS spools the file before it returns).

#include <QPrinter>
#include <QString>
#include <QStringList>

namespace LWPrinterOutput {

// What the print dialog chose for a printer.
struct Choices {
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexAuto;
    bool grayscale = false;
    QStringList dialogOptions; // the dialog's own CUPS options: name, value, name, value, ...
};
Choices choicesOf(const QPrinter& printer);

// The CUPS options (name, value, name, value, ...) for a print job with these choices.
QStringList cupsOptions(const Choices& choices);

// Writes the file at `source` to `target` whole or not at all: true when the target holds it. On
// failure `error` tells why.
bool copyFile(const QString& source, const QString& target, QString* error);

// Sends the PDF at `pdfPath` to `printer` as the job `title`: true when the file was written or the
// job was accepted. On failure `error` (when given) tells why.
bool sendPDF(const QString& pdfPath, const QPrinter& printer, const QString& title, QString* error = nullptr);

} // namespace LWPrinterOutput
