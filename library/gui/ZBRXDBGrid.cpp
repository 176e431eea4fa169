/*
 * Shows a data set in a QTableView through ZbGridModel, which reads rows and columns from the
 * grid's TColumn list and its TDataSet. Data-set signals reset or repaint the model and move the
 * current cell to the current record. Moving the current cell moves the record back the other way,
 * and the m_syncing flag stops that loop. A second view lies over the leftmost columns to freeze
 * them. Date, time and check-box fields are edited in one shared date editor, time editor and
 * check box. These are placed over the current cell instead of the model's text editor, and keys
 * are passed between them and the grid. The grid also saves and loads column layouts in ini files
 * and converts older layout files. It exports its visible columns and offers a context menu for
 * these actions.
 */
#include "ZBRXDBGrid.h"

#include "ComponentOwner.h"
#include "GridCustomize.h"
#include "GridLayoutFile.h"
#include "PanelFormGoster.h"
#include "RowHeights.h"
#include "SelectedOutput.h"
#include "ShellFiles.h"
#include "ZbButtons.h"
#include "ZbGenel.h"
#include "ZbProgress.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A column with a pick list is edited in a drop-down list of its values, in which any other text
// may still be typed (Alt+Down or F4 opens the list); other columns keep the plain text editor.
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(const QList<zb::TColumn> *columns, QObject *parent)
        : QStyledItemDelegate(parent), m_columns(columns) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        // Only columns whose TColumn has a pick list get the combo; others fall back to the
        // default editor.
        const QStringList list = pickList(index);
        if (list.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("PickListEditor"));
        combo->setEditable(true);
        // NoInsert stops typed text that is not in the list from being added to it; the text is
        // still written through currentText.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(list);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QStringList pickList(const QModelIndex &index) const {
        // A column index beyond the grid's columns has no pick list.
        return index.column() < m_columns->size() ? m_columns->at(index.column()).PickList : QStringList();
    }
    const QList<zb::TColumn> *m_columns;
};
} // namespace

namespace zb {

namespace {

bool listed(const QStringList &list, const QString &name) {
    // Field-name lists, such as the time-stamp and boolean control lists, are matched without
    // regard to letter case.
    return list.contains(name, Qt::CaseInsensitive);
}

bool isDateEditorField(const TField *f, const QStringList &stampList) {
    const FieldType t = f->dataType();
    // Date fields always use the in-cell date editor; time stamps and date-times use it only when
    // they are not in the stamp list, since listed ones are edited in DateTimeDialog.
    return t == FieldType::Date ||
           ((t == FieldType::TimeStamp || t == FieldType::DateTime) && !listed(stampList, f->fieldName()));
}

// Sends only a key press, with no matching release, straight to the widget, so its own handler
// treats it as a typed key.
void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &press);
}

void paintEditor(QWidget *editor, const TColumn &c) {
    QPalette pal = editor->palette();
    const QColor back = colorFromWin(c.Color);
    const QColor text = colorFromWin(c.FontColor);
    // An invalid colour from colorFromWin leaves the editor's current palette colour in place.
    if (back.isValid()) {
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Window, back);
    }
    if (text.isValid()) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::WindowText, text);
    }
    editor->setPalette(pal);
    editor->setAutoFillBackground(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ZbGridModel

ZbGridModel::ZbGridModel(TZBRXDBGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

void ZbGridModel::setDataSet(TDataSet *dataSet) {
    // The old data set's connections are dropped first, so a grid that switches data sets stops
    // reacting to the previous one.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &TDataSet::layoutChanged, this, [this] { reset(); });
        m_connections << connect(dataSet, &TDataSet::currentChanged, this, [this] {
            // A change in record count, for example after an insert or delete, cannot be fixed by
            // repainting one row, so the whole model is reset.
            if (!m_dataSet || (m_dataSet->active() ? m_dataSet->recordCount() : 0) != m_rows) {
                reset();
                return;
            }
            const int row = m_dataSet->recNo() - 1;
            if (row >= 0 && row < m_rows && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            // Moves the grid's current cell to the data set's new current record.
            m_grid->syncFromDataSet();
        });
        // A field change repaints only the current record's row, since only the current record's
        // buffer can change.
        m_connections << connect(dataSet, &TDataSet::fieldChanged, this, [this](int) {
            const int row = m_dataSet ? m_dataSet->recNo() - 1 : -1;
            if (row >= 0 && row < m_rows && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    reset();
}

void ZbGridModel::reset() {
    beginResetModel();
    // An inactive or missing data set shows no rows.
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
    endResetModel();
    // Column visibility, widths and row heights are applied again after every reset, because a
    // model reset forgets them.
    m_grid->applyColumnsToView();
    m_grid->syncFromDataSet();
}

int ZbGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int ZbGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_grid->FColumns.size());
}

QVariant ZbGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.column() >= m_grid->FColumns.size())
        return {};
    const TColumn &c = m_grid->FColumns[index.column()];
    switch (role) {
    case Qt::BackgroundRole: {
        const QColor colour = colorFromWin(c.Color);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = colorFromWin(c.FontColor);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole:
        return c.Font;
    case Qt::TextAlignmentRole:
        return int(c.Alignment);
    default:
        break;
    }
    const TField *f = m_grid->FieldOfColumn(index.column());
    // Rows past the data set's record count show nothing; m_rows can briefly differ from it until
    // the next reset.
    if (!f || !m_dataSet || index.row() >= m_dataSet->recordCount())
        return {};
    // While the record is being edited, its row shows the field's unsaved buffer; every other row
    // shows stored values.
    const bool currentBuffer =
        m_dataSet->state() == TDataSet::State::Edit && index.row() == m_dataSet->recNo() - 1;
    if (role == Qt::DisplayRole)
        return currentBuffer ? f->displayText()
                             : f->displayTextOf(m_dataSet->storedValue(index.row(), f->index()));
    if (role == Qt::EditRole) {
        // The current record is edited from its buffer; other rows offer their stored value as
        // text.
        if (index.row() == m_dataSet->recNo() - 1)
            return f->asString();
        return m_dataSet->storedValue(index.row(), f->index()).toString();
    }
    return {};
}

Qt::ItemFlags ZbGridModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A read-only grid, or one without dgEditing, leaves every cell non-editable.
    if (!index.isValid() || m_grid->FReadOnly || !(m_grid->FOptions & TZBRXDBGrid::dgEditing))
        return flags;
    const TField *f = m_grid->FieldOfColumn(index.column());
    if (!f || f->readOnly() || m_grid->FColumns[index.column()].ReadOnly)
        return flags;
    // Fields with an in-cell editor of their own are edited there, not in the plain text editor.
    const FieldType t = f->dataType();
    // These fields are edited by the date, time and check-box editors or by the time-stamp dialog,
    // so the table's own editor is kept away from them; blobs are not edited in the grid.
    if (isDateEditorField(f, m_grid->FTStampControlsList) || t == FieldType::Time ||
        listed(m_grid->FBoolControlsList, f->fieldName()) ||
        listed(m_grid->FTStampControlsList, f->fieldName()) || t == FieldType::Blob)
        return flags;
    return flags | Qt::ItemIsEditable;
}

bool ZbGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_dataSet)
        return false;
    TField *f = m_grid->FieldOfColumn(index.column());
    try {
        // The data set is moved to the edited row first, so the field read and written below
        // belongs to that row.
        if (m_dataSet->recNo() - 1 != index.row())
            m_dataSet->setRecNo(index.row() + 1);
        // Unchanged text returns true without putting the record into edit state.
        if (value.toString() == f->asString())
            return true;
        m_dataSet->edit();
        f->setAsString(value.toString());
        return true;
    } catch (const DataSetError &e) {
        // Data-set errors, such as a rejected value, are shown to the user, and false tells the
        // view that the edit failed.
        m_grid->showError(e.message());
    } catch (const std::exception &e) {
        m_grid->showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QVariant ZbGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid->FColumns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TColumn &c = m_grid->FColumns[section];
    switch (role) {
    case Qt::DisplayRole: {
        if (!c.Title.Caption.isEmpty())
            return c.Title.Caption;
        const TField *f = m_grid->FieldOfColumn(section);
        return f ? f->displayLabel() : c.FieldName;
    }
    case Qt::FontRole:
        return c.Title.Font;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// TZbDGDateEdit

TZbDGDateEdit::TZbDGDateEdit(QWidget *parent, TZBRXDBGrid *grid)
    : TsCustomDateEdit(parent), FDataLink(new FieldDataLink(this)), FDBGrid(grid) {
    connect(FDataLink, &FieldDataLink::dataChanged, this, &TZbDGDateEdit::dataChange);
    // The field is written only when the editor was changed or still has the focus, so a data-set
    // post does not overwrite a value the editor merely shows.
    FDataLink->onUpdateData = [this] {
        if (KeyDegisti() || hasFocus()) {
            SetTarih();
            WriteField();
        }
    };
}

void TZbDGDateEdit::dataChange() {
    // A change that this editor's own write caused is not shown again over what the user is
    // typing.
    if (m_showing)
        return;
    const TField *f = FDataLink->field();
    m_showing = true;
    // Only the date part is shown: floor drops the time of day, and a null field shows as 0.
    SetDate(f && !f->isNull() ? std::floor(f->asDateTime()) : 0.0);
    m_showing = false;
}

void TZbDGDateEdit::WriteField() {
    TField *f = FDataLink->field();
    // No write happens without a bound field, outside edit state, or while the typed date is not
    // valid.
    if (!f || !FDataLink->editing() || !IsValidDate())
        return;
    const double date = std::floor(Date());
    m_showing = true;
    try {
        // A date of 0 clears the field, the counterpart of a null field showing as 0.
        if (date == 0) {
            if (!f->isNull())
                f->clear();
        } else {
            double value = date;
            // A time stamp keeps its time of day: only its date was shown and edited.
            if (f->dataType() != FieldType::Date && !f->isNull()) {
                const double old = f->asDateTime();
                // For example, an old value of 45000.75 and a new date of 45010 give 45010.75,
                // keeping the old time of day.
                value += old - std::floor(old);
            }
            if (f->isNull() || f->asDateTime() != value)
                f->setAsDateTime(value);
        }
    } catch (...) {
        m_showing = false;
        throw;
    }
    m_showing = false;
}

void TZbDGDateEdit::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && FDBGrid) {
        // Up and Down write the date first, then return the focus to the grid and pass the key on,
        // so the grid moves to the next row.
        SetTarih();
        RunComponentHandler([this] { WriteField(); });
        FDBGrid->setFocus();
        sendKey(FDBGrid, key);
        e->accept();
        return;
    }
    // Enter while the calendar is open is left to the calendar; otherwise the date is written and
    // the grid gets a Tab to move on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !DroppedDown() && FDBGrid) {
        SetTarih();
        RunComponentHandler([this] { WriteField(); });
        FDBGrid->setFocus();
        sendKey(FDBGrid, Qt::Key_Tab);
        e->accept();
        return;
    }
    // A change starts editing the record; a record that cannot be edited takes no change.
    const bool changes = !e->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    // Ctrl combinations are not edits; an edit that the data link refuses is swallowed so that the
    // shown date stays in step with the field.
    if (changes && !(e->modifiers() & Qt::ControlModifier)) {
        if (!FDataLink->field() || !FDataLink->edit()) {
            e->accept();
            return;
        }
    }
    TsCustomDateEdit::keyPressEvent(e);
}

bool TZbDGDateEdit::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab && FDBGrid) {
        // Tab leaves the cell as Enter does.
        sendKey(this, Qt::Key_Return);
        return true;
    }
    return TsCustomDateEdit::event(e);
}

bool TZbDGDateEdit::DoExit() {
    if (!TsCustomDateEdit::DoExit())
        return false;
    // Leaving the editor writes the date; a write that throws is handled by RunComponentHandler,
    // and its result is returned.
    return RunComponentHandler([this] { WriteField(); });
}

// ---------------------------------------------------------------------------------------------
// TZbDGTimeEdit

TZbDGTimeEdit::TZbDGTimeEdit(QWidget *parent, TZBRXDBGrid *grid) : TZbDBTimeEdit(parent), FDBGrid(grid) {}

void TZbDGTimeEdit::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && FDBGrid) {
        FDBGrid->setFocus();
        sendKey(FDBGrid, key);
        e->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FDBGrid) {
        FDBGrid->setFocus();
        // If the time editor refuses to give up the focus, for example over an invalid time, the
        // grid does not move to the next cell.
        if (!hasFocus()) // a refused time keeps the focus here
            sendKey(FDBGrid, Qt::Key_Tab);
        e->accept();
        return;
    }
    TZbDBTimeEdit::keyPressEvent(e);
}

bool TZbDGTimeEdit::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab && FDBGrid) {
        sendKey(this, Qt::Key_Return);
        return true;
    }
    return TZbDBTimeEdit::event(e);
}

// ---------------------------------------------------------------------------------------------
// TZbDGCheckBox

TZbDGCheckBox::TZbDGCheckBox(QWidget *parent, TZBRXDBGrid *grid)
    : QCheckBox(parent), FDataLink(new FieldDataLink(this)), FDBGrid(grid) {
    connect(FDataLink, &FieldDataLink::dataChanged, this, &TZbDGCheckBox::dataChange);
    connect(this, &QCheckBox::toggled, this, &TZbDGCheckBox::applyCaption2);
}

void TZbDGCheckBox::applyCaption2() {
    // FCaption2 holds two captions split by ';'; for "A;B" a checked box shows A and an unchecked
    // one shows B. Without ';' the text is left alone.
    const qsizetype at = FCaption2.indexOf(u';');
    if (at < 0)
        return;
    setText(isChecked() ? FCaption2.left(at) : FCaption2.mid(at + 1));
}

void TZbDGCheckBox::checkStateSet() {
    QCheckBox::checkStateSet();
}

void TZbDGCheckBox::dataChange() {
    if (m_showing)
        return;
    const TField *f = FDataLink->field();
    bool on = false;
    // A null field is unchecked; a non-boolean field is checked only when its text equals
    // ValueChecked, ignoring case.
    if (f && !f->isNull())
        on = f->dataType() == FieldType::Boolean
                 ? f->asBoolean()
                 : f->asString().compare(ValueChecked, Qt::CaseInsensitive) == 0;
    m_showing = true;
    setChecked(on);
    m_showing = false;
}

// Clicking or pressing Space writes the field first; the box changes only when the record can be
// edited and the write succeeds.
void TZbDGCheckBox::nextCheckState() {
    TField *f = FDataLink->field();
    if (!f || !FDataLink->edit())
        return;
    const bool on = !isChecked();
    const bool written = RunComponentHandler([&] {
        m_showing = true;
        // Clears m_showing even when the write throws, so later data changes are still shown.
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_showing};
        if (f->dataType() == FieldType::Boolean)
            f->setAsBoolean(on);
        else
            f->setAsString(on ? ValueChecked : ValueUnchecked);
    });
    if (written)
        setChecked(on);
}

void TZbDGCheckBox::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && FDBGrid) {
        FDBGrid->setFocus();
        sendKey(FDBGrid, key);
        e->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FDBGrid) {
        FDBGrid->setFocus();
        sendKey(FDBGrid, Qt::Key_Tab);
        e->accept();
        return;
    }
    // Left and Right are swallowed so the check box keeps the focus; Up, Down and Enter hand it
    // back to the grid.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        e->accept(); // claimed: the arrows do not move the focus out of the cell
        return;
    }
    QCheckBox::keyPressEvent(e);
}

bool TZbDGCheckBox::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab && FDBGrid) {
        sendKey(this, Qt::Key_Return);
        return true;
    }
    return QCheckBox::event(e);
}

// ---------------------------------------------------------------------------------------------
// TDetailGrids

TDetailGrid &TDetailGrids::Add() {
    // A new item's number is its position, the current size before the push.
    m_items.push_back(std::make_unique<TDetailGrid>(int(m_items.size())));
    return *m_items.back();
}

TDetailGrid &TDetailGrids::Insert(int index) {
    auto item = std::make_unique<TDetailGrid>(0);
    TDetailGrid &ref = *item;
    // An out-of-range index is clamped, so Insert(10) on three items appends at position 3;
    // renumber then brings every item's number back to its position.
    index = qBound(0, index, int(m_items.size()));
    m_items.insert(m_items.begin() + index, std::move(item));
    renumber();
    return ref;
}

void TDetailGrids::renumber() {
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = int(i);
}

// ---------------------------------------------------------------------------------------------
// TZBRXDBGrid

TZBRXDBGrid::TZBRXDBGrid(QWidget *parent) : QTableView(parent) {
    FModel = new ZbGridModel(this);
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    // Any printable key starts editing; keyPressEvent first sends keys for date, time and
    // check-box fields to their own editors.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsMovable(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only positive sizes of shown sections are stored, so hiding a column (size 0) keeps its
        // saved width.
        if (section >= 0 && section < FColumns.size() && !horizontalHeader()->isSectionHidden(section) &&
            size > 0)
            FColumns[section].Width = size;
        // The frozen view copies the main columns' widths, and the in-cell editors follow the
        // cell's new size.
        updateFrozen();
        placeEditors();
    });

    // The frozen columns: a second view over the same cells lying over the left part of the grid.
    FFrozen = new QTableView(this);
    FFrozen->setObjectName(QStringLiteral("FrozenColumns"));
    FFrozen->setModel(FModel);
    // Sharing the selection model keeps the current cell and selection the same in both views.
    FFrozen->setSelectionModel(selectionModel());
    FFrozen->setFocusPolicy(Qt::NoFocus);
    FFrozen->verticalHeader()->hide();
    FFrozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFrozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    FFrozen->hide();
    // Rows fit the grid's font and every column's own font (descenders and underscores too), with
    // room around the in-cell editors; again whenever a font changes.
    const auto columnFonts = [this] {
        QList<QFont> fonts;
        for (const TColumn &c : FColumns)
            if (c.Visible)
                fonts << c.Font;
        return fonts;
    };
    keepRowsFittingText(this, 5, columnFonts);
    keepRowsFittingText(FFrozen, 5, columnFonts);
    // The two vertical scroll bars drive each other, so frozen rows stay level with the main rows
    // whichever view is scrolled.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FFrozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(FFrozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);

    // The delegate keeps a pointer to FColumns, so it always sees the grid's current columns.
    setItemDelegate(new PickListDelegate(&FColumns, this));

    FDateEdit = new TZbDGDateEdit(viewport(), this);
    FDateEdit->setObjectName(QStringLiteral("ZbDGDateEdit"));
    FTimeEdit = new TZbDGTimeEdit(viewport(), this);
    FTimeEdit->setObjectName(QStringLiteral("ZbDGTimeEdit"));
    FCheckBox = new TZbDGCheckBox(viewport(), this);
    FCheckBox->setObjectName(QStringLiteral("ZbDGCheckBox"));
    for (QWidget *w : {static_cast<QWidget *>(FDateEdit), static_cast<QWidget *>(FTimeEdit),
                       static_cast<QWidget *>(FCheckBox)}) {
        // The three shared editors start hidden and off the viewport; placeEditors moves one over
        // the current cell when its field needs it.
        w->move(-1000, w->y());
        w->hide();
    }
}

TZBRXDBGrid::~TZBRXDBGrid() = default;

void TZBRXDBGrid::SetDefaultPopupMenu(bool v) {
    FDefaultPopupMenu = v;
}

void TZBRXDBGrid::SetReadOnly(bool v) {
    FReadOnly = v;
    // Showing an editor over a read-only grid would allow changes, so the editors are hidden
    // first; placeEditors then returns without showing any.
    if (v)
        hideEditors();
    placeEditors();
}

void TZBRXDBGrid::SetOptions(TGridOptions v) {
    FOptions = v;
    horizontalHeader()->setVisible(v & dgTitles);
    setSelectionBehavior(v & dgRowSelect ? SelectRows : SelectItems);
    if (!(v & dgEditing))
        hideEditors();
}

void TZBRXDBGrid::SetDataSource(TDataSet *dataSet) {
    FDataSet = dataSet;
    hideEditors();
    FDateEdit->SetDataSource(dataSet);
    FTimeEdit->SetDataSource(dataSet);
    FCheckBox->SetDataSource(dataSet);
    // Columns are built from the data set only when none were set, so a layout set before the data
    // source is kept.
    if (FColumns.isEmpty())
        FColumns = DefaultColumns();
    FModel->setDataSet(dataSet);
    emit columnsChanged();
}

QList<TColumn> TZBRXDBGrid::DefaultColumns() const {
    QList<TColumn> columns;
    if (!FDataSet)
        return columns;
    // A field's display width counts characters as wide as a digit (dates and amounts are digits;
    // the average character of a proportional font is narrower and would cut them).
    const QFontMetrics metrics = fontMetrics();
    // The larger of the average width and a digit's width is used, and never less than 1.
    const int charWidth = qMax(1, qMax(metrics.averageCharWidth(), metrics.horizontalAdvance(u'0')));
    for (int i = 0; i < FDataSet->fieldCount(); ++i) {
        const TField *f = FDataSet->field(i);
        if (!f->visible())
            continue;
        TColumn c;
        c.FieldName = f->fieldName();
        c.Title.Caption = f->displayLabel();
        c.Font = font();
        c.Title.Font = font();
        const int chars = qMax(f->displayWidth(), int(c.Title.Caption.size()));
        // The cell's own margins come on top of the text.
        c.Width = qBound(40, chars * charWidth + 12, 400);
        if (isFloatType(f->dataType()) || isIntegerType(f->dataType()))
            c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        columns << c;
    }
    return columns;
}

void TZBRXDBGrid::SetColumns(const QList<TColumn> &columns) {
    FColumns = columns;
    ColumnsChanged();
}

void TZBRXDBGrid::ColumnsChanged() {
    hideEditors();
    FModel->reset();
    emit columnsChanged();
}

void TZBRXDBGrid::MoveColumn(int from, int to) {
    if (from < 0 || from >= FColumns.size() || to < 0 || to >= FColumns.size() || from == to)
        return;
    // Only the column list is reordered; callers call ColumnsChanged to refresh the view.
    FColumns.move(from, to);
}

void TZBRXDBGrid::SetFixedCols(int count) {
    FFixedCols = qMax(0, count);
    updateFrozen();
}

void TZBRXDBGrid::applyColumnsToView() {
    fitRowsToText(this);
    fitRowsToText(FFrozen);
    for (int i = 0; i < FColumns.size(); ++i) {
        setColumnHidden(i, !FColumns[i].Visible);
        if (FColumns[i].Visible && FColumns[i].Width > 0)
            setColumnWidth(i, FColumns[i].Width);
    }
    updateFrozen();
}

void TZBRXDBGrid::updateFrozen() {
    if (!FFrozen)
        return;
    int frozenWidth = 0;
    int shown = 0;
    for (int i = 0; i < FColumns.size(); ++i) {
        // The first FFixedCols visible columns are frozen; with FFixedCols 2 and column 0 hidden,
        // columns 1 and 2 are frozen.
        const bool frozen = FColumns[i].Visible && shown < FFixedCols;
        FFrozen->setColumnHidden(i, !frozen);
        if (frozen) {
            ++shown;
            FFrozen->setColumnWidth(i, columnWidth(i));
            frozenWidth += columnWidth(i);
        }
    }
    if (shown == 0) {
        FFrozen->hide();
        return;
    }
    FFrozen->horizontalHeader()->setVisible(horizontalHeader()->isVisible());
    FFrozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    FFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // The frozen view starts just right of the row header and spans the header and viewport
    // heights, covering the frozen cells of the main view exactly.
    FFrozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth,
                         viewport()->height() + horizontalHeader()->height());
    // The frozen view takes the main view's scroll position so its rows line up right away.
    FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    FFrozen->show();
    FFrozen->raise();
}

void TZBRXDBGrid::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    updateFrozen();
    placeEditors();
}

void TZBRXDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeEditors();
}

void TZBRXDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    updateFrozen();
}

int TZBRXDBGrid::SelectedIndex() const {
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

TField *TZBRXDBGrid::FieldOfColumn(int column) const {
    if (!FDataSet || column < 0 || column >= FColumns.size() || !FDataSet->active())
        return nullptr;
    // Columns name their field exactly, as the layout files do.
    for (int i = 0; i < FDataSet->fieldCount(); ++i)
        if (FDataSet->field(i)->fieldName() == FColumns[column].FieldName)
            return FDataSet->field(i);
    return nullptr;
}

TField *TZBRXDBGrid::SelectedField() const {
    return FieldOfColumn(SelectedIndex());
}

void TZBRXDBGrid::showError(const QString &text) {
    if (ZbGenel1)
        ZbGenel1->MesajBilgi(text, 1);
    else
        ShowComponentMessage(text, this);
}

void TZBRXDBGrid::syncFromDataSet() {
    // m_syncing stops a setCurrentIndex call below from coming back here through currentChanged.
    if (m_syncing || !FDataSet || !FDataSet->active())
        return;
    const int row = FDataSet->recNo() - 1;
    if (row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    int column = cur.isValid() ? cur.column() : -1;
    // With no current cell, the first visible column is used.
    if (column < 0)
        for (int i = 0; i < FColumns.size() && column < 0; ++i)
            if (FColumns[i].Visible)
                column = i;
    if (column < 0)
        return;
    m_syncing = true;
    // m_syncing tells currentChanged that this move follows the data set and must not set its
    // record number again.
    selectionModel()->setCurrentIndex(FModel->index(row, column), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    placeEditors();
}

void TZBRXDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    // A change of column hides the in-cell editors before a new one may be placed.
    if (current.column() != m_lastColumn) {
        m_lastColumn = current.column();
        ColExit();
    }
    // A move made by the user, not by syncFromDataSet, moves the data set to the chosen row.
    if (!m_syncing && FDataSet && FDataSet->active() && current.isValid() &&
        current.row() != FDataSet->recNo() - 1) {
        try {
            FDataSet->setRecNo(current.row() + 1);
        } catch (const std::exception &e) {
            showError(QString::fromLocal8Bit(e.what()));
            // The record stays where the data set is; the view follows it once this change ends.
            QTimer::singleShot(0, this, [this] {
                const QModelIndex cur = currentIndex();
                if (FDataSet && cur.isValid() && cur.row() != FDataSet->recNo() - 1) {
                    m_syncing = true;
                    selectionModel()->setCurrentIndex(FModel->index(FDataSet->recNo() - 1, cur.column()),
                                                      QItemSelectionModel::ClearAndSelect);
                    m_syncing = false;
                }
            });
        }
    }
    placeEditors();
}

void TZBRXDBGrid::ColExit() {
    hideEditors();
}

void TZBRXDBGrid::hideEditors() {
    for (QWidget *w : {static_cast<QWidget *>(FDateEdit), static_cast<QWidget *>(FTimeEdit),
                       static_cast<QWidget *>(FCheckBox)}) {
        if (w && w->isVisible()) {
            // A focused editor returns the focus to the grid before hiding, so the focus does not
            // move to an unrelated widget.
            if (w->hasFocus())
                setFocus();
            w->hide();
        }
    }
}

void TZBRXDBGrid::placeEditors() {
    if (!FDateEdit || FReadOnly || !(FOptions & dgEditing) || !FDataSet || !FDataSet->active())
        return;
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    const TField *f = FieldOfColumn(cur.column());
    if (!f)
        return;
    const TColumn &c = FColumns[cur.column()];
    const QRect r = visualRect(cur);
    // The date editor is tried first, then the time editor, then the check box; other fields get
    // no editor widget.
    if (isDateEditorField(f, FTStampControlsList)) {
        FDateEdit->SetDataSource(FDataSet);
        FDateEdit->SetDataField(c.FieldName);
        paintEditor(FDateEdit, c);
        FDateEdit->setGeometry(r.left(), r.top(), r.width(), r.height());
        FDateEdit->show();
        FDateEdit->raise();
    } else if (f->dataType() == FieldType::Time) {
        FTimeEdit->SetDataSource(FDataSet);
        FTimeEdit->SetDataField(c.FieldName);
        paintEditor(FTimeEdit, c);
        FTimeEdit->setGeometry(r.left(), r.top(), r.width(), r.height());
        FTimeEdit->show();
        FTimeEdit->raise();
    } else if (listed(FBoolControlsList, f->fieldName())) {
        // A boolean field is written as True/False; other listed fields as 1/0.
        if (f->dataType() == FieldType::Boolean) {
            FCheckBox->ValueChecked = QStringLiteral("True");
            FCheckBox->ValueUnchecked = QStringLiteral("False");
        } else {
            FCheckBox->ValueChecked = QStringLiteral("1");
            FCheckBox->ValueUnchecked = QStringLiteral("0");
        }
        FCheckBox->SetDataSource(FDataSet);
        FCheckBox->SetDataField(c.FieldName);
        paintEditor(FCheckBox, c);
        // The box is shifted 2 pixels into the cell.
        FCheckBox->setGeometry(r.left() + 2, r.top() + 2, r.width(), r.height());
        FCheckBox->show();
        FCheckBox->raise();
    }
}

bool TZBRXDBGrid::editorBound(QWidget *editor, const QString &dataField) const {
    QString bound;
    if (editor == FDateEdit)
        bound = FDateEdit->DataField();
    else if (editor == FTimeEdit)
        bound = FTimeEdit->DataField();
    else if (editor == FCheckBox)
        bound = FCheckBox->DataField();
    // An editor counts as bound only while it shows the given field and is enabled and visible.
    return bound == dataField && editor->isEnabled() && editor->isVisible();
}

void TZBRXDBGrid::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    // Ctrl+End is swallowed unless FKeyVK_END allows it.
    if (!FKeyVK_END && (e->modifiers() & Qt::ControlModifier) && key == Qt::Key_End) {
        e->accept();
        return;
    }
    TField *f = SelectedField();
    const bool editable = f && !FReadOnly && (FOptions & dgEditing);
    if (editable && key == Qt::Key_F2) {
        const QString name = f->fieldName();
        // F2 hands the focus to the editor bound to the current field; fields in the time-stamp
        // list open DateTimeDialog instead.
        if (editorBound(FDateEdit, name)) {
            FDateEdit->setFocus();
        } else if (editorBound(FTimeEdit, name)) {
            FTimeEdit->setFocus();
        } else if (editorBound(FCheckBox, name)) {
            FCheckBox->setFocus();
        } else if (listed(FTStampControlsList, name)) {
            DateTimeDialog();
        } else {
            QTableView::keyPressEvent(e);
            return;
        }
        e->accept();
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Only printable text without Ctrl counts as typing.
    const bool typed =
        !e->text().isEmpty() && e->text()[0].isPrint() && !(e->modifiers() & Qt::ControlModifier);
    if (editable && typed && !enter) {
        const QString name = f->fieldName();
        if (editorBound(FDateEdit, name)) {
            FDateEdit->setFocus();
            FDateEdit->raise();
            // Selecting all first makes the typed key replace the shown date rather than insert
            // into it.
            FDateEdit->selectAll();
            // The key is sent again to the editor so the first typed character is not lost.
            QKeyEvent copy(e->type(), key, e->modifiers(), e->text());
            QCoreApplication::sendEvent(FDateEdit, &copy);
            e->accept();
            return;
        }
        if (editorBound(FTimeEdit, name)) {
            FTimeEdit->setFocus();
            FTimeEdit->raise();
            FTimeEdit->setCursorPosition(0);
            QKeyEvent copy(e->type(), key, e->modifiers(), e->text());
            QCoreApplication::sendEvent(FTimeEdit, &copy);
            e->accept();
            return;
        }
        if (editorBound(FCheckBox, name)) {
            FCheckBox->setFocus();
            // Space toggles the bound check box; other keys only give it the focus.
            if (key == Qt::Key_Space)
                FCheckBox->click();
            e->accept();
            return;
        }
        // Typing into a time-stamp field opens the dialog only while the grid is in editing state.
        if (listed(FTStampControlsList, name) && state() == QAbstractItemView::EditingState) {
            e->accept();
            DateTimeDialog();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void TZBRXDBGrid::DateTimeDialog() {
    TField *f = SelectedField();
    if (!f || FReadOnly || !ZbGenel1)
        return;
    // The group with its date and time editors is built once and reused, bound each time to the
    // field selected at that moment.
    if (!FGroupDATE) {
        auto *group = new QGroupBox(this);
        group->setObjectName(QStringLiteral("GroupDATE"));
        group->resize(169, 70);
        auto *layout = new QHBoxLayout(group);
        auto *date = new TZbDGDateEdit(group);
        date->setObjectName(QStringLiteral("sDBDateEdit1"));
        auto *time = new TZbDBTimeEdit(group);
        time->setObjectName(QStringLiteral("ZbDBTimeEdit1"));
        auto *ok = new QPushButton(ComponentText(QStringLiteral("Tamam")), group);
        ok->setObjectName(QStringLiteral("BitBtnTamam"));
        ok->setDefault(true);
        // OK ends whatever dialog holds the group with IdOk.
        connect(ok, &QPushButton::clicked, group, [group] {
            if (auto *dialog = qobject_cast<QDialog *>(group->window()))
                dialog->done(IdOk);
        });
        layout->addWidget(date);
        layout->addWidget(time);
        layout->addWidget(ok);
        group->hide();
        FGroupDATE = group;
    }
    auto *group = static_cast<QGroupBox *>(FGroupDATE);
    group->setTitle(FColumns.value(SelectedIndex()).Title.Caption);
    auto *date = group->findChild<TZbDGDateEdit *>(QStringLiteral("sDBDateEdit1"));
    auto *time = group->findChild<TZbDBTimeEdit *>(QStringLiteral("ZbDBTimeEdit1"));
    date->SetDataSource(FDataSet);
    date->SetDataField(f->fieldName());
    time->SetDataSource(FDataSet);
    time->SetDataField(f->fieldName());
    PanelFormGoster(*ZbGenel1, group, ZbGenel1->_(QStringLiteral("Tarihi Girişi")));
}

// ---------------------------------------------------------------------------------------------
// Layout files

namespace {

GridColumnLayout layoutOf(const TColumn &c, int index) {
    GridColumnLayout l;
    l.fieldName = c.FieldName;
    l.index = index;
    l.color = c.Color;
    l.visible = c.Visible;
    l.width = c.Width;
    l.fontName = c.Font.family();
    l.fontColor = c.FontColor;
    // A font without a point size, such as one sized in pixels, is stored as 8 points.
    l.fontSize = c.Font.pointSize() > 0 ? c.Font.pointSize() : 8;
    l.bold = c.Font.bold();
    l.italic = c.Font.italic();
    l.underline = c.Font.underline();
    l.strikeout = c.Font.strikeOut();
    return l;
}

void applyStyle(QFont &font, quint8 style) {
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strikeout; for example, 5 gives bold and
    // underline.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
}

} // namespace

void TZBRXDBGrid::Save(const QString &FileName) {
    const QString path = layoutAgrPath(FileName);
    IniFile ini(path, IniFile::Encoding::Utf8Bom);
    ini.load(); // sections of fields the grid no longer shows stay in the file
    for (int i = 0; i < FColumns.size(); ++i)
        if (!FColumns[i].FieldName.trimmed().isEmpty())
            writeColumnSection(ini, layoutOf(FColumns[i], i));
    // The grid section is erased before it is written, so only the current fixed-column count
    // remains in it.
    ini.eraseSection(kSelfGridSection);
    ini.writeString(kSelfGridSection, kFixedColsKey, QString::number(FFixedCols));
    // The older file goes only once its layout stands in the new one.
    if (ini.save() && hasOldLayoutExtension(FileName) && QFileInfo::exists(FileName))
        QFile::remove(FileName);
}

void TZBRXDBGrid::Load(const QString &FileName) {
    if (hasOldLayoutExtension(FileName) && QFileInfo::exists(FileName)) {
        QString error;
        const auto records = readOldLayoutFile(FileName, &error);
        // An older layout that cannot be read (a FIFO, a file without rights) is named and left as
        // it is: neither waited for nor deleted unread.
        if (!records)
            showError(QStringLiteral("%1\r\n%2: %3")
                          .arg(ComponentText(QStringLiteral("Tablo düzeni dosyası okunamadı:")),
                               QDir::toNativeSeparators(FileName), error));
        // The older records are applied only when their count equals the column count, because
        // they match columns by position.
        if (records && records->size() == FColumns.size()) {
            for (int i = 0; i < FColumns.size(); ++i) {
                const TZbGridFile &r = (*records)[i];
                TColumn &c = FColumns[i];
                c.Title.Font.setFamily(r.TitleFontName);
                if (r.TitleFontSize > 0)
                    c.Title.Font.setPointSize(r.TitleFontSize);
                applyStyle(c.Title.Font, r.TitleFontStyle);
                c.Title.FontColor = r.TitleFontColor;
                c.Title.Color = r.TitleColor;
                c.Title.Caption = r.TitleCaption;
                c.Font.setFamily(r.ColumnFontName);
                if (r.ColumnFontSize > 0)
                    c.Font.setPointSize(r.ColumnFontSize);
                applyStyle(c.Font, r.ColumnFontStyle);
                c.FontColor = r.ColumnFontColor;
                c.Color = r.ColumnColor;
                c.Width = r.ColumnWidth;
                c.FieldName = r.ColumnFieldName;
                c.Visible = r.ColumnVisible;
                c.ReadOnly = r.ReadOnly;
                c.ButtonStyle = TColumnButtonStyle(qBound(0, int(r.ButtonStyle), 2));
            }
        }
        if (records)
            Save(FileName);
    }
    const QString path = layoutAgrPath(FileName);
    if (!QFileInfo::exists(path))
        return;
    IniFile ini(path, IniFile::Encoding::Utf8Bom);
    if (!ini.load())
        return;
    const QStringList sections = ini.sections();
    for (int i = 0; i < sections.size(); ++i) {
        const QString &name = sections[i];
        if (name.trimmed().isEmpty())
            continue;
        int at = -1;
        for (int k = 0; k < FColumns.size() && at < 0; ++k)
            if (FColumns[k].FieldName == name)
                at = k;
        if (at < 0)
            continue;
        // The section's position and the column's current width are passed for a section that
        // lacks them.
        const auto l = readColumnSection(ini, name, i, FColumns[at].Width);
        if (!l)
            break; // an unreadable colour ends the reading; what was applied stays
        if (l->index != at) {
            if (l->index < 0 || l->index >= FColumns.size())
                break;
            // A stored index moves the column, so later sections see the new order; an index out
            // of range stops the reading.
            FColumns.move(at, l->index);
            at = l->index;
        }
        TColumn &c = FColumns[at];
        c.Color = l->color;
        c.Visible = l->visible;
        c.Width = l->width;
        c.Font.setFamily(l->fontName);
        c.FontColor = l->fontColor;
        if (l->fontSize > 0)
            c.Font.setPointSize(l->fontSize);
        c.Font.setBold(l->bold);
        c.Font.setItalic(l->italic);
        c.Font.setUnderline(l->underline);
        c.Font.setStrikeOut(l->strikeout);
    }
    if (ini.sectionExists(kSelfGridSection)) {
        bool ok = false;
        const int fixed = ini.readString(kSelfGridSection, kFixedColsKey).trimmed().toInt(&ok);
        // A fixed-column value that is not a number gives 0; a negative one is raised to 0.
        FFixedCols = ok ? qMax(0, fixed) : 0;
    }
    // Hides the editors, resets the model and tells listeners, so every loaded value shows at
    // once.
    ColumnsChanged();
}

QString TZBRXDBGrid::LayoutBaseName() const {
    // A grid that is its own window takes its parent's class name.
    const QWidget *owner = window() == this ? parentWidget() : window();
    // The form's class names the layout files, as it names the form's other settings.
    const QString ownerClass = owner ? SettingsClassName(owner) : QString();
    // The name joins the owner's settings class name, an underscore, the grid's object name and
    // FIniEkParam.
    return QStringLiteral("%1_%2%3").arg(ownerClass, objectName(), FIniEkParam);
}

void TZBRXDBGrid::RaporGridSakla() {
    if (!ZbGenel1)
        return;
    if (OnCustomize)
        OnCustomize(this);
    const QString base = ZbGenel1->GridDizini() + LayoutBaseName();
    // The layout as built in code is saved as _o.ini before the user's layout is loaded, which
    // lets the menu's original-layout entry restore it.
    Save(base + QStringLiteral("_o.ini"));
    Load(base + QStringLiteral(".ini"));
    if (OnCustomize)
        OnCustomize(this);
    // When FileSearch reports true, the column captions are translated and the view is refreshed.
    if (ZbGenel1->FileSearch()) {
        for (TColumn &c : FColumns)
            c.Title.Caption = ZbGenel1->_(c.Title.Caption);
        ColumnsChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Exports

QList<ExportColumn> TZBRXDBGrid::ExportColumns() const {
    QList<ExportColumn> out;
    for (int i = 0; i < FColumns.size(); ++i) {
        const TColumn &c = FColumns[i];
        if (!c.Visible)
            continue;
        // The exported title is the text the header shows, so a column without a caption is titled
        // by its field's label.
        out << ExportColumn{FModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), c.FieldName,
                            c.Alignment};
    }
    return out;
}

namespace {

// The progress bar on the grid's status bar while an export runs; removed also when it fails.
class ExportProgressBar {
public:
    ExportProgressBar(QStatusBar *bar, const QString &statement, int max) {
        if (!bar)
            return;
        m_bar = new TZBProgress(bar);
        m_bar->setObjectName(QStringLiteral("ExportProgress"));
        m_bar->setMax(max);
        m_bar->setGeometry(230, 2, qMax(10, bar->width() - 232), qMax(4, bar->height() - 2));
        m_bar->setForeColor(Qt::blue);
        m_bar->setPosition(0);
        m_bar->setStatement(statement);
        m_bar->show();
    }
    // The bar is deleted when the export scope ends, even when an export throws; QPointer makes
    // this a no-op if the status bar already destroyed it.
    ~ExportProgressBar() { delete m_bar; }
    void step() {
        if (!m_bar)
            return;
        m_bar->setPosition(m_bar->Position() + 1);
        m_bar->repaint();
    }

private:
    QPointer<TZBProgress> m_bar;
};

} // namespace

QString TZBRXDBGrid::ExcelAktar(const QString &DosyaAdi, double MMSize, quint16 DosyaDurum,
                                const QString &ExcelSifreStr) {
    Q_UNUSED(MMSize)
    if (!FDataSet || !FDataSet->active())
        return {};
    QString path;
    {
        ExportProgressBar bar(FStatusBar, QStringLiteral("Excel e Aktarılıyor... "), FDataSet->recordCount());
        // Modes 1 and 3 write tab-separated text and take the password; every other mode writes a
        // workbook.
        if (DosyaDurum == 1 || DosyaDurum == 3)
            path = exportTabText(*FDataSet, ExportColumns(), DosyaAdi, ExcelSifreStr, [&] { bar.step(); });
        else
            path = exportWorkbook(*FDataSet, ExportColumns(), DosyaAdi, [&] { bar.step(); });
    }
    bool opened = false;
    if (DosyaDurum == 3) {
        // Mode 3 prefers a localc executable found on the system; without one, the file opens with
        // its default handler.
        const QString calc = shellHandler().findExecutable(QStringLiteral("localc"));
        opened = !calc.isEmpty() ? shellHandler().startDetached(calc, {path})
                                 : shellHandler().openUrl(QUrl::fromLocalFile(path));
    } else {
        opened = shellHandler().openUrl(QUrl::fromLocalFile(path));
    }
    if (!opened)
        showError(QStringLiteral("%1\r\n%2").arg(ComponentText(QStringLiteral("Dosya açılamadı:")), path));
    return path;
}

QString TZBRXDBGrid::HTMLAktar(const QString &DosyaAdi) {
    if (!FDataSet || !FDataSet->active())
        return {};
    QString path;
    {
        ExportProgressBar bar(FStatusBar, QStringLiteral("HTML e Aktarılıyor... "), FDataSet->recordCount());
        path = exportHtml(*FDataSet, ExportColumns(), DosyaAdi, [&] { bar.step(); });
    }
    if (!shellHandler().openUrl(QUrl::fromLocalFile(path)))
        showError(QStringLiteral("%1\r\n%2").arg(ComponentText(QStringLiteral("Dosya açılamadı:")), path));
    return path;
}

// ---------------------------------------------------------------------------------------------
// Dialogs and the grid menu

void TZBRXDBGrid::Customize() {
    if (!FDataSet || !FDataSet->active())
        return;
    QStringList titles;
    for (int i = 0; i < FColumns.size(); ++i)
        titles << FModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    TCustomizeForm form(FColumns, titles, FFixedCols, ZbGenel1, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return;
    // The fixed-column count is set before the columns, and SetColumns then resets the view with
    // both.
    if (FFixedCols != form.FixedCols())
        SetFixedCols(form.FixedCols());
    SetColumns(form.WorkColumns());
    viewport()->update();
    if (OnCustomize)
        OnCustomize(this);
}

void TZBRXDBGrid::SeciliCikti() {
    if (!FDataSet)
        return;
    TZb_SecCiktiF form(FDataSet, FColumns, font(), ZbGenel1, QApplication::activeWindow());
    form.exec();
}

void GridTamEkran(TZBRXDBGrid *Grid) {
    if (!Grid)
        return;
    QDialog form(Grid->window(), Qt::FramelessWindowHint | Qt::Dialog);
    form.setObjectName(QStringLiteral("GridTamEkranF"));
    const QScreen *screen = Grid->screen() ? Grid->screen() : QGuiApplication::primaryScreen();
    if (screen)
        form.setGeometry(QRect(screen->geometry().topLeft(), screen->geometry().size()));
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new TZBRXDBGrid(&form);
    grid->setObjectName(QStringLiteral("TamEkranGrid"));
    grid->SetColumns(Grid->Columns());
    grid->SetDataSource(Grid->DataSource());
    grid->SetReadOnly(true);
    grid->SetDefaultPopupMenu(false);
    grid->horizontalHeader()->setSectionsClickable(true);
    // Header clicks in the full-screen copy are passed to the original grid's header, so handlers
    // connected there, such as sorting, still run.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, Grid->horizontalHeader(),
                     &QHeaderView::sectionClicked);
    layout->addWidget(grid);
    // Esc closes the window as its cancel button would.
    auto *cancel = new QPushButton(&form);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // The button lies far off screen, so it stays invisible while the dialog has a cancel button.
    cancel->setGeometry(-5000, 0, 10, 10);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    form.exec();
}

void TZBRXDBGrid::contextMenuEvent(QContextMenuEvent *e) {
    if (!FDefaultPopupMenu || !ZbGenel1) {
        QTableView::contextMenuEvent(e);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupGrid"));
    // Each action runs through ZbGenel1->guard, which receives every handler.
    const auto guarded = [this](std::function<void()> handler) {
        return [this, handler] { ZbGenel1->guard(handler); };
    };
    const QString base = ZbGenel1->GridDizini() + LayoutBaseName();
    const QString exportBase = ZbGenel1->TempDizini() + objectName();
    // Saving and loading use base plus .ini; the original layout comes from base plus _o.ini,
    // written by RaporGridSakla.
    menu.addAction(ZbGenel1->_(QStringLiteral("Tablo Yerleşimini Kaydet")),
                   guarded([this, base] { Save(base + QStringLiteral(".ini")); }));
    menu.addAction(ZbGenel1->_(QStringLiteral("Kayıtlı Tablo Yerleşimini Yükle")),
                   guarded([this, base] { Load(base + QStringLiteral(".ini")); }));
    menu.addSeparator();
    menu.addAction(ZbGenel1->_(QStringLiteral("Orjinal Tablo Yerleşimini Yükle")),
                   guarded([this, base] { Load(base + QStringLiteral("_o.ini")); }));
    menu.addSeparator();
    menu.addAction(ZbGenel1->_(QStringLiteral("Excel' e Aktar")),
                   guarded([this, exportBase] { ExcelAktar(exportBase, 0, 0, QString()); }));
    menu.addAction(ZbGenel1->_(QStringLiteral("Open Office Aktar")),
                   guarded([this, exportBase] { ExcelAktar(exportBase, 0, 3, QString()); }));
    menu.addAction(ZbGenel1->_(QStringLiteral("HTML' ye Aktar")),
                   guarded([this, exportBase] { HTMLAktar(exportBase); }));
    menu.addAction(ZbGenel1->_(QStringLiteral("Seçili Çıktı")), guarded([this] { SeciliCikti(); }));
    menu.addSeparator();
    QAction *multi = menu.addAction(ZbGenel1->_(QStringLiteral("Çoklu Seçim")));
    multi->setCheckable(true);
    multi->setChecked(selectionMode() == QAbstractItemView::ExtendedSelection);
    // Multiple selection also switches to whole-row selection; turning it off returns to single
    // cells.
    connect(multi, &QAction::toggled, this, [this](bool on) {
        setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        setSelectionBehavior(on ? SelectRows : SelectItems);
    });
    menu.addAction(ZbGenel1->_(QStringLiteral("Özelleştir")), guarded([this] { Customize(); }));
    menu.addAction(ZbGenel1->_(QStringLiteral("Tam Ekran")), guarded([this] { GridTamEkran(this); }));
    menu.exec(e->globalPos());
}

} // namespace zb
