#include "LWCMimeType.h"

#include <QMimeDatabase>

std::optional<QString> LWCMimeType::mimeTypeForFileName(const std::optional<QString>& fileName)
{
    if (!fileName)
        return std::nullopt;
    const QString extension = pathExtension(*fileName);
    if (extension.isEmpty())
        return std::nullopt;
    // Only the extension decides: whole-name patterns of the database ("Makefile", "x.tar.gz")
    // must not give a type to a name the extension alone would not type.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("attachment.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

QString LWCMimeType::pathExtension(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return {};
    return fileName.mid(dot + 1);
}
