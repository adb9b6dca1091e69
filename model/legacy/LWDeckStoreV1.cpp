/*
 * Reads deck folders from disk into JSON and lists them without changing anything there.
 * enumerateDecks takes an identifier from each folder's name and hands it to
 * serializedDeckWithIdentifier, which builds the path, looks for links, then reads "deckinfo"
 * before "cards". Both files pass through readJSONFile, where lwReadFileBounded checks kind and
 * size and the strict parser checks the syntax. Failures take two forms: a refusal, with the
 * reason in its description, and an open error, with the cause kept in a separate entry. Results
 * are not kept, so a repeated call reads the disk again.
 */
#include "LWDeckStoreV1.h"

#include "FileWrapper.h"
#include "LWLegacyJSON.h"
#include "PMLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used both to build folder paths and to filter the listing, so the two cannot disagree about what
// a deck folder is called.
const QString kDeckExtension = QStringLiteral("deck");

// A deck that is there but may not be read: a link in it, or a file over a limit. The reason is part
// of the description, since it is what the upgrade reports for the deck.
Error refusalError(const QString& reason)
{
    return Error::make(LWDeckStoreV1::kErrorDomain, -1, QStringLiteral("The deck cannot be converted: %1.").arg(reason));
}

Error openError(const std::optional<QString>& reason = std::nullopt)
{
    // The description stays general and the cause goes under its own key, so a caller can show
    // either one alone or join them.
    Error error = Error::make(LWDeckStoreV1::kErrorDomain, -1, QStringLiteral("An error occurred while opening the deck."));
    if (reason)
        error.setUserInfoValue(QStringLiteral("NSDebugDescription"), *reason);
    return error;
}

} // namespace

std::optional<QByteArray> lwReadFileBounded(const QString& path, qint64 maximumBytes, QString* reason, bool* refused)
{
    // Each failure leaves through this helper, which keeps `reason` and `refused` in step. Both
    // pointers may be null. On success `refused` is false and `reason` is untouched.
    const auto fail = [&](const QString& why, bool isRefusal) -> std::optional<QByteArray> {
        if (reason)
            *reason = why;
        if (refused)
            *refused = isRefusal;
        return std::nullopt;
    };
    if (refused)
        *refused = false;
    // The file is opened first and examined through its descriptor, so the checks and the reading
    // concern the same file even if the path is changed meanwhile. O_NOFOLLOW covers only the last
    // part of the path; links in the folders above are lwLegacyLinkRefusal's task. O_NONBLOCK
    // keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once because the calls that build the message may change it. With
        // O_NOFOLLOW a link at the end of the path shows up as ELOOP, which counts as a refusal;
        // other causes count as unreadable.
        const int openErrno = errno;
        if (openErrno == ELOOP)
            return fail(QStringLiteral("“%1” is a link").arg(QFileInfo(path).fileName()), true);
        return fail(QString::fromLocal8Bit(std::strerror(openErrno)), false);
    }
    struct stat st;
    // Folders, pipes and devices are turned away, since their size says nothing about how much
    // could be read from them.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("“%1” is not a regular file").arg(QFileInfo(path).fileName()), false);
    }
    QFile file;
    // From a successful open on, QFile owns the descriptor and closes it on every later return.
    // Until then it has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString(), false);
    }
    const QString tooLarge = QStringLiteral("the file “%1” is larger than %2 bytes").arg(QFileInfo(path).fileName()).arg(maximumBytes);
    // A file of exactly the limit is accepted. The check also bounds the reserve below, which
    // takes its size from the same value.
    if (qint64(st.st_size) > maximumBytes)
        return fail(tooLarge, true);
    // Read in pieces: the size may change under us, and asking for the whole limit at once would
    // allocate it.
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    while (true) {
        const qint64 read = file.read(chunk, sizeof chunk);
        if (read < 0)
            return fail(file.errorString(), false);
        if (read == 0)
            return data;
        // The limit is checked again before each piece is added, in case the file has grown since
        // fstat. With a limit of 100000 bytes, a first piece of 65536 fits, but a second full one
        // would make 131072 and is refused.
        if (data.size() + read > maximumBytes)
            return fail(tooLarge, true);
        data.append(chunk, qsizetype(read));
    }
}

std::optional<QString> lwLegacyLinkRefusal(const QString& root, const QString& path)
{
    // Both paths are made absolute and lose their ".." parts by text alone, without resolving
    // links, so that the walk below still sees each link as itself.
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outside = QStringLiteral("“%1” lies outside the library").arg(QFileInfo(cleanPath).fileName());
    // The slash belongs to the comparison: without it "/data/lib2/x" would pass as lying inside
    // "/data/lib".
    if (cleanPath != cleanRoot && !cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        return outside;
    // Every item from the root down to the path, each looked at itself (lstat), never through a link.
    const QStringList steps = cleanPath.mid(cleanRoot.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // For the root "/data/lib" and the path "/data/lib/a.deck/files" the loop looks at
    // "/data/lib/a.deck" and then "/data/lib/a.deck/files". The root itself is not tested, so it
    // may be a link. After the loop isFolder describes the last item.
    QString current = cleanRoot;
    bool isFolder = true;
    for (const QString& step : steps) {
        current += QLatin1Char('/') + step;
        struct stat st;
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0)
            return std::nullopt;
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("“%1” is a link").arg(current.mid(cleanRoot.size() + 1));
        isFolder = S_ISDIR(st.st_mode);
    }
    // A folder is searched down to its deepest level, hidden entries included, and the first link
    // found refuses the whole folder. QDir::System is needed for links whose target is missing.
    // The root alone is not searched, so one deck's link does not block the library.
    if (isFolder && !steps.isEmpty()) {
        // The iterator does not descend into linked folders; each entry's kind is its own.
        QDirIterator it(cleanPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isSymLink())
                return QStringLiteral("“%1” is a link").arg(it.filePath().mid(cleanRoot.size() + 1));
        }
    }
    // Both sides are resolved, so a library reached through a link still compares as inside
    // itself. canonicalFilePath is empty for an item that does not exist, and such an item is not
    // refused.
    const QString resolvedRoot = QFileInfo(cleanRoot).canonicalFilePath();
    const QString resolved = QFileInfo(cleanPath).canonicalFilePath();
    if (!resolved.isEmpty() && resolved != resolvedRoot && !resolved.startsWith(resolvedRoot + QLatin1Char('/')))
        return outside;
    return std::nullopt;
}

QString LWDeckStoreV1::storePathForParentPath(const QString& parentPath)
{
    // The version is part of the folder's name, so raising kStoreVersion would make the store look
    // for a different folder.
    return parentPath + QStringLiteral("/%1_v%2").arg(QStringLiteral("DeckLibrary")).arg(kStoreVersion);
}

std::shared_ptr<LWDeckStoreV1> LWDeckStoreV1::openExistingDeckStoreInDirectory(const QString& parentPath)
{
    const QString path = storePathForParentPath(parentPath);
    // isDir follows links, so a library folder that is itself a link is opened. The constructor is
    // private, which rules out std::make_shared and calls for the plain new.
    if (!QFileInfo(path).isDir())
        return nullptr;
    return std::shared_ptr<LWDeckStoreV1>(new LWDeckStoreV1(path));
}

std::optional<QString> LWDeckStoreV1::deckFolderPath(const QString& identifier) const
{
    const QString name = identifier + QLatin1Char('.') + kDeckExtension;
    // Only the text is checked; the folder need not exist. Callers must treat an empty result as a
    // refusal and not build a path of their own.
    if (identifier.isEmpty() || !FileWrapper::isSafeFileName(identifier))
        return std::nullopt;
    return m_storePath + QLatin1Char('/') + name;
}

std::optional<QJsonDocument> LWDeckStoreV1::readJSONFile(const QString& path, Error* error) const
{
    QString reason;
    bool refused = false;
    // "deckinfo" has a limit of its own; any other name gets the general JSON limit. The choice
    // rests on the file name alone.
    const qint64 limit = QFileInfo(path).fileName() == QLatin1String("deckinfo") ? kLWLegacyMaximumDeckInfoBytes : kLWLegacyMaximumJSONBytes;
    const std::optional<QByteArray> data = lwReadFileBounded(path, limit, &reason, &refused);
    if (!data) {
        PMLOG_WARN(QStringLiteral("Error reading data file: %1. Error: %2").arg(path, reason));
        if (error)
            *error = refused ? refusalError(reason)
                             : openError(QStringLiteral("the file “%1” cannot be read (%2)").arg(QFileInfo(path).fileName(), reason));
        return std::nullopt;
    }
    // The parser puts its message into `reason`, which becomes the cause of the open error.
    // Invalid JSON is thus reported as unreadable, not as refused.
    std::optional<QJsonDocument> document = lwStrictJSON(*data, &reason);
    if (!document) {
        PMLOG_WARN(QStringLiteral("Error parsing JSON. Error: %1").arg(reason));
        if (error)
            *error = openError(reason);
    }
    return document;
}

std::optional<QJsonObject> LWDeckStoreV1::serializedDeckWithIdentifier(
    const std::optional<QString>& identifier, Error* error) const
{
    if (!identifier) {
        PMLOG_WARN(QStringLiteral("Can't open deck with nil identifier."));
        if (error)
            *error = openError();
        return std::nullopt;
    }
    const std::optional<QString> folder = deckFolderPath(*identifier);
    if (folder) {
        // The link check has to come before isDir, which would follow a linked deck folder and
        // accept its target. It covers everything below the folder, so a link among the images
        // refuses the deck as well.
        if (const std::optional<QString> link = lwLegacyLinkRefusal(m_storePath, *folder)) {
            PMLOG_WARN(QStringLiteral("Refusing deck %1: %2").arg(*folder, *link));
            if (error)
                *error = refusalError(*link);
            return std::nullopt;
        }
    }
    if (!folder || !QFileInfo(*folder).isDir()) {
        PMLOG_INFO(QStringLiteral("Deck doesn't exist with identifier: %1").arg(*identifier));
        if (error)
            *error = Error::make(kErrorDomain, 0, QStringLiteral("The deck could not be opened, because it was not found."));
        return std::nullopt;
    }
    Error readError;
    const QString infoPath = *folder + QStringLiteral("/deckinfo");
    const std::optional<QJsonDocument> info = readJSONFile(infoPath, &readError);
    // Valid JSON of the wrong kind, such as a list, leaves readError unset, so that case gets an
    // error of its own.
    if (!info || !info->isObject()) {
        PMLOG_WARN(QStringLiteral("Error reading deck info file: %1. Error: %2").arg(infoPath, readError.toString()));
        if (error)
            *error = info ? openError(QStringLiteral("deckinfo is not an object")) : readError;
        return std::nullopt;
    }
    const std::optional<QJsonArray> cards = readCardsFile(*folder, error);
    if (!cards)
        return std::nullopt;
    // The insert replaces a "cards" entry that deckinfo may hold, so the cards always come from
    // the "cards" file.
    QJsonObject deck = info->object();
    deck.insert(QStringLiteral("cards"), *cards);
    return deck;
}

std::optional<QJsonArray> LWDeckStoreV1::readCardsFile(const QString& folder, Error* error) const
{
    Error readError;
    const QString cardsPath = folder + QStringLiteral("/cards");
    // serializedDeckWithIdentifier has checked the folder for links before it calls this; the read
    // itself refuses only a link at "cards".
    const std::optional<QJsonDocument> cards = readJSONFile(cardsPath, &readError);
    if (!cards || !cards->isArray()) {
        PMLOG_WARN(QStringLiteral("Error reading deck cards file: %1. Error: %2").arg(cardsPath, readError.toString()));
        if (error)
            *error = cards ? openError(QStringLiteral("cards is not a list")) : readError;
        return std::nullopt;
    }
    return cards->array();
}

void LWDeckStoreV1::enumerateDecks(const DeckVisitor& visit) const
{
    QDir store(m_storePath);
    if (!store.exists() || !store.isReadable()) {
        const Error error = openError(QStringLiteral("the library folder cannot be listed"));
        PMLOG_WARN(QStringLiteral("Error reading data directory: %1. Error: %2").arg(m_storePath, error.toString()));
        bool stop = false;
        visit(QString(), std::nullopt, error, stop);
        return;
    }
    // The entries are collected before the first visit, in whatever order the file system gives
    // them. A visitor may therefore change the library without upsetting the loop, though a folder
    // moved away meanwhile is then visited with an error.
    const QFileInfoList entries = store.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The suffix is what follows the last dot, so "a1.deck.pendingDelete" and
        // "a1.deck.upgraded" drop out here. The entry's kind is not tested: a plain file "a1.deck"
        // is visited with the not-found error.
        if (entry.suffix() != kDeckExtension)
            continue;
        // The complete base name keeps inner dots: "a.b.deck" gives "a.b", from which
        // deckFolderPath builds the same folder name again.
        const QString identifier = entry.completeBaseName();
        Error error;
        const std::optional<QJsonObject> deck = serializedDeckWithIdentifier(identifier, &error);
        bool stop = false;
        // The visitor gets either the deck or its error, never both and never neither.
        visit(identifier, deck, deck ? std::nullopt : std::optional<Error>(error), stop);
        if (stop)
            return;
    }
}

std::optional<QList<QUrl>> LWDeckStoreV1::internalURLsForDeckAttachments(const QString& identifier, Error* error) const
{
    const std::optional<QString> folder = deckFolderPath(identifier);
    if (!folder) {
        if (error)
            *error = openError(QStringLiteral("unsafe deck identifier"));
        return std::nullopt;
    }
    const QString files = *folder + QStringLiteral("/files");
    // The check covers "files" and everything below it, so the URLs returned do not point at links
    // found at that time.
    if (const std::optional<QString> link = lwLegacyLinkRefusal(m_storePath, files)) {
        if (error)
            *error = refusalError(*link);
        return std::nullopt;
    }
    const QFileInfo info(files);
    // No "files" folder means a deck without images, which is an empty list and not an error. A
    // deck folder that does not exist gives the same result.
    if (!info.exists())
        return QList<QUrl> {};
    QDir dir(files);
    if (!info.isDir() || !dir.isReadable()) {
        if (error)
            *error = openError(QStringLiteral("%1 cannot be listed").arg(files));
        return std::nullopt;
    }
    QList<QUrl> urls;
    // Sorted by name, unlike the deck listing, so repeated calls agree on the order. Folders
    // inside "files" are listed too, but not their contents.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        urls << QUrl::fromLocalFile(files + QLatin1Char('/') + name);
    return urls;
}

QString LWDeckStoreV1::_deckStatistics() const
{
    // The path is filled in last, so a "%1" or "%2" inside it stays as it is.
    return QStringLiteral("Store version: %1\nStore path   : %2\n").arg(kStoreVersion).arg(m_storePath);
}
