#pragma once
// LWProblemReportData: what the application adds to a problem report (PMProblemReporter): the open
// decks' details, the cloud containers (none on Linux), and listings of the data folders; the
// application's log file; and the zip archive of the finished report, written by the deck archive code.
//
// Main thread (it reads the open documents). The document controller must outlive it.

#include "PMProblemReporter.h"

#include <QString>
#include <optional>

class DocumentController;

class LWProblemReportData : public PMProblemReportDelegate {
public:
    explicit LWProblemReportData(DocumentController& documents);

    QString additionalProblemReportData() override;
    std::optional<QString> additionalLogFilePath() override;

    // The listing of a folder in a report: every item below it with its size and date (files) and,
    // for decks, their cloud state; nothing for no folder.
    static QString folderListing(const std::optional<QString>& folder);
    // Zips `folder` into `zipPath` with entries "<folder name>/<relative path>".
    static bool zipReportFolder(const QString& folder, const QString& zipPath);

private:
    DocumentController& m_documents;
};

// Asks for a folder (starting at the desktop) and starts a problem report there.
void LWStartProblemReport(DocumentController& documents, QWidget* parent);
