/*
 * Turns document settings into one binary record and back. Each setting becomes a small record
 * holding its name and a text, date or integer, and a container record gathers them so that the
 * whole set is encoded as a single object. The class descriptions give the inherited encoder
 * access to the fields by name, and the constructor ties those names to tags. Reading decodes the
 * container at a cursor and sorts each value back by which field is present.
 */
#include "LWCUserDocumentSettingsSchema.h"

#include "RVClassBuilder.h"

namespace {

std::shared_ptr<_LWCUserDocumentSetting> recordForSetting(const QString& key, const LWCUserDocumentSettingValue& value)
{
    auto record = std::make_shared<_LWCUserDocumentSetting>();
    record->name = key;
    // One branch runs per setting, so a text setting leaves dateValue unset and the reader can
    // recover the type. Whatever is neither text nor date is stored as an integer, with 0 when no
    // integer can be obtained from it.
    if (const QString* text = std::get_if<QString>(&value))
        record->stringValue = *text;
    else if (const QDateTime* date = std::get_if<QDateTime>(&value))
        record->dateValue = *date;
    else
        record->integerValue = LWCUserDocumentSettings::integerOfSettingValue(value).value_or(0);
    return record;
}

Error settingsParsingError(const QString& description)
{
    return Error::make(
        QStringLiteral("RVRuvanet"), -1, QStringLiteral("Error parsing binary data: %1").arg(description));
}

} // namespace

const rv::ClassInfo& _LWCUserDocumentSetting::rvClassInfo()
{
    using S = _LWCUserDocumentSetting;
    // Built once, on the first call, and kept for the life of the program, so the schema can hold
    // its address.
    static const rv::ClassInfo info = [] {
        rv::ClassBuilder<S> builder(QStringLiteral("_LWCUserDocumentSetting"));
        builder.property(
            QStringLiteral("name"), [](const S& s) { return s.name; },
            [](S& s, std::optional<QString> v) { s.name = std::move(v); });
        builder.property(
            QStringLiteral("stringValue"), [](const S& s) { return s.stringValue; },
            [](S& s, std::optional<QString> v) { s.stringValue = std::move(v); });
        builder.property(
            QStringLiteral("dateValue"), [](const S& s) { return s.dateValue; },
            [](S& s, std::optional<QDateTime> v) { s.dateValue = std::move(v); });
        // Unlike the text and the date this is a plain number that cannot be absent, so its
        // presence says nothing about the setting's type.
        builder.property(
            QStringLiteral("integerValue"), [](const S& s) { return s.integerValue; },
            [](S& s, qint64 v) { s.integerValue = v; });
        return builder.build();
    }();
    return info;
}

const rv::ClassInfo& _LWCSettingsContainer::rvClassInfo()
{
    using C = _LWCSettingsContainer;
    static const rv::ClassInfo info = [] {
        rv::ClassBuilder<C> builder(QStringLiteral("_LWCSettingsContainer"));
        builder.mutableArray(
            QStringLiteral("settings"), [](const C& c) { return c.settings; },
            [](C& c, QList<std::shared_ptr<_LWCUserDocumentSetting>> v) { c.settings = std::move(v); });
        return builder.build();
    }();
    return info;
}

LWCUserDocumentSettingsSchema::LWCUserDocumentSettingsSchema()
{
    // These names must match those given to the class builders above.
    mapNSMutableArrayProperty(QStringLiteral("settings"), 10, &_LWCSettingsContainer::rvClassInfo());
    mapNSStringProperty(QStringLiteral("name"), 11, &_LWCUserDocumentSetting::rvClassInfo());
    mapNSStringProperty(QStringLiteral("stringValue"), 12, &_LWCUserDocumentSetting::rvClassInfo());
    mapNSDateWithSecondsPrecisionProperty(QStringLiteral("dateValue"), 13, &_LWCUserDocumentSetting::rvClassInfo());
    mapNSIntegerProperty(QStringLiteral("integerValue"), 14, &_LWCUserDocumentSetting::rvClassInfo());
}

std::optional<QByteArray> LWCUserDocumentSettingsSchema::serializeUserDocumentSettings(
    const LWCUserDocumentSettings& settings, Error* error) const
{
    // Settings without entries still hand an empty container to the encoder.
    auto container = std::make_shared<_LWCSettingsContainer>();
    settings.enumerateSettingKeysAndSettingValuesUsingBlock(
        [&](const QString& key, const LWCUserDocumentSettingValue& value, bool&) {
            container->settings.append(recordForSetting(key, value));
        });
    return serialize(rv::Value(rv::ObjectPtr(container)), error);
}

std::shared_ptr<LWCUserDocumentSettings> LWCUserDocumentSettingsSchema::parseSettingsAsNextObjectIn(
    const std::optional<QByteArray>& data, quint64& cursor, Error* error) const
{
    // Kept locally because the caller may pass no error, and because an empty domain is how the
    // end of the data is told from a decoding failure.
    Error decodeError;
    const std::optional<rv::Value> decoded = parseNextObjectIn(data, cursor, &decodeError);
    if (!decoded) {
        // The decoder reports nothing at the end of the data; a caller still needs to know why.
        setOutError(error,
            decodeError.domain().isEmpty() ? settingsParsingError(QStringLiteral("no settings record")) : decodeError);
        return nullptr;
    }
    // A record can decode properly and still be another mapped class, such as a lone setting.
    const auto container = rv::objectAs<_LWCSettingsContainer>(*decoded);
    if (!container) {
        setOutError(error, settingsParsingError(QStringLiteral("the record is not a settings container")));
        return nullptr;
    }

    auto settings = std::make_shared<LWCUserDocumentSettings>();
    for (const std::shared_ptr<_LWCUserDocumentSetting>& record : container->settings) {
        // A record without a key cannot become a setting.
        if (!record || !record->name)
            continue;
        // The integer comes last as the fallback: a setting stored as 0 has neither text nor date
        // and so returns as the integer 0, while an empty but present text stays a text.
        if (record->stringValue)
            settings->setStringSetting(record->stringValue, *record->name);
        else if (record->dateValue)
            settings->setDateSetting(record->dateValue, *record->name);
        else
            settings->setIntegerSetting(record->integerValue, *record->name);
    }
    return settings;
}
