#pragma once
// PMPropertyList: reading and writing XML property lists (format 1.0), the form in which the web
// service publishes its message list.
//
// Values map onto QVariant as follows, so that integer and real stay apart (display conditions treat
// them differently):
//   <dict>    QVariantMap (keys are <key> texts; a repeated key keeps its last value)
//   <array>   QVariantList
//   <string>  QString
//   <integer> qint64           <real> double
//   <true/>   bool true        <false/> bool false
//   <date>    QDateTime in UTC, whole seconds ("2015-03-03T14:05:09Z")
//   <data>    QByteArray (base64 in the text)
//
// Reading is bounded: at most kMaximumInputSize bytes, kMaximumDepth nested containers and
// kMaximumValueCount values; documents that declare entities are refused. Anything the reader does not
// accept fails with a description, never with a partial value. The writer accepts the same values
// (writing fails on a type it cannot express or on nesting beyond the same depth) and its output is
// canonical: dictionary keys in order, one value per line, tabs for indentation. The message list's
// check value is computed over exactly this output, so client and publisher share this one writer.
//
// Pure functions; any thread.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace PMPropertyList {

inline constexpr qsizetype kMaximumInputSize = 4 * 1024 * 1024;
inline constexpr int kMaximumDepth = 32;
inline constexpr qsizetype kMaximumValueCount = 100000;

// The value at the top of an XML property list, or nothing with `errorDescription` set.
std::optional<QVariant> read(const QByteArray& xml, QString* errorDescription = nullptr);

// The XML property list of `value`, or nothing when a value inside has a type the format lacks or
// containers nest deeper than kMaximumDepth.
std::optional<QByteArray> write(const QVariant& value);

} // namespace PMPropertyList
