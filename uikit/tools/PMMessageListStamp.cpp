// lernwick-msgstamp: stamps a message list for publishing. It reads an XML property list, checks that
// the message reader accepts its messages, and writes the list with "moddate" set to midnight UTC of
// the given day (today by default) plus the list's check value, which the message centre tests. The
// check value is computed over the same canonical writer the centre uses, so the two cannot drift.
//
// Usage: lernwick-msgstamp <list.plist> <stamped.plist> [yyyy-MM-dd]

#include "PMMessageCenter.h"
#include "PMMessageListSerializer.h"
#include "PMPropertyList.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: lernwick-msgstamp <list.plist> <stamped.plist> [yyyy-MM-dd]\n");
        return 2;
    }
    QFile input(args.at(1));
    if (!input.open(QIODevice::ReadOnly) || input.size() > PMPropertyList::kMaximumInputSize) {
        std::fprintf(stderr, "lernwick-msgstamp: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QString error;
    const std::optional<QVariant> list = PMPropertyList::read(input.readAll(), &error);
    if (!list || list->typeId() != QMetaType::QVariantMap) {
        std::fprintf(stderr, "lernwick-msgstamp: not a message list: %s\n", qPrintable(error));
        return 1;
    }
    const qsizetype messages = PMMessageListSerializer().messagesFromDictionary(list->toMap()).size();
    const QDate day = args.size() == 4 ? QDate::fromString(args.at(3), Qt::ISODate) : QDate::currentDate();
    if (!day.isValid()) {
        std::fprintf(stderr, "lernwick-msgstamp: not a day: %s\n", qPrintable(args.at(3)));
        return 2;
    }
    const std::optional<QVariantMap> stamped = PMMessageCenter::stampedList(list->toMap(), day);
    const std::optional<QByteArray> bytes = stamped ? PMPropertyList::write(*stamped) : std::nullopt;
    QSaveFile output(args.at(2));
    if (!bytes || !output.open(QIODevice::WriteOnly) || output.write(*bytes) != bytes->size() || !output.commit()) {
        std::fprintf(stderr, "lernwick-msgstamp: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    std::printf("%lld messages, stamped %s\n", static_cast<long long>(messages),
        qPrintable(stamped->value(QStringLiteral("moddate")).toDateTime().toString(Qt::ISODate)));
    return 0;
}
