/*
 * Shows the failure sites an error simulator has recorded and lets the developer switch failures
 * on and open the source. The table model keeps no copy of the records: its queries read the
 * simulator's list, and only the row count is stored, moved on by the simulator's signals. Ticking
 * a box goes through setData() to the record itself. The window connects its check box and the
 * simulator in both directions, and runScript() hands the current row's file and line to the
 * source opener.
 */
#include "QVErrorSimulatorWindow.h"

#include "QVErrorSimulator.h"
#include "Sound.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

QVErrorSimulatorTableModel::QVErrorSimulatorTableModel(QVErrorSimulator& simulator, QObject* parent)
    : QAbstractTableModel(parent)
    , m_simulator(simulator)
    , m_rows(int(simulator.simulatedErrors().size()))
{
    connect(&simulator, &QVErrorSimulator::simulatedErrorAdded, this, [this] {
        const int rows = int(m_simulator.simulatedErrors().size());
        // Inserting needs a last row not before the first. Going from 3 to 5 records announces
        // rows 3 to 4; a signal that brings no growth is ignored.
        if (rows <= m_rows)
            return;
        beginInsertRows({}, m_rows, rows - 1);
        // The count changes between begin and end, as Qt requires: views must still see the old
        // one when the insertion is announced.
        m_rows = rows;
        endInsertRows();
    });
    connect(&simulator, &QVErrorSimulator::simulationCountChanged, this, [this](int row) {
        emit dataChanged(index(row, SimulationCount), index(row, SimulationCount));
    });
}

int QVErrorSimulatorTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children, and Qt asks for those by passing a valid parent.
    return parent.isValid() ? 0 : m_rows;
}

int QVErrorSimulatorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QVErrorSimulatorTableModel::data(const QModelIndex& index, int role) const
{
    const auto records = m_simulator.simulatedErrors();
    // The cast turns a negative row into a huge number, so one comparison covers both ends. It
    // also covers rows counted in m_rows whose records the simulator has since dropped.
    if (!index.isValid() || size_t(index.row()) >= records.size())
        return {};
    const QVErrorSimulatedError& record = *records[size_t(index.row())];
    // The check box column answers only the check state; text for the display role would appear
    // beside the box.
    if (index.column() == DoSimulate)
        return role == Qt::CheckStateRole ? QVariant(record.doSimulate() ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case SourceFileName:
        return role == Qt::ToolTipRole ? record.sourceFile() : record.sourceFileName();
    case MethodName:
        return record.methodName();
    case ErrorMessage:
        return record.errorMessage().value_or(QString());
    case SimulationCount:
        return record.simulationCount();
    default:
        return {};
    }
}

QVariant QVErrorSimulatorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SourceFileName:
        return tr("Source");
    case MethodName:
        return tr("Method");
    case ErrorMessage:
        return tr("Message");
    case SimulationCount:
        return tr("Failures");
    case DoSimulate:
        return tr("Fail");
    default:
        return {};
    }
}

Qt::ItemFlags QVErrorSimulatorTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == DoSimulate)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool QVErrorSimulatorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const auto records = m_simulator.simulatedErrors();
    if (index.column() != DoSimulate || role != Qt::CheckStateRole || size_t(index.row()) >= records.size())
        return false;
    // Anything other than Checked, a partial state included, switches the failure off.
    records[size_t(index.row())]->setDoSimulate(value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

namespace {
// One "Ping" per simulator, living as long as it does.
void pingOnEveryFailure(QVErrorSimulator& simulator)
{
    const QString name = QStringLiteral("Ping");
    if (simulator.findChild<Sound*>(name, Qt::FindDirectChildrenOnly))
        return;
    Sound* ping = Sound::named(name, &simulator).release();
    if (!ping)
        return;
    // The name is what the lookup above finds next time; it keeps a second window from adding a
    // second ping.
    ping->setObjectName(name);
    QObject::connect(&simulator, &QVErrorSimulator::errorSimulated, ping, &Sound::play);
}
} // namespace

QVErrorSimulatorWindow::QVErrorSimulatorWindow(QVErrorSimulator& simulator, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_simulator(simulator)
    , m_table(new QTableView(this))
    , m_simulateNext(new QCheckBox(tr("Simulate next errors"), this))
    , m_openSourceLine(new QPushButton(tr("Open Source Line"), this))
{
    setWindowTitle(tr("Error Simulator"));
    simulator.setKeepsRecords(true);
    pingOnEveryFailure(simulator);
    // The view does not own its model; the window as parent deletes it.
    m_table->setModel(new QVErrorSimulatorTableModel(simulator, this));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAccessibleName(tr("Call sites"));
    // Set before the connections, so taking over the simulator's state does not call back into it.
    // Later the two connections cannot chase each other, because toggled is sent only on a real
    // change.
    m_simulateNext->setChecked(simulator.simulateNextErrors());
    connect(m_simulateNext, &QCheckBox::toggled, &simulator, &QVErrorSimulator::setSimulateNextErrors);
    connect(&simulator, &QVErrorSimulator::simulateNextErrorsChanged, m_simulateNext, &QCheckBox::setChecked);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_table, &QTableView::doubleClicked, this, [this] { runScript(); });
    connect(m_openSourceLine, &QPushButton::clicked, this, [this] { runScript(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    auto* row = new QHBoxLayout;
    row->addWidget(m_simulateNext);
    row->addStretch();
    row->addWidget(m_openSourceLine);
    layout->addLayout(row);
    resize(640, 320);
}

bool QVErrorSimulatorWindow::runScript()
{
    const QModelIndex current = m_table->selectionModel() ? m_table->selectionModel()->currentIndex() : QModelIndex();
    const auto records = m_simulator.simulatedErrors();
    if (!current.isValid() || size_t(current.row()) >= records.size()) {
        QApplication::beep();
        return false;
    }
    const QVErrorSimulatedError& record = *records[size_t(current.row())];
    if (!m_sourceLineOpener.open(record.sourceFile(), record.sourceLine())) {
        QApplication::beep();
        return false;
    }
    return true;
}

QVErrorSimulatorWindow* QVErrorSimulatorWindow::showSharedWindow()
{
    // A QPointer goes null when the window is deleted, so the next call makes a new one; a window
    // that was merely closed is shown again with its state.
    static QPointer<QVErrorSimulatorWindow> shared;
    if (!shared)
        shared = new QVErrorSimulatorWindow(QVErrorSimulator::sharedInstance());
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}
