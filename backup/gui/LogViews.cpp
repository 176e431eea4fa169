#include "LogViews.h"

#include "IniFile.h"
#include "Prompt.h"
#include "RowHeights.h"
#include "RunLog.h"
#include "SystemErrorText.h"
#include "WindowServices.h"
#include "ZbGenel.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zb;
using namespace zb::backup;

namespace {

// The names of a log line's pairs, in column order.
const char *const kNames[] = {"MODUL", "YEDEKADI", "TARIH", "SAAT", "KAYNAK", "HEDEF", "DURUMU"};

// Draws the grid lines of a report list: a line below and to the right of every cell.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        const QRect r = option.rect;
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
    // Room for the font's descenders (the underscores of paths) above the grid line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (option.widget)
            size.setHeight(qMax(size.height(), textRowHeight(*option.widget, option.font)));
        return size;
    }
};

// Suspends the updates of both lists while one of them is rebuilt.
class UpdatesSuspended {
public:
    UpdatesSuspended(QWidget *a, QWidget *b) : m_a(a), m_b(b) {
        m_a->setUpdatesEnabled(false);
        m_b->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() {
        m_a->setUpdatesEnabled(true);
        m_b->setUpdatesEnabled(true);
    }

private:
    QWidget *m_a;
    QWidget *m_b;
};

} // namespace

QStringList TLogViewsPanel::columnCaptions() {
    return {QStringLiteral("Yedekleme Modülü"),
            QStringLiteral("Yedekleme Adı"),
            QStringLiteral("Tarihi"),
            QStringLiteral("Saati"),
            QStringLiteral("Kaynak"),
            QStringLiteral("Hedef"),
            QStringLiteral("Durumu")};
}

QList<int> TLogViewsPanel::columnWidths() {
    return {150, 100, 75, 75, 200, 200, 150};
}

TLogViewsPanel::TLogViewsPanel(zb::backup::WindowServices &services, QWidget *parent)
    : QWidget(parent), m_services(&services) {
    setObjectName(QStringLiteral("LogViewsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlLog"));
    layout->addWidget(m_tabs);

    auto page = [this](const char *name, const QString &caption, QTreeWidget *&list, const char *listName,
                       QPushButton *&button, const char *buttonName, const QString &buttonCaption) {
        auto *w = new QWidget(m_tabs);
        w->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(w);
        list = makeList(listName);
        list->setParent(w);
        l->addWidget(list, 1);
        button = new QPushButton(buttonCaption, w);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setAutoDefault(false);
        l->addWidget(button);
        m_tabs->addTab(w, caption);
    };
    page("TabBackupLog", QStringLiteral("Yedekleme Logları"), ListBackup, "ListBackup", ClearBackupButton,
         "ClearBackupButton", QStringLiteral("Yedekleme Loglarını Temizle"));
    page("TabRestoreLog", QStringLiteral("Geri Yükleme Logları"), ListRestore, "ListRestore",
         ClearRestoreButton, "ClearRestoreButton", QStringLiteral("Geri Yükleme Loglarını Temizle"));
    m_tabs->setCurrentIndex(0);

    connect(ClearBackupButton, &QPushButton::clicked, this, [this] { clearLog(true); });
    connect(ClearRestoreButton, &QPushButton::clicked, this, [this] { clearLog(false); });
    // A log is re-read when its page becomes the active one, not while it stays open.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            LoglariGoster(index == 0);
    });
}

QTreeWidget *TLogViewsPanel::makeList(const char *name) {
    auto *list = new QTreeWidget(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(7);
    list->setHeaderLabels(columnCaptions());
    // The designed widths, or more where a caption needs more.
    const QList<int> widths = columnWidths();
    list->header()->ensurePolished();
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, qMax(widths[i], list->header()->sectionSizeHint(i)));
    list->header()->setStretchLastSection(false);
    // "Durumu" takes the room the other columns leave, so a failure's reason can be read in the
    // list; with no room left it keeps its designed width and the list scrolls.
    list->viewport()->installEventFilter(this);
    connect(list->header(), &QHeaderView::sectionResized, this, [this, list](int logicalIndex) {
        if (logicalIndex != kStatusColumn)
            fitStatusColumn(list);
    });
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->setItemDelegate(new GridLineDelegate(list));
    return list;
}

void TLogViewsPanel::fitStatusColumn(QTreeWidget *list) {
    int others = 0;
    for (int c = 0; c < kStatusColumn; ++c)
        others += list->columnWidth(c);
    const int designed =
        qMax(columnWidths().at(kStatusColumn), list->header()->sectionSizeHint(kStatusColumn));
    list->setColumnWidth(kStatusColumn, qMax(designed, list->viewport()->width() - others));
}

bool TLogViewsPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize)
        for (QTreeWidget *list : {ListBackup, ListRestore})
            if (list && watched == list->viewport())
                fitStatusColumn(list);
    return QWidget::eventFilter(watched, event);
}

QStringList *TLogViewsPanel::copyOf(bool backup) const {
    if (!m_services)
        return nullptr;
    return backup ? m_services->backupLog() : m_services->restoreLog();
}

void TLogViewsPanel::Yenile() {
    LoglariGoster(true);
    LoglariGoster(false);
}

void TLogViewsPanel::refreshActiveLog() {
    LoglariGoster(m_tabs->currentIndex() == 0);
}

void TLogViewsPanel::LoglariGoster(bool backup) {
    QTreeWidget *list = backup ? ListBackup : ListRestore;
    const QStringList *lines = copyOf(backup);
    UpdatesSuspended suspended(ListBackup, ListRestore);
    list->clear();
    if (!lines)
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(lines->size());
    // Newest first: the log's last line is its newest.
    for (qsizetype i = lines->size() - 1; i >= 0; --i) {
        // A value is the text after the first "=" of its pair, so paths holding "=" stay whole; a
        // value holding "|" is cut there, as the writer does not protect it.
        const QStringList pairs = lines->at(i).split(u'|');
        QStringList columns;
        for (const char *name : kNames)
            columns << listValue(pairs, QString::fromLatin1(name));
        auto *item = new QTreeWidgetItem(columns);
        // A cell too narrow for its text (a long path, a server's message) shows it whole here.
        for (int c = 0; c < columns.size(); ++c)
            if (!columns.at(c).isEmpty())
                item->setToolTip(c, columns.at(c));
        items << item;
    }
    list->addTopLevelItems(items);
}

void TLogViewsPanel::clearLog(bool backup) {
    if (!m_services || !m_services->genelCmp())
        return;
    TZbGenelCmp *g = m_services->genelCmp();
    g->guard([&] {
        PromptRequest question;
        question.caption = g->_(TZbGenelCmp::kSoru);
        question.text = g->_(QStringLiteral("Logları silmek istediğinizden emin misiniz?"));
        question.icon = PromptIcon::Question;
        question.buttons = {IdYes, IdNo};
        question.defaultButton = IdNo;
        if (g->prompt().ask(question) != IdYes)
            return;

        const QString path = g->ProgramDizini() + (backup ? kBackupLogFile : kRestoreLogFile);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            QFile file(path);
            if (!file.remove()) {
                // The lines stay on screen and in memory: they are still what the file holds.
                g->MesajBilgi(g->_(QStringLiteral("Log dosyası silinemedi.")) + QStringLiteral("\r\n") +
                                  path + QStringLiteral("\r\n") +
                                  fileErrorText(file, [g](const QString &text) { return g->_(text); }),
                              1);
                return;
            }
        }
        if (QStringList *lines = copyOf(backup))
            lines->clear();
        QTreeWidget *list = backup ? ListBackup : ListRestore;
        UpdatesSuspended suspended(ListBackup, ListRestore);
        list->clear();
    });
}
