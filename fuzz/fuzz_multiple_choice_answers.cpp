// Fuzz target: the multiple-choice test's handling of what the study page reports for an answer: the
// selection text (LWMultipleChoiceTest::parseSelection) and a marking call with it on a small test.
//
// The input is the selection text itself. Properties: an accepted selection is a list of whole numbers
// the page can send exactly, from a text no longer than the limit, and it is what the question then
// holds; marking inside the test adds at least one second; marking outside changes nothing.

#include "LWCStudyTools.h"
#include "LWCardsPageCallbackArguments.h"
#include "LWFuzzSupport.h"
#include "LWMultipleChoiceTest.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QString selection = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const std::optional<QList<qint64>> parsed = LWMultipleChoiceTest::parseSelection(selection);
    if (parsed) {
        LW_FUZZ_CHECK(selection.size() <= LWMultipleChoiceTest::kMaxSelectionLength);
        for (qint64 position : *parsed)
            LW_FUZZ_CHECK(qAbs(double(position)) <= LWCardsPageCallbackArguments::kMaxExactInteger);
    }

    LWStudyCardList cards;
    for (qint64 key = 1; key <= 3; ++key)
        cards.append(LWStudyCard::studyCardWithTop(QStringLiteral("Q%1").arg(key), QStringLiteral("A%1").arg(key), key));
    quint32 state = 1;
    const std::function<quint32()> random = [&state] { return state = state * 1664525u + 1013904223u; };
    LWMultipleChoiceTest test;
    test.setQuestions(LWCStudyTools::generate(3, cards, cards, 2, random));
    LW_FUZZ_CHECK(test.numberOfQuestions() == 3);

    const qint64 index = size > 0 ? qint64(bytes[0] % 5) - 1 : 0; // -1 ... 3: outside on both sides too
    const auto marked = test.markQuestionAsAnswered(index, selection, size % 2 == 0, qint64(size) - 2);
    if (index < 0 || index >= 3) {
        LW_FUZZ_CHECK(!marked && test.numberOfQuestionsAnswered() == 0);
    } else {
        LW_FUZZ_CHECK(marked && marked->totalSecondsStudied >= 1);
        LW_FUZZ_CHECK(marked->indexesOfSelectedAnswers == parsed);
        LW_FUZZ_CHECK(QJsonDocument::fromJson(test.questionJSONAtIndex(index).toUtf8()).isObject());
    }
    return 0;
}
