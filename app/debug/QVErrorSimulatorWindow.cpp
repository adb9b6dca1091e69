#include "QVErrorSimulatorWindow.h"

#include "QVErrorSimulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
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
        if (rows <= m_rows)
            return;
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    });
    connect(&simulator, &QVErrorSimulator::simulationCountChanged, this, [this](int row) {
        emit dataChanged(index(row, SimulationCount), index(row, SimulationCount));
    });
}

int QVErrorSimulatorTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QVErrorSimulatorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QVErrorSimulatorTableModel::data(const QModelIndex& index, int role) const
{
    const auto records = m_simulator.simulatedErrors();
    if (!index.isValid() || size_t(index.row()) >= records.size())
        return {};
    const QVErrorSimulatedError& record = *records[size_t(index.row())];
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
    records[size_t(index.row())]->setDoSimulate(value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

QVErrorSimulatorWindow::QVErrorSimulatorWindow(QVErrorSimulator& simulator, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_table(new QTableView(this))
    , m_simulateNext(new QCheckBox(tr("Simulate next errors"), this))
{
    setWindowTitle(tr("Error Simulator"));
    simulator.setKeepsRecords(true);
    m_table->setModel(new QVErrorSimulatorTableModel(simulator, this));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAccessibleName(tr("Call sites"));
    m_simulateNext->setChecked(simulator.simulateNextErrors());
    connect(m_simulateNext, &QCheckBox::toggled, &simulator, &QVErrorSimulator::setSimulateNextErrors);
    connect(&simulator, &QVErrorSimulator::simulateNextErrorsChanged, m_simulateNext, &QCheckBox::setChecked);
    // Failures are switched on only here, so the window is where they are heard.
    connect(&simulator, &QVErrorSimulator::errorSimulated, this, [] { QApplication::beep(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_simulateNext);
    resize(640, 320);
}

QVErrorSimulatorWindow* QVErrorSimulatorWindow::showSharedWindow()
{
    static QPointer<QVErrorSimulatorWindow> shared;
    if (!shared)
        shared = new QVErrorSimulatorWindow(QVErrorSimulator::sharedInstance());
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}
