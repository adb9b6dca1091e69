#pragma once
// pmStringWithFormat: fills the system's format texts (string tables, summary and log formats), which
// use printf-style specifiers as the string tables spell them: "%@" (an object's text), "%ld" / "%lu" /
// "%d" / "%lld" / "%i" (whole numbers), "%%" (a percent sign), and positional forms such as "%1$@" or
// "%2$ld". Arguments are taken in order (or by position); a number goes in as whole-number text in the C
// locale, anything else as QVariant::toString(). A specifier without an argument, and an unknown one,
// stay as they are. Pure; any thread.

#include <QString>
#include <QVariantList>

QString pmStringWithFormat(const QString& format, const QVariantList& arguments);
