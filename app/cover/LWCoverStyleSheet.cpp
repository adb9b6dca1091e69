/*
 * Builds the cover editor's dialog and ties it to one deck's document for as long as it is open.
 * begin() first checks that there is a cover to edit, then creates the dialog, binds its Undo and
 * Redo to the document's own undo manager, hands the controls to a fresh behaviour that the host
 * takes over, and starts the dialog as a document activity. When the activity ends, its callback
 * releases that behaviour. The callback and the opening button both reach the host through a weak
 * pointer, so neither touches a host whose view has gone.
 */
#include "LWCoverStyleSheet.h"

#include "DocumentSheet.h"
#include "LWCoverColorSegmentedCell.h"
#include "LWCoverPreviewView.h"
#include "LWCoverSegmentedControl.h"
#include "LWCoverStyle.h"
#include "LWCoverStyleBehavior.h"
#include "LWCoverStyleHost.h"
#include "LWFlashcardsDocument.h"
#include "LWInterfacePointer.h"
#include "StandardShortcuts.h"
#include "UndoManager.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QSize kColorSwatchSize(40, 28);
const QSize kIconSize(28, 28);

// The editor view as the cover's host, held weakly: the host lives as long as its view.
LWInterfacePointer<LWCoverStyleHost> weakHost(LWCoverStyleHost& host)
{
    return { host.hostView(), &host };
}

// The row covers the names from `first` on, cut to what the list still holds. With 10 names, first
// = 7 gives 10 - 7 = 3 segments; with 5 names the clamp turns -2 into 0, and the row is empty
// instead of reading past the list.
LWCoverSegmentedControl* makeIconRow(int first, QWidget* parent)
{
    const QStringList& names = LWCoverStyle::allIconNames();
    const int count = static_cast<int>(std::clamp<qsizetype>(names.size() - first, 0, LWCoverStyleSheet::kIconsPerRow));
    auto* row = new LWCoverSegmentedControl(count, kIconSize, parent);
    for (int segment = 0; segment < count; ++segment) {
        const QString& name = names[first + segment];
        // A temporary style serves to look up the image by name. A name without an image keeps its
        // segment and tooltip, so segment numbers still match positions in the name list.
        LWCoverStyle style;
        style.setIconName(name);
        if (const std::optional<QImage> icon = style.icon())
            row->setSegmentIcon(segment, QIcon(QPixmap::fromImage(*icon)));
        row->setSegmentToolTip(segment, name);
    }
    return row;
}

} // namespace

// The preview and the picture button are made without a parent; adding them to the layout makes
// them children of the dialog, which then deletes them.
LWCoverStyleSheet::LWCoverStyleSheet(QWidget* parent)
    : QDialog(parent)
    , m_previewView(new LWCoverPreviewView)
    , m_colorControl(
          new LWCoverSegmentedControl(static_cast<int>(LWCoverStyle::allHexColors().size()), kColorSwatchSize, this))
    , m_firstIconsControl(makeIconRow(0, this))
    , m_secondIconsControl(makeIconRow(kIconsPerRow, this))
    , m_chooseImageButton(new QPushButton(tr("Choose Picture…")))
{
    setWindowTitle(tr("Cover"));
    for (int segment = 0; segment < m_colorControl->segmentCount(); ++segment)
        m_colorControl->setSegmentIcon(segment, LWCoverColorSegmentedCell::iconForSegment(segment, kColorSwatchSize));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Done"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_previewView, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(tr("Colour")));
    layout->addWidget(m_colorControl);
    layout->addWidget(new QLabel(tr("Icon")));
    layout->addWidget(m_firstIconsControl);
    layout->addWidget(m_secondIconsControl);
    layout->addWidget(m_chooseImageButton, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
}

void LWCoverStyleSheet::wire(LWCoverStyleBehavior& behavior) const
{
    behavior.setCoverColorSegmentedControl(m_colorControl);
    behavior.setFirstIconsSegmentedControl(m_firstIconsControl);
    behavior.setSecondIconsSegmentedControl(m_secondIconsControl);
    behavior.setCoverPreviewView(m_previewView);
    // With the behaviour as context object, Qt drops this connection when the behaviour is
    // destroyed, so the captured reference is not used after that.
    connect(m_chooseImageButton, &QPushButton::clicked, &behavior,
        [&behavior, this] { behavior.chooseCoverImage(m_chooseImageButton); });
}

LWCoverStyleSheet* LWCoverStyleSheet::begin(LWCoverStyleHost& editor)
{
    LWFlashcardsDocument* document = editor.coverStyleDocument();
    // Both checks come before anything is created or attached, so a refusal leaves the host's
    // present behaviour untouched.
    if (!document || !document->coverStyle())
        return nullptr;
    auto* sheet = new LWCoverStyleSheet(editor.hostView()->window());

    // The window's Undo and Redo are out of reach while the sheet is up; the sheet has its own.
    UndoManager* undoManager = document->undoManager();
    auto* undo = new QAction(sheet);
    undo->setShortcuts(standardShortcuts(QKeySequence::Undo));
    // The undo manager is the context object, so the captured raw pointer cannot be used once it
    // is destroyed. canUndo() is asked at each trigger because the action itself stays enabled
    // when there is nothing to undo.
    connect(undo, &QAction::triggered, undoManager, [undoManager] {
        if (undoManager->canUndo())
            undoManager->undo();
    });
    auto* redo = new QAction(sheet);
    redo->setShortcuts(standardShortcuts(QKeySequence::Redo));
    connect(redo, &QAction::triggered, undoManager, [undoManager] {
        if (undoManager->canRedo())
            undoManager->redo();
    });
    // A shortcut works only once its action is added to a widget; having the sheet as parent is
    // not enough.
    sheet->addActions({ undo, redo });

    auto behavior = std::make_unique<LWCoverStyleBehavior>();
    // Wiring has to come before the move below, after which `behavior` must not be dereferenced.
    sheet->wire(*behavior);
    editor.setCoverStyleBehavior(std::move(behavior));

    QPointer<LWCoverStyleSheet> shown = sheet;
    DocumentSheet::begin(*document, sheet, [weakOwner = weakHost(editor), shown](int) {
        // Only the behaviour of this sheet is let go; a later sheet may have attached its own.
        LWCoverStyleHost* owner = weakOwner.get();
        if (!owner)
            return;
        auto* current = dynamic_cast<LWCoverStyleBehavior*>(owner->coverStyleBehavior());
        // The colour control's address identifies the sheet: each sheet makes its own, so a
        // behaviour wired to another sheet compares unequal and stays attached.
        if (current && shown && current->coverColorSegmentedControl() == shown->colorControl())
            owner->setCoverStyleBehavior(nullptr);
    });
    return sheet;
}

void LWCoverStyleSheet::installOpeningButton(LWCoverStyleHost& editor)
{
    QWidget* page = editor.coverStylePage();
    if (!page)
        return;
    auto* button = new QPushButton(tr("Edit Cover…"), page);
    button->setObjectName(QStringLiteral("editCoverButton"));
    // A page without a layout gets a vertical one, which the page then owns; an existing vertical
    // layout is extended at its end.
    auto* layout = page->layout() ? qobject_cast<QVBoxLayout*>(page->layout()) : new QVBoxLayout(page);
    if (!layout)
        return;
    layout->addWidget(button);
    layout->addStretch();
    QObject::connect(button, &QPushButton::clicked, page, [owner = weakHost(editor)] {
        if (LWCoverStyleHost* host = owner.get())
            begin(*host);
    });
}
