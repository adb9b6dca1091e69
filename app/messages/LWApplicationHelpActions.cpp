#include "LWApplicationHelpActions.h"

#include "BundleInfo.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWProblemReportData.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

bool LWOpenLocalizedURL(const QString& key)
{
    const QString text = LWMainBundleLocalizedString(key);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || text == key || !url.isValid()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

void LWStoreDueCardsTag(UserDefaults& defaults, const QString& text)
{
    defaults.setString(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey, text.trimmed());
}

void LWShowDueCardsTagPreference(UserDefaults& defaults, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(LWMainBundleLocalizedString(QStringLiteral("TagPrefsTitle")));
    auto* message = new QLabel(LWMainBundleLocalizedString(QStringLiteral("TagPrefsMessage")));
    message->setWordWrap(true);
    auto* field = new QLineEdit;
    field->setFixedSize(260, 22);
    field->setPlaceholderText(LWMainBundleLocalizedString(QStringLiteral("TagPrefsPlaceholder")));
    field->setText(
        defaults.stringForKey(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey).value_or(QString()));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(LWMainBundleLocalizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(
        dialog, &QDialog::accepted, dialog, [&defaults, field] { LWStoreDueCardsTag(defaults, field->text()); });
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(message);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog->open();
}

QString LWAboutText()
{
    const QString name = BundleInfo::name();
    const QString version = BundleInfo::string(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
    const QString copyright = BundleInfo::string(QStringLiteral("NSHumanReadableCopyright")).value_or(QString());
    return QStringLiteral("%1 %2\n\n%3%4")
        .arg(name, version, copyright,
            LWMainBundleLocalizedString(QStringLiteral("AboutPanelDistributedThroughMacAppStore")));
}

void LWAddHelpActions(QMenu& help, DocumentController& documents, UserDefaults& defaults, QWidget* window,
    const std::function<void()>& showWhatsNew)
{
    QPointer<QWidget> target(window);
    help.addAction(QObject::tr("What's New"), [showWhatsNew] {
        if (showWhatsNew)
            showWhatsNew();
    });
    help.addAction(QObject::tr("Lernwick Web Site"), [] { LWOpenLocalizedURL(QStringLiteral("VisitWebsiteURL")); });
    help.addAction(QObject::tr("User Guide"), [] { LWOpenLocalizedURL(QStringLiteral("UserGuideURL")); });
    help.addSeparator();
    help.addAction(QObject::tr("Tag for Decks with Due Cards…"),
        [&defaults, target] { LWShowDueCardsTagPreference(defaults, target); });
    help.addAction(QObject::tr("Report a Problem…"), [&documents, target] { LWStartProblemReport(documents, target); });
    help.addSeparator();
    QAction* about = help.addAction(QObject::tr("About Lernwick"),
        [target] { QMessageBox::about(target, QObject::tr("About %1").arg(BundleInfo::name()), LWAboutText()); });
    about->setMenuRole(QAction::AboutRole);
}
