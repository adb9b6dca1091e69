/*
 * Keeps small values as named files directly inside a package folder and reads them back. The
 * adding functions turn their value into bytes and end in lwAddFileIfItDoesNotExistWithData, which
 * alone decides whether the file is added. The reading functions go through
 * lwStringForFileWrapperNamed, so a missing child, unreadable contents and invalid UTF-8 look the
 * same to number and date readers.
 */
#include "LWFileWrapperAdditions.h"

#include "LWJSONDate.h"
#include "TextNumbers.h"

#include <QStringDecoder>

void lwAddFileIfItDoesNotExistWithData(
    FileWrapper& folder, const std::optional<QString>& name, const std::optional<QByteArray>& data)
{
    // The name has to be checked before adding: FileWrapper gives a new child with a taken name a
    // unique one, so without the check a second file would appear beside the first.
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
    // QString::asprintf ignores the user's locale, so the decimal separator stays a point: 1.239
    // is stored as "1.24".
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
    // value() gives a null pointer for a name that is not there, which the next line turns into an
    // absent result.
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
    // A missing file and a file holding "0" both give 0 here. A caller that must tell them apart
    // has to ask lwHasFileWrapperNamed or read the text.
    return integerValueOfText(lwStringForFileWrapperNamed(folder, name).value_or(QString()));
}

double lwDoubleFromTextFileWrapperWithName(const FileWrapper& folder, const std::optional<QString>& name)
{
    return doubleValueOfText(lwStringForFileWrapperNamed(folder, name).value_or(QString()));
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
