// Fuzz target: what the web imports and the deck upload read of the services' answers: a Cram or
// Quizlet set reply and its items (LWCramQuizletSets), a shared deck's index, the file names of its
// image addresses and the upload's share-link answer (LWSharedDeckReplies).
//
// The first byte picks the reader: 0 Cram reply, 1 Quizlet reply, 2 deck index, 3 image address,
// 4 upload answer. Properties: a reply's items never exceed the item bound, an index never lists more
// than its file bound, an image name is always a single safe file name, a share link is always an
// http or https URL, and the card HTML of an item never holds an unescaped "<" from the reply.

#include "LWCramQuizletSets.h"
#include "LWFuzzSupport.h"
#include "LWHTTPTransfer.h"
#include "LWSharedDeckReplies.h"

#include <QUrl>

namespace {

void checkSide(const std::optional<QString>& text)
{
    const QString html = LWCramQuizletSets::sideHTML(text, QString());
    LW_FUZZ_CHECK(!html.contains(QLatin1Char('<')) || html.count(QLatin1Char('<')) == html.count(QStringLiteral("<br/>")));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
    case 1: {
        const LWCardSetService service = data[0] % 5 == 0 ? LWCardSetService::Cram : LWCardSetService::Quizlet;
        const std::optional<QJsonArray> items = LWCramQuizletSets::itemsOfReply(service, rest);
        if (!items)
            break;
        LW_FUZZ_CHECK(items->size() <= LWCramQuizletSets::kMaxItems);
        for (const QJsonValue& value : *items) {
            if (const std::optional<LWCardSetItem> item = LWCramQuizletSets::itemFromValue(service, value)) {
                checkSide(item->front);
                checkSide(item->back);
                checkSide(LWCramQuizletSets::trimmedHint(item->hint));
            }
        }
        break;
    }
    case 2:
        if (const std::optional<LWSharedDeckIndex> index = LWSharedDeckReplies::indexFromReply(rest))
            LW_FUZZ_CHECK(index->fileAddresses.size() <= LWSharedDeckReplies::kMaxFiles);
        break;
    case 3:
        if (const std::optional<QString> name = LWSharedDeckReplies::imageFileNameOfAddress(QString::fromUtf8(rest)))
            LW_FUZZ_CHECK(LWSharedDeckReplies::isSafeFileName(*name) && !name->contains(QLatin1Char('/')));
        break;
    default:
        if (const std::optional<QString> link = LWSharedDeckReplies::shareLinkFromUploadAnswer(rest))
            LW_FUZZ_CHECK(LWHTTPTransfer::isFetchableURL(QUrl(*link, QUrl::StrictMode)));
        break;
    }
    return 0;
}
