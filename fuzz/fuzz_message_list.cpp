// Fuzz target: downloaded message lists, read as XML property lists and then as messages.
//
// Properties: whatever the property-list reader accepts, the writer writes, and reading that output
// gives a value that writes to the same bytes (the writer's output is canonical, since the list's check
// value is computed over it). A list read as messages and written again reads back as the same
// messages. A message names a user-defaults key only when the message centre owns it.

#include "LWFuzzSupport.h"
#include "PMMessageListSerializer.h"
#include "PMPropertyList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const std::optional<QVariant> value = PMPropertyList::read(input);
    if (!value)
        return 0;
    const std::optional<QByteArray> written = PMPropertyList::write(*value);
    LW_FUZZ_CHECK(written.has_value());
    const std::optional<QVariant> again = PMPropertyList::read(*written);
    LW_FUZZ_CHECK(again.has_value());
    LW_FUZZ_CHECK(PMPropertyList::write(*again) == written);

    if (value->typeId() != QMetaType::QVariantMap)
        return 0;
    const PMMessageListSerializer serializer;
    const QList<PMMessage> messages = serializer.messagesFromDictionary(value->toMap());
    const QList<PMMessage> back = serializer.messagesFromDictionary(serializer.serializedMessageList(messages));
    LW_FUZZ_CHECK(back.size() == messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        LW_FUZZ_CHECK(!messages[i].userDefaultsKey || pmMessageCenterOwnsChoiceKey(*messages[i].userDefaultsKey));
        LW_FUZZ_CHECK(back[i].userDefaultsKey == messages[i].userDefaultsKey);
        LW_FUZZ_CHECK(back[i].identifier == messages[i].identifier);
        LW_FUZZ_CHECK(back[i].defaultActionUrl == messages[i].defaultActionUrl);
        LW_FUZZ_CHECK(back[i].conditions.size() == messages[i].conditions.size());
    }
    return 0;
}
