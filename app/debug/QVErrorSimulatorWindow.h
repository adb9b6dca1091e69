#pragma once
// QVErrorSimulatorWindow: the error simulator's window. A table lists the recorded call sites (file
// and line, method, message, failures so far) with a check box per site that switches its simulated
// failure on; "Simulate next errors" makes every site fail. While a window exists the simulator keeps
// the sites it meets (QVErrorSimulator::setKeepsRecords), so the first call of a site lists it and
// the next one can fail. Once a window was made, every simulated failure plays the "Ping" sound,
// also after the window has gone (the switches it set stay on).
//
// "Open Source Line" (or a double click on a row) opens the selected site's source file at its line
// in the developer's editor (LWSourceLineOpener); with no row selected it beeps.
//
// One window per process (showSharedWindow). Main thread only.

#include "LWSourceLineOpener.h"

#include <QAbstractTableModel>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableView;
class QVErrorSimulator;

class QVErrorSimulatorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SourceFileName, MethodName, ErrorMessage, SimulationCount, DoSimulate, ColumnCount };

    explicit QVErrorSimulatorTableModel(QVErrorSimulator& simulator, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QVErrorSimulator& m_simulator;
    int m_rows = 0;
};

class QVErrorSimulatorWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVErrorSimulatorWindow(QVErrorSimulator& simulator, QWidget* parent = nullptr);

    // Shows (and raises) the window of the shared simulator, making it on first use.
    static QVErrorSimulatorWindow* showSharedWindow();

    QTableView* tableView() const { return m_table; }
    QCheckBox* simulateNextCheckBox() const { return m_simulateNext; }
    QPushButton* openSourceLineButton() const { return m_openSourceLine; }
    void setSourceLineOpener(LWSourceLineOpener opener) { m_sourceLineOpener = std::move(opener); }

    // Opens the selected site's source line; false (and a beep) when none is selected or it fails.
    bool runScript();

private:
    QVErrorSimulator& m_simulator;
    QTableView* m_table;
    QCheckBox* m_simulateNext;
    QPushButton* m_openSourceLine;
    LWSourceLineOpener m_sourceLineOpener;
};
