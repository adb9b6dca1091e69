/*
 * Turns a flat list of voices into the sheet's rows and turns the ticks back into a map from
 * locale to voice. The constructor collects entries under a display title, sorts titles and
 * members, then moves everything into m_rows, linking each group and its voices with raw pointers.
 * setVoiceSelected() follows those links to keep the ticks exclusive, and preferredVoices() reads
 * the result from the rows.
 */
#include "LWPreferredVoicesModel.h"

#include "LWLocalizedStrings.h"
#include "LWSpeechText.h"

#include <QCollator>
#include <algorithm>
#include <map>

LWPreferredVoicesModel::LWPreferredVoicesModel(const QList<LWVoice>& voices, const LWSpeechPreferences& preferences)
{
    // The key is the display title, so locale identifiers with the same title share one group. The
    // map's own order is not used; the titles are sorted again below.
    std::map<QString, std::vector<std::unique_ptr<_LWVoiceEntry>>> groups;
    for (const LWVoice& voice : voices) {
        if (voice.isNeuter)
            continue;
        // A locale Qt cannot name is listed under its identifier's text; voices without a locale
        // share one group after all languages.
        const QString title = voice.localeIdentifier
            ? LWLocaleDisplayName(*voice.localeIdentifier).value_or(*voice.localeIdentifier)
            : QString();
        auto entry = std::make_unique<_LWVoiceEntry>();
        entry->voice = voice.identifier;
        entry->name = voice.name;
        entry->localeIdentifier = voice.localeIdentifier;
        entry->demoText = voice.demoText;
        // Preferences are stored by locale, so a voice without one never starts ticked.
        entry->isSelected = voice.localeIdentifier
            && preferences.preferredVoices.value(*voice.localeIdentifier) == voice.identifier;
        groups[title].push_back(std::move(entry));
    }
    QStringList titles;
    for (const auto& group : groups)
        titles.append(group.first);
    QCollator collator;
    std::sort(titles.begin(), titles.end(), [&](const QString& a, const QString& b) {
        // When just one title is empty, the other goes first, which puts the group without a
        // locale at the end whatever the collation says.
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return collator.compare(a, b) < 0;
    });
    for (const QString& title : titles) {
        auto group = std::make_unique<_LWVoiceEntry>();
        group->name = title.isEmpty()
            ? LWDeckViewLocalizedString(QStringLiteral("PreferredVoicesOtherVoicesGroup"), QStringLiteral("Other Voices"))
            : title;
        group->isGroup = true;
        std::vector<std::unique_ptr<_LWVoiceEntry>>& members = groups[title];
        // Names are compared by character code, not by the collator. The stable sort keeps the
        // given order for voices with equal names.
        std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
        // The plain pointer is taken before the move empties group. It stays valid as m_rows
        // grows, because the vector moves the owning pointers and not the entries.
        _LWVoiceEntry* groupRow = group.get();
        m_rows.push_back(std::move(group));
        for (std::unique_ptr<_LWVoiceEntry>& member : members) {
            member->parent = groupRow;
            groupRow->voices.append(member.get());
            m_rows.push_back(std::move(member));
        }
    }
}

_LWVoiceEntry* LWPreferredVoicesModel::row(qsizetype index) const
{
    // A negative index gives null too, so a list widget's current row of −1 can be passed in
    // directly.
    return index >= 0 && index < rowCount() ? m_rows[size_t(index)].get() : nullptr;
}

QList<_LWVoiceEntry*> LWPreferredVoicesModel::voices() const
{
    QList<_LWVoiceEntry*> rows;
    for (const auto& row : m_rows)
        rows.append(row.get());
    return rows;
}

void LWPreferredVoicesModel::setVoiceSelected(_LWVoiceEntry* entry, bool selected)
{
    if (!entry || entry->isGroup)
        return;
    entry->isSelected = selected;
    if (!entry->parent)
        return;
    // This runs on unticking as well, so after either call no other voice of the group is ticked.
    for (_LWVoiceEntry* sibling : entry->parent->voices) {
        if (sibling != entry)
            sibling->isSelected = false;
    }
}

QMap<QString, QString> LWPreferredVoicesModel::preferredVoices() const
{
    QMap<QString, QString> preferred;
    for (const auto& row : m_rows) {
        // A ticked voice without a locale is left out, as there is no key to store it under.
        if (!row->isGroup && row->isSelected && row->voice && row->localeIdentifier)
            preferred.insert(*row->localeIdentifier, *row->voice);
    }
    return preferred;
}
