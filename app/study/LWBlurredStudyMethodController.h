#pragma once
// LWBlurredStudyMethodController: studying by typing: the page shows a card's question with its answer
// blurred, the user types the answer and the page compares it letter by letter or by word (the
// page's matter), then the card is rated as in the memorise method, whose session list, ratings and
// summary it shares. It has no cover style.
//
// Its settings live in the document's per-document settings: "LWBlurMatchType" ("letter", the
// default, compares letter by letter) and "LWBlurIgnoredCharacters" (the page's escaped text of
// characters to ignore; no default). Storing the ignored characters calls the hook
// setDidChangeSettings, where the study screen records the change, so a setting changed on the page
// is saved even when nothing else changes.
//
// Ownership, threads: see LWAbstractStudyMethodController.

#include "LWMemorizeStudyMethod.h"

#include <functional>

class LWBlurredStudyMethodController : public LWMemorizeStudyMethod {
public:
    LWBlurredStudyMethodController(const LWStudyCardList& cards, qint64 studyDirection,
        std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
        LWStudyMethodEnvironment environment = LWStudyMethodEnvironment::standard());

    static inline const QString kMatchTypeSettingKey = QStringLiteral("LWBlurMatchType");
    static inline const QString kIgnoredCharactersSettingKey = QStringLiteral("LWBlurIgnoredCharacters");

    std::optional<QString> contentHTML() const override;
    QString bodyCSSClassName() const override { return QStringLiteral("blurred-study-method"); }
    QString documentReadyJavaScript() const override { return QStringLiteral("window.BlurredStudyMethod.setup()"); }
    QString studyMethodType() const override { return QStringLiteral("blurred"); }
    std::unique_ptr<QObject> makePageObject() override;

    // Called after the page stored a setting (the screen marks the document changed).
    void setDidChangeSettings(std::function<void()> callback) { m_didChangeSettings = std::move(callback); }

    // --- Page methods
    bool js_matchLetterByLetter() const;
    std::optional<QString> js_escapedIgnoredCharacters() const;
    // Stores the text unchanged; an absent text is ignored.
    void js_setEscapedIgnoredCharacters(const std::optional<QString>& text);

private:
    std::function<void()> m_didChangeSettings;
};

class LWBlurredStudyMethodPageObject : public LWMemorizeStudyMethodPageObject {
    Q_OBJECT
public:
    using LWMemorizeStudyMethodPageObject::LWMemorizeStudyMethodPageObject;

public slots:
    QVariant matchLetterByLetter();
    QVariant escapedIgnoredCharacters();
    void setEscapedIgnoredCharacters(const QJsonValue& text);
};
