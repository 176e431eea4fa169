/*
 * Builds one job kind's page, with a search edit, a group combo, a view-style button and a job
 * list. The list shows a private list table through an optional group filter. refresh drives the
 * order of work: read the kind's job file into the list table, optionally refill the group combo,
 * rebuild the filter from the combo, fill the view, then search by name. TJobListView stacks a
 * table and a list view over one model and one selection model, so changing the style keeps the
 * rows and the selection. Typing in the search edit selects the first matching job, and Enter or a
 * double click emits openRequested.
 */
#include "JobTab.h"

#include "CaseFold.h"
#include "RowHeights.h"
#include "WindowServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zb::backup {

namespace {
// Field name of the job's caption column, read by fill for the first view column.
const QString kYedekAdi = QStringLiteral("YEDEK_ADI");

// Column of each list: caption and width; the description column fills the rest.
const QList<int> kColumnWidths{150, 100, 250, 250, 110, 100};

// Returns six captions to match the six widths of kColumnWidths. Only Folder gets the directory
// caption for the source column, and every other kind gets the file caption.
QStringList columnCaptions(JobKind kind) {
    return {QStringLiteral("Yedek Adı"),
            QStringLiteral("Grup"),
            kind == JobKind::Folder ? QStringLiteral("Kaynak Dizin") : QStringLiteral("Kaynak Dosya"),
            QStringLiteral("Hedef Dizin"),
            QStringLiteral("Otomatik Yedekleme"),
            QStringLiteral("Açıklama")};
}

// The object names of a kind's page and its parts, as they have always been.
struct PageNames {
    const char *tab;
    const char *view;
    const char *search;
    const char *group;
    const char *listTable;
};

// Folder, and any value the switch does not list, falls through to the names after the switch.
PageNames namesOf(JobKind kind) {
    switch (kind) {
    case JobKind::Firebird:
        return {"TabFB", "fbView", "fbeditAra", "fbcomboGrup", "FBListe_T"};
    case JobKind::MSSQL:
        return {"TabMS", "LV_MSSQL", "EditMSDOSYA", "MScomboGrup", "MSListe_T"};
    case JobKind::Folder:
        break;
    }
    return {"TabDOSYA", "dosyaView", "dosyaEditAra", "dosyacomboGrup", "dosyaListe_T"};
}
} // namespace

// Field order differs from the view's column order, which is name, group, source, target, active,
// description. fill looks fields up by name, so only the names have to agree. The source field is
// KAYNAK_DIZIN for Folder and KAYNAK_DOSYA otherwise, and fill tries both.
QList<FieldDef> listTableFields(JobKind kind) {
    return {{QStringLiteral("YEDEK_ADI"), FieldType::String, 100},
            {QStringLiteral("GRUBU"), FieldType::String, 30},
            {QStringLiteral("ACIKLAMA"), FieldType::String, 200},
            {kind == JobKind::Folder ? QStringLiteral("KAYNAK_DIZIN") : QStringLiteral("KAYNAK_DOSYA"),
             FieldType::String, 500},
            {QStringLiteral("HEDEF_DIZIN"), FieldType::String, 150},
            {QStringLiteral("AKTIF"), FieldType::Boolean, 0}};
}

// ---------------------------------------------------------------------------------------------
// TJobListView

TJobListView::TJobListView(const QStringList &captions, const QList<int> &widths, QWidget *parent)
    : QStackedWidget(parent), m_model(new QStandardItemModel(0, int(captions.size()), this)) {
    // The model's column count was set from captions.size(), so each caption has its own column.
    m_model->setHorizontalHeaderLabels(captions);
    // Both views use this one selection model, so a row selected in one style is still selected
    // after switching.
    m_selection = new QItemSelectionModel(m_model, this);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ReportView"));
    m_table->setModel(m_model);
    m_table->setSelectionModel(m_selection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows fit the font's descenders (the underscores of paths), also after a font change.
    keepRowsFittingText(m_table);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The designed widths, or more where a caption needs more (also after a translation).
    const auto fitHeaders = [this, widths] {
        QHeaderView *header = m_table->horizontalHeader();
        // Polishing first lets sectionSizeHint measure with the header's final style and font.
        header->ensurePolished();
        // For example, with a designed width of 150 and a caption that needs 170, the column gets
        // 170. Widths beyond the model's columns are ignored.
        for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
            m_table->setColumnWidth(i, qMax(widths.at(i), header->sectionSizeHint(i)));
    };
    fitHeaders();
    // Captions set later through setHeaderData re-run the fit.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, fitHeaders);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("IconView"));
    m_list->setModel(m_model);
    m_list->setSelectionModel(m_selection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Re-lays out the items whenever the list view is resized.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);

    addWidget(m_table);
    addWidget(m_list);
    // Both views get the same context menu, Enter handling and double-click signal, so the page
    // behaves the same in every style.
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(m_table), static_cast<QAbstractItemView *>(m_list)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // Tab leaves the list for the next control; the arrow keys move between its rows.
        v->setTabKeyNavigation(false);
        // Routes key presses to eventFilter, which turns Enter on a selected row into
        // itemActivated.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            if (index.isValid())
                emit itemActivated();
        });
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint &pos) { emit contextMenuRequested(v->viewport()->mapToGlobal(pos)); });
    }
    // Every list starts in the report style.
    setViewStyle(vsReport);
}

// The report style only brings the table forward. The other styles first set up the list view's
// mode, flow, icon and grid sizes, then show it.
void TJobListView::setViewStyle(ViewStyle style) {
    m_style = style;
    if (style == vsReport) {
        setCurrentWidget(m_table);
        return;
    }
    switch (style) {
    case vsList:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setIconSize(QSize(16, 16));
        // An invalid size removes the grid, so each item takes its natural size.
        m_list->setGridSize(QSize());
        break;
    case vsSmallIcon:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(160, 22));
        break;
    case vsIcon:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        m_list->setGridSize(QSize(110, 64));
        m_list->setMovement(QListView::Static);
        break;
    case vsReport:
        break;
    }
    // Wrapping is switched on for each non-report style before the list is shown.
    m_list->setWrapping(true);
    setCurrentWidget(m_list);
}

void TJobListView::clear() {
    // Removes every row but keeps the columns and their captions.
    m_model->removeRows(0, m_model->rowCount());
}

// Pads missing texts with empty strings and ignores surplus ones. For example, 4 texts in a
// 6-column model leave the last two cells empty. Only column 0 gets the icon, which is the column
// the list view shows.
void TJobListView::addItem(const QStringList &columns, const QIcon &icon) {
    QList<QStandardItem *> row;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        auto *item = new QStandardItem(c < columns.size() ? columns.at(c) : QString());
        item->setEditable(false);
        if (c == 0)
            item->setIcon(icon);
        row << item;
    }
    m_model->appendRow(row);
}

int TJobListView::count() const {
    return m_model->rowCount();
}

QString TJobListView::caption(int row) const {
    return text(row, 0);
}

QString TJobListView::text(int row, int column) const {
    const QStandardItem *item = m_model->item(row, column);
    // A row or column out of range finds no item and gives an empty string.
    return item ? item->text() : QString();
}

int TJobListView::selectedRow() const {
    // selectedRows only reports rows with every column selected, which happens after a click in
    // the table or a call to selectRow. A click in the list view selects only the column-0 cell,
    // so the fallback below reads selectedIndexes.
    const QModelIndexList rows = m_selection->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndexList any = m_selection->selectedIndexes();
    return any.isEmpty() ? -1 : any.first().row();
}

QString TJobListView::selectedCaption() const {
    const int row = selectedRow();
    return row < 0 ? QString() : caption(row);
}

void TJobListView::selectRow(int row) {
    // Any row out of range, -1 included, clears the selection instead of selecting.
    if (row < 0 || row >= count()) {
        m_selection->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // Rows selects every cell of the row, so selectedRows finds it and the table shows the whole
    // row.
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Both views scroll, because the hidden one may be brought forward later.
    m_table->scrollTo(index);
    m_list->scrollTo(index);
}

bool TJobListView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter with no selection passes on to the default handling. With a selection, it is
        // consumed so the view does not act on it too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && selectedRow() >= 0) {
            emit itemActivated();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TJobTab

QString TJobTab::captionOf(JobKind kind) {
    // Folder and any unlisted value return the file-backup caption.
    switch (kind) {
    case JobKind::Firebird:
        return QStringLiteral("Firebird Yedekleme");
    case JobKind::MSSQL:
        return QStringLiteral("MSSQL Yedekleme");
    case JobKind::Folder:
        break;
    }
    return QStringLiteral("Dosya Yedekleme");
}

TJobTab::TJobTab(JobKind kind, WindowServices &services, QMenu *styleMenu, const QIcon &jobIcon,
                 QWidget *parent)
    : QWidget(parent), m_kind(kind), m_services(services), m_jobIcon(jobIcon) {
    const PageNames names = namesOf(kind);
    const QString objectName = QString::fromLatin1(names.tab);
    setObjectName(objectName);

    // The list table is a child of the page and is separate from the program's table that refresh
    // reads groups from.
    m_listTable = new TMemTable(this);
    m_listTable->setObjectName(QString::fromLatin1(names.listTable));
    m_listTable->setFieldDefs(listTableFields(kind));

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Dosya Adı"), this);
    // Label names are built from the tab's name; for example, "TabFB" gives "TabFBLabelAra".
    searchLabel->setObjectName(objectName + QStringLiteral("LabelAra"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QString::fromLatin1(names.search));
    m_search->setMinimumWidth(200);
    auto *groupLabel = new QLabel(QStringLiteral("Grup"), this);
    groupLabel->setObjectName(objectName + QStringLiteral("LabelGrup"));
    m_group = new QComboBox(this);
    m_group->setObjectName(QString::fromLatin1(names.group));
    m_group->setMinimumWidth(180);
    m_group->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto *styleButton = new QToolButton(this);
    styleButton->setObjectName(objectName + QStringLiteral("BtnGorunum"));
    styleButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The window's menu is shared by every page. InstantPopup opens it on a plain click.
    styleButton->setMenu(styleMenu);
    styleButton->setPopupMode(QToolButton::InstantPopup);

    bar->addWidget(searchLabel);
    bar->addWidget(m_search);
    bar->addSpacing(12);
    bar->addWidget(groupLabel);
    bar->addWidget(m_group);
    bar->addSpacing(12);
    bar->addWidget(styleButton);
    bar->addStretch();
    layout->addLayout(bar);

    m_view = new TJobListView(columnCaptions(kind), kColumnWidths, this);
    m_view->setObjectName(QString::fromLatin1(names.view));
    // Stretch factor 1 gives the list all the height the search bar leaves.
    layout->addWidget(m_view, 1);

    // Each edit re-runs search, so the selection follows the text as it is typed.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
    connect(m_search, &QLineEdit::returnPressed, this, &TJobTab::openRequested);
    connect(m_view, &TJobListView::itemActivated, this, &TJobTab::openRequested);
    connect(m_view, &TJobListView::contextMenuRequested, this, &TJobTab::contextMenuRequested);
    // Only the user's choice refreshes; refilling the combo does not.
    connect(m_group, &QComboBox::activated, this, [this] { refresh(QString(), false); });
}

QString TJobTab::tr_(const QString &text) const {
    return m_services.translate(text);
}

void TJobTab::refresh(const QString &name, bool refillGroups) {
    // Reads the kind's job file into this page's list table each time, so the list shows what the
    // file holds now.
    m_services.loadTable(*m_listTable, jobFilePath(m_kind));
    // The combo is refilled before the list is filled, so the list follows the "Hepsi" it shows.
    if (refillGroups)
        if (TMemTable *main = m_services.table(m_kind))
            m_services.fillGroupList(m_group, *main, true);
    // The filter is rebuilt from the combo's current entry before fill uses it. search runs last
    // because it walks the rows fill has just added.
    applyGroupFilter();
    fill();
    if (!name.isEmpty())
        search(name);
}

void TJobTab::applyGroupFilter() {
    // Index 0, the first entry, and -1, an empty combo, both remove the filter, so every job is
    // listed.
    if (m_group->currentIndex() <= 0) {
        m_filter = nullptr;
        return;
    }
    const QString group = m_group->currentText();
    const TField *grubu = m_listTable->findField(QStringLiteral("GRUBU"));
    // With no GRUBU field, index stays -1. The "<Yok>" filter then passes every row, and any other
    // group passes none.
    const int index = grubu ? grubu->index() : -1;
    // The combo shows translated text, so the comparison is with the translated "<Yok>".
    if (group == tr_(QStringLiteral("<Yok>"))) {
        // The jobs the group list shows as "<Yok>": those with a blank group.
        m_filter = [index](const TDataSet &t, int row) {
            // trimmed makes a group of spaces count as blank.
            return index < 0 || t.storedValue(row, index).toString().trimmed().isEmpty();
        };
    } else {
        m_filter = [index, group](const TDataSet &t, int row) {
            // A named group must match the stored value exactly, letter case included.
            return index >= 0 && t.storedValue(row, index).toString() == group;
        };
    }
}

void TJobTab::fill() {
    TDataSet &table = *m_listTable;
    // Opens the table if it is not yet active, so the record loop has rows to read.
    if (!table.active())
        table.open();
    // Repaints stay off while the rows are rebuilt and are switched back on after the last row.
    m_view->setUpdatesEnabled(false);
    m_view->clear();
    const TField *source = table.findField(QStringLiteral("KAYNAK_DIZIN"));
    if (!source)
        source = table.findField(QStringLiteral("KAYNAK_DOSYA"));
    // Translated once, outside the loop, for the automatic-backup column.
    const QString aktif = tr_(QStringLiteral("Aktif"));
    const QString pasif = tr_(QStringLiteral("Pasif"));
    // A missing field gives an empty cell instead of failing.
    auto text = [&table](int row, const QString &field) {
        const TField *f = table.findField(field);
        return f ? table.storedValue(row, f->index()).toString() : QString();
    };
    const TField *active = table.findField(QStringLiteral("AKTIF"));
    for (int row = 0; row < table.recordCount(); ++row) {
        if (m_filter && !m_filter(table, row))
            continue;
        // A missing AKTIF field, or a false value, shows the row as passive.
        const bool on = active && table.storedValue(row, active->index()).toBool();
        // Texts in the view's column order: name, group, source, target, active state,
        // description.
        m_view->addItem({text(row, kYedekAdi), text(row, QStringLiteral("GRUBU")),
                         source ? text(row, source->fieldName()) : QString(),
                         text(row, QStringLiteral("HEDEF_DIZIN")), on ? aktif : pasif,
                         text(row, QStringLiteral("ACIKLAMA"))},
                        m_jobIcon);
    }
    m_view->setUpdatesEnabled(true);
}

// Compares each caption's first text.size() characters with text through equalsAZ. For example,
// "yed" is compared with the first three characters of each caption. The first match is selected,
// and with no match the current selection stays.
void TJobTab::search(const QString &text) {
    for (int row = 0; row < m_view->count(); ++row) {
        if (equalsAZ(m_view->caption(row).left(text.size()), text)) {
            m_view->selectRow(row);
            return;
        }
    }
}

} // namespace zb::backup
