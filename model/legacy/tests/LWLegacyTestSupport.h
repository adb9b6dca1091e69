#pragma once
// Fixture libraries of earlier versions, written file by file as those versions left them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline bool lwWriteFixtureFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray lwFixtureFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A deck folder of a first-version library: "deckinfo", "cards" (when given) and images.
inline void lwWriteV1Deck(const QString& library, const QString& folderIdentifier, const QByteArray& deckInfo,
    const std::optional<QByteArray>& cards, const QList<std::pair<QString, QByteArray>>& images = {})
{
    const QString folder = library + QLatin1Char('/') + folderIdentifier + QStringLiteral(".deck");
    lwWriteFixtureFile(folder + QStringLiteral("/deckinfo"), deckInfo);
    if (cards)
        lwWriteFixtureFile(folder + QStringLiteral("/cards"), *cards);
    for (const auto& [name, bytes] : images)
        lwWriteFixtureFile(folder + QStringLiteral("/files/") + name, bytes);
}
