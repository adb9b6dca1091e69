// UUID objects and the host's per-factory instance registry.
#include "lw_plugin.h"

#include <QHash>
#include <QUuid>
#include <atomic>
#include <cstring>
#include <mutex>

// Starts with the creator's reference; whoever holds one gives it back through LWUUIDRelease.
struct LWUUID {
    LWUUIDBytes bytes;
    std::atomic<int32_t> count { 1 };
};

namespace {

// Turns 32 hex digits into 16 bytes, high digit first: "5E" gives 5 << 4 | 14, which is 0x5E. The
// digits must be upper case, as the letter branch counts from 'A'. The array size of 33 (digits
// plus terminator) makes the compiler reject a text of another length.
constexpr LWUUIDBytes bytesOf(const char (&hex)[33])
{
    LWUUIDBytes result {};
    auto nibble = [](char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); };
    for (int i = 0; i < 16; ++i)
        result.bytes[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return result;
}

QByteArray key(LWUUIDRef uuid)
{
    // Copies the 16 bytes with an explicit length, so zero bytes are kept and the entry outlives
    // the UUID object. Distinct objects with equal bytes share one count.
    return QByteArray(reinterpret_cast<const char*>(uuid->bytes.bytes), 16);
}

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold registryMutex() for every use, including while an iterator into the hash is alive.
QHash<QByteArray, int64_t>& registry()
{
    static QHash<QByteArray, int64_t> instances;
    return instances;
}

} // namespace

extern "C" {

const LWUUIDBytes kQLGeneratorTypeID = bytesOf("5E2D9680502240FAB80643349622E5B9");
const LWUUIDBytes kQLGeneratorCallbacksInterfaceID = bytesOf("865AF5E06D304345951BD37105754F2D");
const LWUUIDBytes kMDImporterTypeID = bytesOf("8B08C4BF415B11D8B3F90003936726FC");
const LWUUIDBytes kMDImporterInterfaceID = bytesOf("6EBC27C4899C11D884AE0003936726FC");
const LWUUIDBytes IUnknownUUID = bytesOf("0000000000000000C000000000000046");

LWUUIDRef LWUUIDCreateFromString(const char* text)
{
    if (!text)
        return nullptr;
    const QUuid uuid = QUuid::fromString(QLatin1StringView(text));
    // QUuid::fromString answers the null UUID for unreadable text as well as for the all-zero
    // UUID, so the text itself tells the two apart.
    if (uuid.isNull() && std::strcmp(text, "00000000-0000-0000-0000-000000000000") != 0)
        return nullptr;
    const QByteArray raw = uuid.toRfc4122();
    LWUUIDBytes bytes;
    std::memcpy(bytes.bytes, raw.constData(), 16);
    return LWUUIDCreateFromUUIDBytes(bytes);
}

LWUUIDRef LWUUIDCreateFromUUIDBytes(LWUUIDBytes bytes)
{
    auto* uuid = new LWUUID;
    uuid->bytes = bytes;
    return uuid;
}

LWUUIDBytes LWUUIDGetUUIDBytes(LWUUIDRef uuid)
{
    return uuid ? uuid->bytes : LWUUIDBytes {};
}

LWUUIDRef LWUUIDRetain(LWUUIDRef uuid)
{
    if (uuid)
        uuid->count.fetch_add(1);
    return uuid;
}

void LWUUIDRelease(LWUUIDRef uuid)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (uuid && uuid->count.fetch_sub(1) == 1)
        delete uuid;
}

bool LWUUIDEqual(LWUUIDRef a, LWUUIDRef b)
{
    return a && b && std::memcmp(a->bytes.bytes, b->bytes.bytes, 16) == 0;
}

void LWUUIDGetString(LWUUIDRef uuid, char* out)
{
    if (!out)
        return;
    const QByteArray text
        = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(LWUUIDGetUUIDBytes(uuid).bytes), 16))
              .toByteArray(QUuid::WithoutBraces)
              .toUpper();
    // 32 digits and 4 hyphens make 36 characters; the terminator is the 37th byte. A null UUID is
    // written as all zeros.
    std::memcpy(out, text.constData(), 36);
    out[36] = '\0';
}

void CFPlugInAddInstanceForFactory(LWUUIDRef factoryID)
{
    if (!factoryID)
        return;
    std::lock_guard lock(registryMutex());
    ++registry()[key(factoryID)];
}

void CFPlugInRemoveInstanceForFactory(LWUUIDRef factoryID)
{
    if (!factoryID)
        return;
    std::lock_guard lock(registryMutex());
    auto it = registry().find(key(factoryID));
    // An entry is dropped when its count reaches 0, so stored counts are always positive. Two adds
    // and one remove leave 1; removing an unregistered factory changes nothing.
    if (it != registry().end() && --it.value() <= 0)
        registry().erase(it);
}

int64_t LWPlugInInstanceCountForFactory(LWUUIDRef factoryID)
{
    if (!factoryID)
        return 0;
    std::lock_guard lock(registryMutex());
    return registry().value(key(factoryID), 0);
}

} // extern "C"
