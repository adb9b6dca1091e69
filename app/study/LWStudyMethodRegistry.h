#pragma once
// LWStudyMethodRegistry: the study methods the study screen can run, by their type words
// ("memorize", "blurred", "multiplechoice"). Each entry makes a method for a session and names the
// page script that drives the method's page content (a resource such as ":/web/study/memorize.js",
// injected into the study page after the screen's own script).
//
// The memorise and typing methods are registered by LWRegisterStudyScreen; other methods register
// themselves the same way before any deck window opens. The order of registration is the order of
// the method chooser. Main thread only.

#include "LWCUserDocumentSettings.h"
#include "LWStudyCard.h"
#include "LWStudyMethodEnvironment.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class LWAbstractStudyMethodController;
class LWCoverStyle;

// What the screen hands a method factory for a new session.
struct LWStudyMethodCreation {
    // The session's study cards (never empty).
    LWStudyCardList cards;
    // The study cards of the first session on the current card set (the pool of wrong answers).
    LWStudyCardList originalUnalteredCards;
    qint64 studyDirection = 0;
    // The deck's cover style (may be null).
    std::shared_ptr<LWCoverStyle> coverStyle;
    std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings;
    LWStudyMethodEnvironment environment;
};

class LWStudyMethodRegistry {
public:
    using Factory = std::function<std::shared_ptr<LWAbstractStudyMethodController>(const LWStudyMethodCreation&)>;

    struct Entry {
        QString typeWord;
        Factory factory;
        QString scriptResourcePath;
    };

    static LWStudyMethodRegistry& sharedRegistry();

    // Replaces an earlier entry of the same word (keeping its place).
    void registerStudyMethod(const QString& typeWord, Factory factory, const QString& scriptResourcePath);
    bool hasStudyMethod(const QString& typeWord) const;
    const Entry* entryForType(const QString& typeWord) const;
    const QList<Entry>& entries() const { return m_entries; }
    // A new method of the type, or nullptr for an unknown word or empty cards.
    std::shared_ptr<LWAbstractStudyMethodController> makeStudyMethod(
        const QString& typeWord, const LWStudyMethodCreation& creation) const;

private:
    QList<Entry> m_entries;
};
