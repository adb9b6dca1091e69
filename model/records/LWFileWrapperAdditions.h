#pragma once
// Additions to FileWrapper for package folders: small named text and data entries, added only when
// missing, and read back as text, numbers or dates. The deck package and the legacy study-deck
// package keep their version files and similar values this way.
//
// Every function works on the direct children of `folder` (a folder node; on a regular file the
// readers find nothing and the writers are refused by FileWrapper). An absent name or value makes
// the function do nothing, or give its empty answer. Numbers are written and read with the C
// locale, whatever the user's locale.
//
// Thread safety: that of FileWrapper (readers may run together while nobody changes the tree).

#include "FileWrapper.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Adds a regular file `name` holding `data` unless a child of that name exists.
void lwAddFileIfItDoesNotExistWithData(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QByteArray>& data);
// The same with the text as UTF-8.
void lwAddFileIfItDoesNotExistWithText(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QString>& text);
// The same with the number as decimal text ("%ld").
void lwAddFileIfItDoesNotExistWithNSIntegerAsText(
    FileWrapper& folder, const std::optional<QString>& name, qint64 value);
// The same with the number as text with two decimals ("%.2f").
void lwAddFileIfItDoesNotExistWithCGFloatAsText(FileWrapper& folder, const std::optional<QString>& name, double value);
// The same with the date's JSON date text (lwJSONRepresentation).
void lwAddFileIfItDoesNotExistWithDateAsText(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QDateTime>& date);

// Whether a child of that name exists.
bool lwHasFileWrapperNamed(const FileWrapper& folder, const std::optional<QString>& name);

// Adds a regular file; when the name is taken, the new child gets a unique name (FileWrapper).
void lwAddRegularFileNamed(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QByteArray>& data);

// The child's contents as UTF-8 text; nothing for a missing child, unreadable contents or bytes
// that are not UTF-8.
std::optional<QString> lwStringForFileWrapperNamed(const FileWrapper& folder, const std::optional<QString>& name);

// The integer at the start of the child's text: leading white space, an optional sign, then the
// leading digits ("1\n" and "1abc" give 1; beyond 64 bits it saturates). 0 without digits or text.
qint64 lwNSIntegerFromTextFileWrapperWithName(const FileWrapper& folder, const std::optional<QString>& name);

// The floating-point number at the start of the child's text (leading white space, sign, digits,
// decimal point, exponent); 0 without a number or text.
double lwDoubleFromTextFileWrapperWithName(const FileWrapper& folder, const std::optional<QString>& name);

// The date named by the child's JSON date text; nothing without text or when it does not parse.
std::optional<QDateTime> lwDateFromTextFileWrapperWithName(
    const FileWrapper& folder, const std::optional<QString>& name);

// Removes the child of that name when there is one.
void lwRemoveFileWrapperWithName(FileWrapper& folder, const std::optional<QString>& name);
