#pragma once

// The column chooser of the data grid ("Tablo Özelleştirme"): which columns are shown, their order,
// colours and fonts, and the number of fixed columns. It works on a copy of the grid's columns; the
// grid takes the copy and the fixed-column count back only when the dialog ends with "Tamam".

#include "GridColumn.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace zb {

class TsBitBtnZB;
class TZbGenelCmp;

class TCustomizeForm : public QDialog {
    Q_OBJECT
public:
    // The font and colour choosers; tests put their own in place of the system dialogs.
    using FontChooser = std::function<std::optional<QFont>(const QFont &start, QWidget *parent)>;
    using ColorChooser = std::function<std::optional<QColor>(const QColor &start, QWidget *parent)>;
    static FontChooser fontChooser;
    static ColorChooser colorChooser;

    // The grid's columns, their titles as the grid shows them, and its fixed-column count.
    TCustomizeForm(const QList<TColumn> &columns, const QStringList &titles, int fixedCols,
                   TZbGenelCmp *genel, QWidget *parent = nullptr);

    // The work copy of the columns.
    const QList<TColumn> &WorkColumns() const { return m_work; }
    // The fixed-column count chosen.
    int FixedCols() const;

private:
    void fill(const QStringList &titles, int fixedCols);
    void itemClick();
    void move(int delta);
    void takeItems();
    void fontClick();
    void colorClick();
    void checkAllClick();
    void okClick();

    QPointer<TZbGenelCmp> m_genel;
    QList<TColumn> m_work;
    QListWidget *CheckListBox1;
    TsBitBtnZB *BitBtn1;
    TsBitBtnZB *BitBtn2;
    TsBitBtnZB *BitBtn3;
    TsBitBtnZB *BitBtn4;
    TsBitBtnZB *BitBtn5;
    TsBitBtnZB *BitBtn6;
    QSpinBox *RxCalcEdit1;
    QCheckBox *CheckBox1;
    QLabel *m_countLabel;
};

} // namespace zb
