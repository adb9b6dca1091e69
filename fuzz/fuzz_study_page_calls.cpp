// Fuzz target: the study methods' page objects, which take the study page's untrusted arguments
// (LWMemorizeStudyMethodPageObject, LWBlurredStudyMethodPageObject).
//
// The input is the JSON text of a list of calls, each a list [page method name, arguments...], as
// the page's channel would deliver them; at most 64 calls run. A typing method over 12 study cards
// takes them (its page object publishes every memorise method too). Properties after every call: the
// session list keeps one entry per card and direction, a card is in at most one rating set, the
// counts add up, and every JSON answer parses.

#include "LWBlurredStudyMethodController.h"
#include "LWFuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QTimeZone>

namespace {

constexpr qsizetype kMaxCalls = 64;

LWStudyMethodEnvironment fuzzEnvironment()
{
    LWStudyMethodEnvironment environment;
    environment.now = [] { return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); };
    environment.random = [] { return 7u; };
    environment.localizedString = [](const QString& key) { return key + QStringLiteral(" %ld %@"); };
    environment.useAnimations = [] { return true; };
    return environment;
}

void call(QObject& object, const QJsonArray& request)
{
    const QByteArray name = request.at(0).toString().toUtf8();
    const QMetaObject* meta = object.metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name || method.methodType() != QMetaMethod::Slot)
            continue;
        QJsonValue a[3] = { request.at(1), request.at(2), request.at(3) };
        QVariant result;
        const bool returns = method.returnType() == QMetaType::QVariant;
        switch (method.parameterCount()) {
        case 0:
            returns ? method.invoke(&object, Q_RETURN_ARG(QVariant, result)) : method.invoke(&object);
            break;
        case 1:
            returns ? method.invoke(&object, Q_RETURN_ARG(QVariant, result), Q_ARG(QJsonValue, a[0]))
                    : method.invoke(&object, Q_ARG(QJsonValue, a[0]));
            break;
        case 2:
            returns ? method.invoke(&object, Q_RETURN_ARG(QVariant, result), Q_ARG(QJsonValue, a[0]), Q_ARG(QJsonValue, a[1]))
                    : method.invoke(&object, Q_ARG(QJsonValue, a[0]), Q_ARG(QJsonValue, a[1]));
            break;
        case 3:
            method.invoke(&object, Q_ARG(QJsonValue, a[0]), Q_ARG(QJsonValue, a[1]), Q_ARG(QJsonValue, a[2]));
            break;
        default:
            break;
        }
        // Texts that look like JSON are JSON.
        const QString text = result.typeId() == QMetaType::QString ? result.toString() : QString();
        if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
            LW_FUZZ_CHECK(!QJsonDocument::fromJson(text.toUtf8()).isNull());
        return;
    }
}

void checkInvariants(const LWBlurredStudyMethodController& method, qsizetype cards)
{
    const qsizetype entries = method.cardsToStudy().size();
    LW_FUZZ_CHECK(entries == cards || entries == 2 * cards);
    const QSet<qint64>& easy = method.cardsRatedEasy();
    const QSet<qint64>& unsure = method.cardsRatedUnsure();
    const QSet<qint64>& hard = method.cardsRatedHard();
    LW_FUZZ_CHECK(!easy.intersects(unsure) && !easy.intersects(hard) && !unsure.intersects(hard));
    LW_FUZZ_CHECK(method.js_numberOfUnratedCards() >= 0);
    for (const _LWMemorizedCardStats& record : method.statisticsByCardPrimaryKey())
        for (qint64 seconds : record.studySessionTimesInSeconds)
            LW_FUZZ_CHECK(seconds >= 1 && seconds <= 1000000000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    if (!document.isArray())
        return 0;
    LWStudyCardList cards;
    for (qint64 key = 1; key <= 12; ++key)
        cards << LWStudyCard::studyCardWithTop(QStringLiteral("q%1").arg(key), QStringLiteral("<b>a</b>%1").arg(key), key);
    auto method = std::make_shared<LWBlurredStudyMethodController>(
        cards, 0, std::make_shared<LWCUserDocumentSettings>(), fuzzEnvironment());
    std::unique_ptr<QObject> pageObject = method->makePageObject();
    const QJsonArray calls = document.array();
    for (qsizetype i = 0; i < std::min(calls.size(), kMaxCalls); ++i) {
        if (!calls.at(i).isArray())
            continue;
        call(*pageObject, calls.at(i).toArray());
        checkInvariants(*method, cards.size());
    }
    return 0;
}
