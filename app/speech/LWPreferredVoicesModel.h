#pragma once
// LWPreferredVoicesModel: the rows of the preferred-voices sheet and the choices made in them, apart
// from any widget. Each locale that has non-neuter voices is a group row (its name, sorted by the
// user's collation) followed by its voice rows (sorted by name); a voice row is ticked when the
// preferences name it for its locale. Ticking a voice unticks the other voices of its group, so a
// locale has at most one preferred voice; preferredVoices() is what OK stores: each ticked voice's
// locale mapped to the voice, and nothing for a locale without a ticked voice.
//
// Rows are owned by the model and stay put for its life. Main thread.

#include "LWSpeechPreferences.h"
#include "LWSpeechSynthesizer.h"

#include <QList>
#include <memory>
#include <vector>

struct _LWVoiceEntry {
    std::optional<QString> voice; // none on group rows
    QString name;
    bool isSelected = false;
    bool isGroup = false;
    QList<_LWVoiceEntry*> voices; // group rows: their voice rows
    _LWVoiceEntry* parent = nullptr; // voice rows: their group row
    std::optional<QString> localeIdentifier;
    QString demoText;
};

class LWPreferredVoicesModel {
public:
    LWPreferredVoicesModel(const QList<LWVoice>& voices, const LWSpeechPreferences& preferences);

    qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    _LWVoiceEntry* row(qsizetype index) const;
    // The flat list: each group row followed by its voice rows.
    QList<_LWVoiceEntry*> voices() const;

    // Ticks or unticks a voice row; ticking unticks the rest of its group. Group rows: nothing.
    void setVoiceSelected(_LWVoiceEntry* entry, bool selected);
    QMap<QString, QString> preferredVoices() const;

private:
    std::vector<std::unique_ptr<_LWVoiceEntry>> m_rows;
};
