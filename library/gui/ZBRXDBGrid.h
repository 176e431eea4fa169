#pragma once

// The maker's data grid: a table view over a data set with its own columns (title, colour, font,
// width, visibility), frozen columns on the left, three in-cell editors (a date editor, a time
// editor and a check box placed over the current cell), a date-and-time dialog for time-stamp
// fields, per-user layout files, exports, a column chooser and a selected-fields list report.

#include "DataSet.h"
#include "DataSetModel.h"
#include "GridColors.h"
#include "GridColumn.h"
#include "GridExport.h"
#include "ZbDBEdits.h"
#include "ZbDateEdit.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace zb {

class TZbGenelCmp;
class TZBRXDBGrid;

// The grid's cells: one row per record, one column per grid column.
class ZbGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ZbGridModel(TZBRXDBGrid *grid);

    void setDataSet(TDataSet *dataSet);
    void reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TZBRXDBGrid *m_grid;
    QPointer<TDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    int m_rows = 0;
};

// ---------------------------------------------------------------------------------------------
// In-cell editors

// The data-aware date edit: shows the field's date and writes the typed date into it when left.
// Typing puts the data set into Edit. A time-stamp field keeps its time of day.
class TZbDGDateEdit : public TsCustomDateEdit {
    Q_OBJECT
public:
    explicit TZbDGDateEdit(QWidget *parent = nullptr, TZBRXDBGrid *grid = nullptr);

    void SetDataSource(TDataSet *dataSet) { FDataLink->setDataSet(dataSet); }
    TDataSet *DataSource() const { return FDataLink->dataSet(); }
    void SetDataField(const QString &name) { FDataLink->setFieldName(name); }
    QString DataField() const { return FDataLink->fieldName(); }
    FieldDataLink *DataLink() const { return FDataLink; }

    // Writes the date into the field while the data set is being edited (0 clears it).
    void WriteField();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool DoExit() override;

private:
    void dataChange();

    FieldDataLink *FDataLink;
    QPointer<TZBRXDBGrid> FDBGrid;
    bool m_showing = false;
};

class TZbDGTimeEdit : public TZbDBTimeEdit {
    Q_OBJECT
public:
    explicit TZbDGTimeEdit(QWidget *parent = nullptr, TZBRXDBGrid *grid = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    QPointer<TZBRXDBGrid> FDBGrid;
};

// The data-aware check box: checked when the field holds ValueChecked ("True" for a Boolean field).
class TZbDGCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption2 READ Caption2 WRITE SetCaption2)
public:
    explicit TZbDGCheckBox(QWidget *parent = nullptr, TZBRXDBGrid *grid = nullptr);

    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");
    QString Caption2() const { return FCaption2; }
    void SetCaption2(const QString &v) { FCaption2 = v; }

    void SetDataSource(TDataSet *dataSet) { FDataLink->setDataSet(dataSet); }
    TDataSet *DataSource() const { return FDataLink->dataSet(); }
    void SetDataField(const QString &name) { FDataLink->setFieldName(name); }
    QString DataField() const { return FDataLink->fieldName(); }
    FieldDataLink *DataLink() const { return FDataLink; }

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    void dataChange();
    void applyCaption2();

    FieldDataLink *FDataLink;
    QPointer<TZBRXDBGrid> FDBGrid;
    QString FCaption2;
    bool m_showing = false;
};

// ---------------------------------------------------------------------------------------------
// Detail grids

enum TZBDBGridDGType { dgtDetail, dgtSubTotal };

class TDetailGrid {
public:
    explicit TDetailGrid(int index) : m_index(index) {}
    TZBRXDBGrid *Grid() const { return FGrid; }
    void SetGrid(TZBRXDBGrid *grid) { FGrid = grid; }
    TZBDBGridDGType GridType = dgtDetail;
    QString GetDisplayName() const { return QStringLiteral("Item %1").arg(m_index); }

private:
    friend class TDetailGrids;
    QPointer<TZBRXDBGrid> FGrid; // forgets a grid that goes away
    int m_index;
};

class TDetailGrids {
public:
    TDetailGrid &Add();
    TDetailGrid &Insert(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TDetailGrid &operator[](int i) { return *m_items[i]; }

private:
    void renumber();
    std::vector<std::unique_ptr<TDetailGrid>> m_items;
};

// ---------------------------------------------------------------------------------------------
// The grid

class TZBRXDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(bool KeyVK_END READ KeyVK_END WRITE SetKeyVK_END)
    Q_PROPERTY(QString ZB_IniEkParam READ ZB_IniEkParam WRITE SetZB_IniEkParam)
    Q_PROPERTY(bool DefaultPopupMenu READ DefaultPopupMenu WRITE SetDefaultPopupMenu)
    Q_PROPERTY(bool GridSaveMD5 READ GridSaveMD5 WRITE SetGridSaveMD5)
    Q_PROPERTY(QString F_FieldOrigin READ F_FieldOrigin WRITE SetF_FieldOrigin)
    Q_PROPERTY(QString F_FilterGroup READ F_FilterGroup WRITE SetF_FilterGroup)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
public:
    enum TGridOption { dgEditing = 0x1, dgTitles = 0x2, dgRowSelect = 0x4 };
    Q_DECLARE_FLAGS(TGridOptions, TGridOption)

    explicit TZBRXDBGrid(QWidget *parent = nullptr);
    ~TZBRXDBGrid() override;

    QString About() const { return QStringLiteral("s1.09"); }
    void SetAbout(const QString &) {}
    bool KeyVK_END() const { return FKeyVK_END; }
    void SetKeyVK_END(bool v) { FKeyVK_END = v; }
    QString ZB_IniEkParam() const { return FIniEkParam; }
    void SetZB_IniEkParam(const QString &v) { FIniEkParam = v; }
    bool DefaultPopupMenu() const { return FDefaultPopupMenu; }
    void SetDefaultPopupMenu(bool v);
    bool GridSaveMD5() const { return FGridSaveMD5; }
    void SetGridSaveMD5(bool v) { FGridSaveMD5 = v; }
    QString F_FieldOrigin() const { return FFieldOrigin; }
    void SetF_FieldOrigin(const QString &v) { FFieldOrigin = v; }
    QString F_FilterGroup() const { return FFilterGroup; }
    void SetF_FilterGroup(const QString &v) { FFilterGroup = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions v);

    QStatusBar *StatusBar() const { return FStatusBar; }
    void SetStatusBar(QStatusBar *bar) { FStatusBar = bar; }
    QStringList &BoolControlsList() { return FBoolControlsList; }
    void SetBoolControlsList(const QStringList &v) { FBoolControlsList = v; }
    QStringList &TStampControlsList() { return FTStampControlsList; }
    void SetTStampControlsList(const QStringList &v) { FTStampControlsList = v; }
    TDetailGrids &ZB_DetailGrid() { return FDetailGrids; }

    // The general component the layout folder, translation, dialogs and messages use.
    QPointer<TZbGenelCmp> ZbGenel1;
    std::function<void(TZBRXDBGrid *)> OnCustomize;

    // The data set shown (the data source).
    TDataSet *DataSource() const { return FDataSet; }
    void SetDataSource(TDataSet *dataSet);

    // Columns. A grid given a data set without columns shows one per field (its default columns).
    const QList<TColumn> &Columns() const { return FColumns; }
    void SetColumns(const QList<TColumn> &columns);
    TColumn &Column(int index) { return FColumns[index]; }
    // Applies changes made through Column(): widths, visibility and order.
    void ColumnsChanged();
    void MoveColumn(int from, int to);
    // The default columns of the data set's fields.
    QList<TColumn> DefaultColumns() const;
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int count);

    // The selected column and its field (nullptr when none).
    int SelectedIndex() const;
    TField *SelectedField() const;
    TField *FieldOfColumn(int column) const;

    TZbDGDateEdit *DGDateEdit() const { return FDateEdit; }
    TZbDGTimeEdit *DGTimeEdit() const { return FTimeEdit; }
    TZbDGCheckBox *DGCheckBox() const { return FCheckBox; }
    QTableView *FrozenView() const { return FFrozen; }

    // The date-and-time dialog of a time-stamp field (runs modally through the general component).
    void DateTimeDialog();

    // Layout files.
    void Save(const QString &FileName);
    void Load(const QString &FileName);
    void RaporGridSakla();
    // The owner form's class name (its object name when set) + "_" + the grid's name + ZB_IniEkParam.
    QString LayoutBaseName() const;

    // Exports (DosyaDurum 1: text for a spreadsheet, 3: text for the office suite's spreadsheet,
    // other: a workbook). The file written, or "" when nothing was exported.
    QString ExcelAktar(const QString &DosyaAdi, double MMSize, quint16 DosyaDurum,
                       const QString &ExcelSifreStr);
    QString HTMLAktar(const QString &DosyaAdi);

    // Dialogs.
    void Customize();
    void SeciliCikti();

    // Which columns an export writes: the visible ones in order.
    QList<ExportColumn> ExportColumns() const;

signals:
    void columnsChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    friend class ZbGridModel;
    bool editorBound(QWidget *editor, const QString &dataField) const;
    void placeEditors();
    void hideEditors();
    void ColExit();
    void syncFromDataSet();
    void applyColumnsToView();
    void updateFrozen();
    void showError(const QString &text);

    bool FKeyVK_END = true;
    QString FIniEkParam;
    bool FDefaultPopupMenu = true;
    bool FGridSaveMD5 = false;
    QString FFieldOrigin;
    QString FFilterGroup;
    bool FReadOnly = false;
    TGridOptions FOptions = TGridOptions(dgEditing | dgTitles);
    QPointer<QStatusBar> FStatusBar;
    QStringList FBoolControlsList;
    QStringList FTStampControlsList;
    TDetailGrids FDetailGrids;
    QPointer<TDataSet> FDataSet;
    QList<TColumn> FColumns;
    int FFixedCols = 0;
    ZbGridModel *FModel = nullptr;
    QTableView *FFrozen = nullptr;
    TZbDGDateEdit *FDateEdit = nullptr;
    TZbDGTimeEdit *FTimeEdit = nullptr;
    TZbDGCheckBox *FCheckBox = nullptr;
    QWidget *FGroupDATE = nullptr;
    QMetaObject::Connection m_currentConnection;
    bool m_syncing = false;
    int m_lastColumn = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TZBRXDBGrid::TGridOptions)

// Shows the grid's data full screen, read-only, in a modal window that Esc closes (the grid menu's
// "Tam Ekran").
void GridTamEkran(TZBRXDBGrid *Grid);

} // namespace zb
