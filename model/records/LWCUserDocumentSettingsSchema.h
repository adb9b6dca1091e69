#pragma once
// LWCUserDocumentSettingsSchema: the record form of a document's own settings, the second record of
// a deck document's "All cards.lwick" entry.
//
// One _LWCSettingsContainer record holds a list of _LWCUserDocumentSetting records, each a key and
// exactly one of a text, a date (whole seconds) or an integer (Booleans as 0 and 1):
//
//   _LWCSettingsContainer   settings      tag 10  mutable array
//   _LWCUserDocumentSetting name          tag 11  string
//   _LWCUserDocumentSetting stringValue   tag 12  string
//   _LWCUserDocumentSetting dateValue     tag 13  date, whole seconds
//   _LWCUserDocumentSetting integerValue  tag 14  signed integer
//
// A document without own values stores the container with an empty list: 0A 00 00.
//
// Reading goes through the setters of LWCUserDocumentSettings, so a stored value that equals a default
// registered at that moment is dropped, and a later record of the same key replaces an earlier one.
//
// Thread safety: as RVDocumentSchema; the schema is immutable after construction. Parsing reads the
// process-wide defaults, which are locked.

#include "Error.h"
#include "LWCUserDocumentSettings.h"
#include "RVDocumentSchema.h"
#include "RVObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

// One setting as stored: its key and one value; the text and the date are absent when unused.
class _LWCUserDocumentSetting : public rv::Object {
public:
    std::optional<QString> name;
    std::optional<QString> stringValue;
    std::optional<QDateTime> dateValue;
    qint64 integerValue = 0;

    static const rv::ClassInfo& rvClassInfo();
};

// The list of a document's own settings.
class _LWCSettingsContainer : public rv::Object {
public:
    QList<std::shared_ptr<_LWCUserDocumentSetting>> settings;

    static const rv::ClassInfo& rvClassInfo();
};

class LWCUserDocumentSettingsSchema : public RVDocumentSchema {
public:
    LWCUserDocumentSettingsSchema();

    // The record of all own values of `settings`, or nothing and the encoder's error.
    std::optional<QByteArray> serializeUserDocumentSettings(
        const LWCUserDocumentSettings& settings, Error* error = nullptr) const;

    // Decodes the settings record at `cursor` and moves the cursor past it. Nothing and an error when
    // no settings record can be decoded there (also at the end of the data, or for a record of another
    // kind); the caller's settings are never touched, a new object is returned on success.
    std::shared_ptr<LWCUserDocumentSettings> parseSettingsAsNextObjectIn(
        const std::optional<QByteArray>& data, quint64& cursor, Error* error = nullptr) const;
};
