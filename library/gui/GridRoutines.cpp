/*
 * Finds grid columns by exact field name and shows or hides them, sizes a grid or its parent to
 * its record count, opens the focused cell's pick list, turns a title click into a sort choice
 * that runs a filter action, and sizes combo drop-downs. Column changes go through Column(i) and
 * are announced with one ColumnsChanged() call. No routine keeps state between calls.
 */
#include "GridRoutines.h"

#include "ZBRXDBGrid.h"
#include "ZbAdQuery.h"
#include "ZbLangComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>

namespace zb {

// Takes the first match only, through Column(i), so callers can change it; null for a null grid or
// no match.
TColumn *GriddeAlanBulCol(TZBRXDBGrid *Grid, const QString &FieldName) {
    if (!Grid)
        return nullptr;
    for (int i = 0; i < Grid->Columns().size(); ++i)
        if (Grid->Columns()[i].FieldName == FieldName)
            return &Grid->Column(i);
    return nullptr;
}

// With VisibleControl true, a hidden match is passed over and a later visible one of the same name
// can be returned; -1 when nothing fits.
int GriddeAlanBulIndex(TZBRXDBGrid *Grid, const QString &FieldName, bool VisibleControl) {
    if (!Grid)
        return -1;
    const QList<TColumn> &columns = Grid->Columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName == FieldName && (!VisibleControl || columns[i].Visible))
            return i;
    return -1;
}

void GriddeAlanSakla(TZBRXDBGrid *Grid, const QString &Alan, bool Vsb) {
    if (TColumn *c = GriddeAlanBulCol(Grid, Alan)) {
        c->Visible = Vsb;
        Grid->ColumnsChanged();
    }
}

void GriddeAlanSaklaA(TZBRXDBGrid *Grid, const QStringList &Alanlar, bool Value) {
    if (!Grid)
        return;
    bool changed = false;
    // Every listed name changes, duplicates included; ColumnsChanged runs once, and only when
    // something matched.
    for (int i = 0; i < Grid->Columns().size(); ++i)
        if (Alanlar.contains(Grid->Columns()[i].FieldName)) {
            Grid->Column(i).Visible = Value;
            changed = true;
        }
    if (changed)
        Grid->ColumnsChanged();
}

int GridParentYukseklikAyarla(TZBRXDBGrid *Grid, bool ParentVar, int EkDeger, int MaxHeight) {
    if (!Grid)
        return 0;
    TDataSet *ds = Grid->DataSource();
    // With controls disabled, the query is moved to its last record and back to its first before
    // recordCount is read.
    if (auto *query = qobject_cast<TZbAdQuery *>(ds); query && query->active()) {
        query->disableControls();
        query->last();
        query->first();
        query->enableControls();
    }
    const int count = ds && ds->active() ? ds->recordCount() : 0;
    // One row more than the records, for the title row; an empty or inactive set gets two.
    // Example: row height 20, 3 records and EkDeger 10 give (20 + 1) x 4 + 10 + 15 = 109.
    const int rows = count > 0 ? count + 1 : 2;
    const int rowsHeight = Grid->verticalHeader()->defaultSectionSize();
    int height = 0;
    QWidget *target = Grid;
    if (ParentVar && Grid->parentWidget()) {
        target = Grid->parentWidget();
        height = (rowsHeight + 1) * rows + Grid->y() + EkDeger + 15;
    } else {
        height = (rowsHeight + 1) * rows + EkDeger + 15;
    }
    if (MaxHeight > 0 && height > MaxHeight)
        height = MaxHeight;
    target->resize(target->width(), height);
    return height;
}

void GridPickListAutoPopup(QWidget *Form) {
    if (!Form)
        return;
    QWidget *active = Form->focusWidget() ? Form->focusWidget() : QApplication::focusWidget();
    if (!active)
        return;
    // F2 is delivered at once, so the editor an item view opens for it can be looked up right
    // after.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(active, &f2);
    QWidget *editor = QApplication::focusWidget();
    if (auto *view = qobject_cast<QAbstractItemView *>(active)) {
        if (QWidget *w = view->indexWidget(view->currentIndex()))
            editor = w;
        if (auto *combo = view->findChild<QComboBox *>(); combo && combo->isVisible()) {
            combo->showPopup();
            return;
        }
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->showPopup();
        return;
    }
    if (editor) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
        QCoreApplication::sendEvent(editor, &down);
    }
}

void GridTitleClick(TDataSet *DataSet, TZbLangComboBox *Combo, TField *Field, QAction *Filtrele) {
    if (!Combo || !Field)
        return;
    const int remembered = Combo->currentIndex();
    const QString origin = Field->origin();
    Combo->setCurrentIndex(int(Combo->FieldList().indexOf(origin)));
    // A field without an origin whose name ends in "_C" borrows the origin of the field named
    // without the suffix, e.g. "TUTAR_C" from "TUTAR".
    if (Combo->currentIndex() == 0 && origin.isEmpty() && Field->fieldName().endsWith(QStringLiteral("_C")) &&
        DataSet) {
        const QString baseName = Field->fieldName().left(Field->fieldName().size() - 2);
        for (int i = 0; i < DataSet->fieldCount(); ++i)
            if (DataSet->field(i)->fieldName() == baseName) {
                Combo->setCurrentIndex(int(Combo->FieldList().indexOf(DataSet->field(i)->origin())));
                break;
            }
    }
    // Runs only when the clicked field's own origin is listed and the selection now differs from
    // the one before the click.
    if (Combo->FieldList().contains(origin) && Filtrele && Combo->currentIndex() != remembered) {
        // The handler finds its sender in the action's data for this one run only: a later run
        // from the action's own button must not look like a title click.
        const QVariant previous = Filtrele->data();
        Filtrele->setData(QVariant::fromValue(static_cast<QObject *>(Combo)));
        Filtrele->trigger();
        Filtrele->setData(previous);
    }
}

int GetTextWidth(const QWidget *Form, const QString &Str) {
    if (!Form)
        return 0;
    return Form->fontMetrics().horizontalAdvance(Str);
}

int ComboBoxAutoDropDownWidht(QComboBox *Sender) {
    if (!Sender)
        return 0;
    const QWidget *form = Sender->window();
    int width = 0;
    for (int i = 0; i < Sender->count(); ++i) {
        const int measure = GetTextWidth(form, Sender->itemText(i));
        if (measure > width)
            width = measure + 25;
    }
    Sender->view()->setMinimumWidth(width);
    return width;
}

int ComboDropDown(QComboBox *Sender) {
    return ComboBoxAutoDropDownWidht(Sender);
}

void DBComboStyleAyarla(const QList<QComboBox *> &Combos) {
    for (QComboBox *combo : Combos)
        if (combo)
            combo->setEditable(!combo->isEnabled());
}

QVariant DBDateValueAktar(double Date) {
    return Date > 0 ? QVariant(Date) : QVariant();
}

} // namespace zb
