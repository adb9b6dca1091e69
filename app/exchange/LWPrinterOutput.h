#pragma once
// LWPrinterOutput: hands a finished PDF to the printer the user chose in the print dialog, as it is,
// so the printout keeps its text as text and its pages as the web page laid them out.
//
// - A printer that prints into a PDF file (QPrinter::PdfFormat) gets the file written to its output
//   name (through a temporary file beside it, so a failure leaves no half-written file).
// - A system printer gets the file as one print job through CUPS, the library the print dialog itself
//   uses (loaded when first needed, so nothing is linked for it), with the dialog's choices: copies,
//   collation, two-sided printing, colour, and the dialog's other CUPS options. Page ranges are not
//   passed on: the PDF holds the chosen pages already.
//
// Main thread or any one thread at a time; blocking (CUPS spools the file before it returns).

#include <QString>
#include <QStringList>

class QPrinter;

namespace LWPrinterOutput {

// The CUPS options (name, value, name, value, ...) for a print job into `printer`.
QStringList cupsOptions(const QPrinter& printer);

// Writes the file at `source` to `target` whole or not at all: true when the target holds it. On
// failure `error` tells why.
bool copyFile(const QString& source, const QString& target, QString* error);

// Sends the PDF at `pdfPath` to `printer` as the job `title`: true when the file was written or the
// job was accepted. On failure `error` (when given) tells why.
bool sendPDF(const QString& pdfPath, QPrinter& printer, const QString& title, QString* error = nullptr);

} // namespace LWPrinterOutput
