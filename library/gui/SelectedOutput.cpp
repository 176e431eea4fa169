/*
 * A field-picking dialog and the plain tabular report it previews. The dialog fills a sorted
 * source list with every field of the data set and copies grid column widths into the fields'
 * display widths; the arrow buttons move names between the lists and keep the buttons' enabled
 * state current. Preview turns the chosen list, in its order, into a ListReport. It hands the
 * report to previewHandler when one is set, else to a print preview dialog that calls print to
 * draw the pages.
 */
#include "SelectedOutput.h"

#include "GridExport.h"
#include "SilentAbort.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zb {

// ---------------------------------------------------------------------------------------------
// ListReport

void ListReport::print(QPrinter *printer) const {
    QPainter p;
    // A printer that cannot be painted on yields nothing.
    if (!p.begin(printer))
        return;
    QFont font(QStringLiteral("Sans Serif"), m_fontSize);
    QFont bold = font;
    bold.setBold(true);
    QFont titleFont = font;
    titleFont.setPointSize(m_fontSize + 6);
    titleFont.setBold(true);
    p.setFont(font);
    const QFontMetrics fm(font, printer);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int width = page.width();
    const int height = page.height();
    // A third of the font height is added as spacing: height 60 gives 80-pixel lines.
    const int lineHeight = fm.height() + fm.height() / 3;
    const int charWidth = qMax(1, fm.averageCharWidth());

    struct Col {
        QString field;
        QString title;
        int x = 0;
        int w = 0;
        bool right = false;
    };
    QList<Col> cols;
    int x = 0;
    for (const QString &name : m_fields) {
        Col c;
        c.field = name;
        const TField *f = m_dataSet ? m_dataSet->findField(name) : nullptr;
        c.title = f ? f->displayLabel() : name;
        // A column is as many characters wide as the field's display width or its title, whichever
        // is more, plus one character of gap; unknown fields take 10. Example: display width 8,
        // title "Tutar" (5) and charWidth 20 give 8 x 20 + 20 = 180 pixels.
        const int chars = f ? qMax(f->displayWidth(), 1) : 10;
        c.w = qMax(chars, int(c.title.size())) * charWidth + charWidth;
        c.x = x;
        c.right = f && (isFloatType(f->dataType()) || isIntegerType(f->dataType()));
        // Columns sit side by side from the left; x ends as their total width, not cut to the
        // page.
        x += c.w;
        cols << c;
    }

    int pageNo = 1;
    int y = 0;
    // Starts each page at the top; the title is drawn on page 1 only, and the column titles on
    // every page.
    const auto header = [&] {
        y = 0;
        if (pageNo == 1) {
            p.setFont(titleFont);
            const QFontMetrics tm(titleFont, printer);
            p.drawText(QRect(0, 0, width, tm.height()), Qt::AlignHCenter, m_title);
            y += tm.height() + lineHeight / 2;
        }
        p.setFont(bold);
        for (const Col &c : cols)
            p.drawText(QRect(c.x, y, c.w - charWidth / 2, lineHeight),
                       Qt::AlignVCenter | (c.right ? Qt::AlignRight : Qt::AlignLeft), c.title);
        y += lineHeight;
        p.drawLine(0, y, qMin(x, width), y);
        y += lineHeight / 4;
        p.setFont(font);
    };
    const auto footer = [&] {
        p.setFont(font);
        p.drawText(QRect(0, height - lineHeight, width, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Sayfa %1").arg(pageNo));
    };

    header();
    if (m_dataSet && m_dataSet->active()) {
        walkRecords(*m_dataSet, [&] {
            // A new page starts when this row and the footer line would not both fit; the footer
            // goes on the page being left.
            if (y + 2 * lineHeight > height) {
                footer();
                printer->newPage();
                ++pageNo;
                header();
            }
            for (const Col &c : cols) {
                const TField *f = m_dataSet->findField(c.field);
                const QString text = f ? f->displayText() : QString();
                p.drawText(QRect(c.x, y, c.w - charWidth / 2, lineHeight),
                           Qt::AlignVCenter | (c.right ? Qt::AlignRight : Qt::AlignLeft),
                           fm.elidedText(text, Qt::ElideRight, c.w - charWidth / 2));
            }
            y += lineHeight;
        });
    }
    // Draws the last page's footer; with no active data set the page holds only header and footer.
    footer();
    p.end();
}

// ---------------------------------------------------------------------------------------------
// TZb_SecCiktiF

std::function<void(const ListReport &, QWidget *)> TZb_SecCiktiF::previewHandler;

// Builds the widgets and wires the buttons. It loads the controls' language through the general
// component when there is one, then fills the lists from the data set.
TZb_SecCiktiF::TZb_SecCiktiF(TDataSet *dataSet, const QList<TColumn> &columns, const QFont &gridFont,
                             TZbGenelCmp *genel, QWidget *parent)
    : QDialog(parent), m_dataSet(dataSet), m_genel(genel) {
    setObjectName(QStringLiteral("TZb_SecCiktiF"));
    resize(341, 343);

    auto *header = new QLabel(QStringLiteral("Seçili Çıktı"), this);
    header->setObjectName(QStringLiteral("Label6"));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 2);
    header->setFont(hf);
    auto *srcLabel = new QLabel(QStringLiteral("Mevcut Alanlar"), this);
    auto *dstLabel = new QLabel(QStringLiteral("Seçilen alanlar"), this);
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    // The source list sorts its items, so excluded names fall back into place; the chosen list
    // keeps the order of adding, which becomes the report's column order.
    SrcList->setSortingEnabled(true);
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    IncludeBtn = button("IncludeBtn", QStringLiteral(">"));
    IncAllBtn = button("IncAllBtn", QStringLiteral(">>"));
    ExcludeBtn = button("ExcludeBtn", QStringLiteral("<"));
    ExAllBtn = button("ExAllBtn", QStringLiteral("<<"));
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
    BitBtn2 = button("BitBtn2", QStringLiteral("Ön İzleme"));
    BitBtn1 = button("BitBtn1", QStringLiteral("Kapat"));
    BitBtn1->setDefault(true);
    auto *Label1 = new QLabel(QStringLiteral("  Not Alan Uzunlukları, Tabloda ayarlanan uzunluktan \n"
                                             "  otomatik olarak alınır."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        middle->addWidget(b);
    middle->addStretch();
    auto *grid_ = new QGridLayout;
    grid_->addWidget(srcLabel, 0, 0);
    grid_->addWidget(dstLabel, 0, 2);
    grid_->addWidget(SrcList, 1, 0);
    grid_->addLayout(middle, 1, 1);
    grid_->addWidget(DstList, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(header);
    outer->addLayout(grid_);
    outer->addWidget(Label1);
    outer->addLayout(buttons);

    connect(IncludeBtn, &QPushButton::clicked, this, &TZb_SecCiktiF::Include);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TZb_SecCiktiF::Exclude);
    connect(IncAllBtn, &QPushButton::clicked, this, &TZb_SecCiktiF::IncludeAll);
    connect(ExAllBtn, &QPushButton::clicked, this, &TZb_SecCiktiF::ExcludeAll);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runGuarded([this] { Preview(); }); });
    // Kapat ends the dialog with 1, while Escape (keyPressEvent) rejects it with 0.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });

    if (m_genel)
        m_genel->ControlDilYukle(this);
    fill(columns, gridFont);
}

void TZb_SecCiktiF::fill(const QList<TColumn> &columns, const QFont &gridFont) {
    QWidget *main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    setWindowTitle(main ? main->windowTitle() : QApplication::applicationDisplayName());
    SrcList->clear();
    // Without a data set both lists stay empty and the buttons keep the state set in the
    // constructor.
    if (!m_dataSet)
        return;
    TDataSet *ds = m_dataSet;
    const QFontMetrics fm(gridFont);
    const int average = qMax(1, fm.averageCharWidth());
    for (int i = 0; i < ds->fieldCount(); ++i) {
        TField *f = ds->field(i);
        SrcList->addItem(f->fieldName());
        for (const TColumn &c : columns) {
            // Rounds the pixel width, less 3, to whole characters. This changes the data set's own
            // field, which keeps the width after the dialog: width 100 and average 7 give (100 + 3
            // - 3) / 7 = 14.
            if (c.FieldName == f->fieldName()) {
                // The report's field widths follow the grid's column widths.
                f->setDisplayWidth(qMax(1, (c.Width + average / 2 - 3) / average));
                break;
            }
        }
    }
    SeTsButtons();
}

void TZb_SecCiktiF::moveSelected(QListWidget *from, QListWidget *to) {
    const int remembered = from->currentRow();
    // Selected items are collected first, since taking one out shifts the rows of those after it.
    QList<QListWidgetItem *> selected;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            selected << from->item(i);
    for (QListWidgetItem *item : selected) {
        const QString text = item->text();
        delete from->takeItem(from->row(item));
        to->addItem(text);
    }
    from->clearSelection();
    if (from->count() > 0) {
        // The selection returns to the remembered row, or to the last row when that is gone: 5
        // items, current row 4, two taken out leaves 3 items and selects row 2.
        const int row = remembered >= 0 && remembered < from->count() ? remembered : from->count() - 1;
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    SeTsButtons();
}

void TZb_SecCiktiF::moveAll(QListWidget *from, QListWidget *to) {
    // Moves one item at a time from the top, so the names keep their order in the target list.
    while (from->count() > 0) {
        from->clearSelection();
        from->item(0)->setSelected(true);
        from->setCurrentRow(0);
        moveSelected(from, to);
    }
    // Also covers an already empty source, where the loop never runs.
    SeTsButtons();
}

void TZb_SecCiktiF::Include() {
    moveSelected(SrcList, DstList);
}

void TZb_SecCiktiF::Exclude() {
    moveSelected(DstList, SrcList);
}

void TZb_SecCiktiF::IncludeAll() {
    moveAll(SrcList, DstList);
}

void TZb_SecCiktiF::ExcludeAll() {
    moveAll(DstList, SrcList);
}

void TZb_SecCiktiF::SeTsButtons() {
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TZb_SecCiktiF::Preview() {
    // With no chosen field the user is told and nothing is printed.
    if (DstList->count() == 0) {
        const QString text = QStringLiteral("Seçili çıktı için en az 1 alan seçilmelidir");
        if (m_genel)
            m_genel->MesajBilgi(m_genel->_(text), 1);
        else
            ShowComponentMessage(ComponentText(text), DstList);
        return;
    }
    QStringList fields;
    for (int i = 0; i < DstList->count(); ++i)
        fields << DstList->item(i)->text();
    // The report lives on the stack until the handler or the modal preview returns, which the
    // lambda's reference capture depends on.
    const ListReport report(m_dataSet, fields);
    if (previewHandler) {
        previewHandler(report, this);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("ListReportPreview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&report](QPrinter *p) { report.print(p); });
    preview.exec();
}

void TZb_SecCiktiF::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace zb
