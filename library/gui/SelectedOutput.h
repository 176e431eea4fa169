#pragma once

// The selected-output dialog of the data grid ("Seçili Çıktı"): the user picks fields of the grid's
// data set and sees them as a list report in a print preview. The report is drawn with QPainter.

#include "DataSet.h"
#include "GridColumn.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListWidget;
class QPrinter;
class QPushButton;

namespace zb {

class TZbGenelCmp;

// A list report: a title, one column per field (its width from the field's display width, in
// average characters of the report font), one line per record, page numbers at the foot.
class ListReport {
public:
    ListReport(TDataSet *dataSet, QStringList fields, QString title = QStringLiteral("Liste"),
               int fontSize = 8)
        : m_dataSet(dataSet), m_fields(std::move(fields)), m_title(std::move(title)), m_fontSize(fontSize) {}

    const QStringList &fields() const { return m_fields; }
    const QString &title() const { return m_title; }
    // Draws the report on the printer's pages (walking every record of the data set from the first).
    void print(QPrinter *printer) const;

private:
    QPointer<TDataSet> m_dataSet;
    QStringList m_fields;
    QString m_title;
    int m_fontSize;
};

class TZb_SecCiktiF : public QDialog {
    Q_OBJECT
public:
    // Stands in for the print preview (tests print the report to a file instead).
    static std::function<void(const ListReport &, QWidget *parent)> previewHandler;

    // The grid's data set, its columns and its font: the report's field widths follow the columns'
    // widths in that font.
    TZb_SecCiktiF(TDataSet *dataSet, const QList<TColumn> &columns, const QFont &gridFont, TZbGenelCmp *genel,
                  QWidget *parent = nullptr);

    void Include();
    void Exclude();
    void IncludeAll();
    void ExcludeAll();
    void Preview();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void fill(const QList<TColumn> &columns, const QFont &gridFont);
    void moveSelected(QListWidget *from, QListWidget *to);
    void moveAll(QListWidget *from, QListWidget *to);
    void SeTsButtons();

    QPointer<TDataSet> m_dataSet;
    QPointer<TZbGenelCmp> m_genel;
    QListWidget *SrcList;
    QListWidget *DstList;
    QPushButton *IncludeBtn;
    QPushButton *IncAllBtn;
    QPushButton *ExcludeBtn;
    QPushButton *ExAllBtn;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace zb
