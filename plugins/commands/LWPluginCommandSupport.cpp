#include "LWPluginCommandSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

std::optional<QString> LWLocalPathFromArgument(const QString& argument)
{
    if (argument.isEmpty())
        return std::nullopt;
    if (argument.startsWith(QLatin1Char('/')) || !argument.contains(QLatin1Char(':')))
        return QFileInfo(argument).absoluteFilePath();
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}

QByteArray LWFileURLText(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded();
}

void LWCommandComplain(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
}

std::unique_ptr<LWPluginInterface> LWLoadPluginOrComplain(
    const QString& pluginName, LWUUIDBytes type, LWUUIDBytes interfaceID)
{
    Error error;
    std::unique_ptr<LWPluginInterface> plugin
        = LWPluginInterface::load(LWPluginManifestPath(pluginName), type, interfaceID, &error);
    if (!plugin)
        LWCommandComplain(error.localizedDescription().value_or(QStringLiteral("cannot load %1").arg(pluginName)));
    return plugin;
}
