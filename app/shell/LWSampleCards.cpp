#include "LWSampleCards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <mutex>

// Outside any namespace: the resource initialiser is a global function.
static void initSampleCardsResource()
{
    Q_INIT_RESOURCE(lwsample);
}

namespace {

const QString kErrorDomain = QStringLiteral("LWSampleCardsErrorDomain");

} // namespace

QString LWSampleCards::resourcePath()
{
    // The resource lives in a static library: make sure it is registered before anyone looks.
    static std::once_flag once;
    std::call_once(once, [] { initSampleCardsResource(); });
    return QStringLiteral(":/sample/Sample Cards.flashcards");
}

std::optional<QString> LWSampleCards::copyToFolder(const QString& folder, Error* error)
{
    QFile resource(resourcePath());
    if (!resource.open(QIODevice::ReadOnly)) {
        setOutError(
            error, Error::make(kErrorDomain, 1, QStringLiteral("The sample deck is missing from the program.")));
        return std::nullopt;
    }
    const QByteArray bytes = resource.readAll();
    // A new, exclusively created file: the folder may be shared with other programs.
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral("Sample Cards-XXXXXX.flashcards")));
    copy.setAutoRemove(false);
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        const QString reason = copy.errorString();
        copy.remove();
        setOutError(error,
            Error::make(
                kErrorDomain, 2, QStringLiteral("Could not copy the sample deck into %1: %2").arg(folder, reason)));
        return std::nullopt;
    }
    return copy.fileName();
}
