#include "LWFileWrapperAdditions.h"

#include "LWJSONDate.h"

#include <QLocale>
#include <QStringDecoder>
#include <limits>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipWhiteSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

void lwAddFileIfItDoesNotExistWithData(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QByteArray>& data)
{
    if (!name || !data || lwHasFileWrapperNamed(folder, name))
        return;
    folder.addRegularFileWithContents(*data, *name);
}

void lwAddFileIfItDoesNotExistWithText(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QString>& text)
{
    if (text)
        lwAddFileIfItDoesNotExistWithData(folder, name, text->toUtf8());
}

void lwAddFileIfItDoesNotExistWithNSIntegerAsText(FileWrapper& folder, const std::optional<QString>& name, qint64 value)
{
    lwAddFileIfItDoesNotExistWithData(folder, name, QByteArray::number(value));
}

void lwAddFileIfItDoesNotExistWithCGFloatAsText(FileWrapper& folder, const std::optional<QString>& name, double value)
{
    lwAddFileIfItDoesNotExistWithData(folder, name, QString::asprintf("%.2f", value).toUtf8());
}

void lwAddFileIfItDoesNotExistWithDateAsText(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QDateTime>& date)
{
    if (date)
        lwAddFileIfItDoesNotExistWithText(folder, name, lwJSONRepresentation(*date));
}

bool lwHasFileWrapperNamed(const FileWrapper& folder, const std::optional<QString>& name)
{
    return name && folder.fileWrappers().contains(*name);
}

void lwAddRegularFileNamed(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QByteArray>& data)
{
    if (name && data)
        folder.addRegularFileWithContents(*data, *name);
}

std::optional<QString> lwStringForFileWrapperNamed(const FileWrapper& folder, const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    const std::shared_ptr<FileWrapper> child = folder.fileWrappers().value(*name);
    const std::optional<QByteArray> bytes = child ? child->regularFileContents() : std::nullopt;
    if (!bytes)
        return std::nullopt;
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qint64 lwNSIntegerFromTextFileWrapperWithName(const FileWrapper& folder, const std::optional<QString>& name)
{
    // QString::toLongLong refuses trailing text, yet a version file "1\n" must read as 1.
    const QString text = lwStringForFileWrapperNamed(folder, name).value_or(QString());
    qsizetype i = skipWhiteSpace(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
        const int digit = text.at(i).unicode() - u'0';
        value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    }
    if (negative)
        return value;
    return value == kMin ? std::numeric_limits<qint64>::max() : -value;
}

double lwDoubleFromTextFileWrapperWithName(const FileWrapper& folder, const std::optional<QString>& name)
{
    const QString text = lwStringForFileWrapperNamed(folder, name).value_or(QString());
    const qsizetype start = skipWhiteSpace(text);
    qsizetype i = start;
    auto skipDigits = [&text, &i]() {
        const qsizetype from = i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            ++i;
        return i - from;
    };
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = skipDigits();
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        const qsizetype mantissaEnd = i++;
        if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        if (skipDigits() == 0)
            i = mantissaEnd;
    }
    // Out of range gives infinity or 0 with ok false, as the C library's conversion does.
    bool ok = false;
    return QLocale::c().toDouble(QStringView(text).mid(start, i - start), &ok);
}

std::optional<QDateTime> lwDateFromTextFileWrapperWithName(
    const FileWrapper& folder, const std::optional<QString>& name)
{
    const std::optional<QString> text = lwStringForFileWrapperNamed(folder, name);
    return text ? lwDateFromJSONRepresentation(*text) : std::nullopt;
}

void lwRemoveFileWrapperWithName(FileWrapper& folder, const std::optional<QString>& name)
{
    if (!name)
        return;
    if (const std::shared_ptr<FileWrapper> child = folder.fileWrappers().value(*name))
        folder.removeFileWrapper(child);
}
