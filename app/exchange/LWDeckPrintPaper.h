#pragma once
// LWDeckPrintPaper: the paper of PDF exports, named by a localized text ("A4", "Letter", or a
// printer-style name such as "iso-a4" or "na-letter"). Names are compared without regard to case
// with Qt's page-size keys; a name Qt does not know falls back to the locale's usual paper (Letter
// where the locale measures in US or imperial units, A4 elsewhere).
//
// Pure; any thread.

#include <QLocale>
#include <QPageSize>
#include <QString>

class LWDeckPrintPaper {
public:
    static QPageSize pageSizeForPaperName(const QString& name, const QLocale& locale = QLocale());
};
