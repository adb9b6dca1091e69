#pragma once
// LWCUserDocumentSettings: the typed settings that belong to one deck document rather than to the
// user's application-wide defaults (study method, shuffling, speech, zoom ...).
//
// The code that owns a key registers its default once per process (registerDefaultSettings). A
// document keeps only the values that differ from the registered default: setting a key to a value
// equal to its default removes the key, so a deck follows a changed default until the user chooses
// otherwise. Reading falls back from the own value to the registered default.
//
// Values are texts, dates, Booleans and numbers. Numbers compare by numeric value across kinds
// (true == 1, false == 0, the default 10000.0 == 10000), texts by content, dates by their instant;
// values of different kinds (a text and a number) are never equal. Absent values are never stored:
// setting an absent or invalid text or date removes the key.
//
// Ownership and threads: a document owns its settings object; it is read and changed on the main
// thread and encoded while the user's interaction is blocked. The process-wide defaults are guarded
// by a lock, so registering and reading them is safe from any thread.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// The setting the study methods read to shuffle cards ("LWShuffleCards").
extern const QString kLWCUserWantsShuffledCardsUserSettingKey;

using LWCUserDocumentSettingValue = std::variant<QString, QDateTime, bool, qint64, double>;
using LWCUserDocumentSettingsDictionary = QMap<QString, LWCUserDocumentSettingValue>;

class LWCUserDocumentSettings {
public:
    LWCUserDocumentSettings() = default;

    // Adds the entries to the process-wide defaults; an entry replaces an earlier default of its key.
    // Values already stored in documents are not touched, even when they now equal a default.
    static void registerDefaultSettings(const LWCUserDocumentSettingsDictionary& defaults);
    // A snapshot of the process-wide defaults (the registered default of every key, nothing else).
    static LWCUserDocumentSettings _defaultUserDocumentSettings();

    // Equality of setting values by the rule above.
    static bool isEqualSettingValue(const LWCUserDocumentSettingValue& a, const LWCUserDocumentSettingValue& b);
    // A number as an integer: a Boolean gives 0 or 1, a fraction is cut off (saturating at the 64-bit
    // bounds, NaN gives 0). Absent for a text or a date.
    static std::optional<qint64> integerOfSettingValue(const LWCUserDocumentSettingValue& value);

    // Store the value, or remove the key when the value equals the registered default. A key without
    // a default is always stored. An absent text, or an absent or invalid date, removes the key.
    void setStringSetting(const std::optional<QString>& value, const QString& key);
    void setDateSetting(const std::optional<QDateTime>& value, const QString& key);
    void setBoolSetting(bool value, const QString& key);
    void setIntegerSetting(qint64 value, const QString& key);

    // The own value, else the registered default; absent when neither exists or it is of another kind.
    std::optional<QString> stringSettingForKey(const QString& key) const;
    std::optional<QDateTime> dateSettingForKey(const QString& key) const;
    // The own value, else the registered default, as a number: non-zero is true, a fraction is cut
    // off. False or 0 when there is neither, or for a text or a date.
    bool boolSettingForKey(const QString& key) const;
    qint64 integerSettingForKey(const QString& key) const;
    // The key has an own value or a registered default.
    bool hasValueForSetting(const QString& key) const;

    // Visits the own values only, never the defaults, in key order; setting `stop` ends the visit.
    void enumerateSettingKeysAndSettingValuesUsingBlock(
        const std::function<void(const QString& key, const LWCUserDocumentSettingValue& value, bool& stop)>& block)
        const;

    // The own values.
    const LWCUserDocumentSettingsDictionary& settings() const { return m_settings; }
    void setSettings(LWCUserDocumentSettingsDictionary settings) { m_settings = std::move(settings); }

private:
    void storeOrRemove(const QString& key, LWCUserDocumentSettingValue value);
    // The own value, else the registered default.
    std::optional<LWCUserDocumentSettingValue> effectiveValue(const QString& key) const;

    LWCUserDocumentSettingsDictionary m_settings;
};
