#include "FileSearch.h"

#include "CaseFold.h"
#include "TextFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace zb {

namespace {

// Language values carry CR LF line breaks (the files' convention); Qt widgets break on LF alone.
QString toWidgetLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Qt's own helper children (scroll-area viewports, calendar buttons, tab bars, ...) are named
// "qt_..."; their texts belong to Qt, not to the form.
bool isQtInternal(const QObject *o) {
    return o->objectName().startsWith(QLatin1String("qt_"));
}

// The action a menu shows itself by in its parent menu or bar; the menu's title step covers it.
bool isMenuOwnAction(const QObject *o) {
    const auto *action = qobject_cast<const QAction *>(o);
    if (!action)
        return false;
    const auto *menu = qobject_cast<const QMenu *>(action->parent());
    return menu && menu->menuAction() == action;
}

// A page of a tab widget: its caption is the tab's text.
QTabWidget *tabWidgetOfPage(QObject *o, int *index) {
    auto *page = qobject_cast<QWidget *>(o);
    if (!page || !page->parentWidget())
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
    if (!tabs)
        return nullptr;
    *index = tabs->indexOf(page);
    return *index >= 0 ? tabs : nullptr;
}

bool isBlank(const QString &text) {
    return text.trimmed().isEmpty();
}

} // namespace

// The objects of one translation run in walk order, and what earlier steps already covered.
struct TFileSearch::Walk {
    std::vector<QPointer<QObject>> objects;
    QSet<const QObject *> seen;
    QSet<const QObject *> captionDone;           // texts already set by a kind step (status-bar panels)
    QSet<const QAbstractItemModel *> modelsDone; // header models shared by several views

    void add(QObject *o) {
        if (seen.contains(o))
            return;
        seen.insert(o);
        objects.emplace_back(o);
    }
    // Pre-order over the object tree: parents before their children, siblings in creation order.
    // A menu (or menu bar) brings along the actions it shows even when another object owns them.
    void collect(QObject *parent) {
        for (QObject *child : parent->children()) {
            add(child);
            if (auto *widget = qobject_cast<QWidget *>(child);
                widget && (qobject_cast<QMenu *>(child) || qobject_cast<QMenuBar *>(child))) {
                for (QAction *action : widget->actions())
                    add(action);
            }
            collect(child);
        }
    }
};

TFileSearch::TFileSearch(QObject *parent) : TBaseSearch(parent) {}

TFileSearch::~TFileSearch() {
    fFilename.clear();
    SetData(QString());
}

void TFileSearch::setFilename(const QString &name) {
    fFilename = name;
    QString text;
    if (name.isEmpty() || !QFileInfo(name).isFile() || !readTextFile(name, TextFallback::Utf8, &text)) {
        SetData(QString());
        return;
    }
    SetData(joinLinesCrLf(splitLines(text)));
}

QString TFileSearch::GetTanim() const {
    return QStringLiteral("TFileSearch s1.01\r\n"
                          "Dil dosyasından metin arama ve form çevirisi\r\n"
                          "Anahtar=Değer satırları, UTF-8");
}

void TFileSearch::SetFontsNameCharset(QObject *o) {
    if (!o || (FLngFontCharSet == 1 && isBlank(FLngFontName)))
        return;
    // Qt fonts have no character set (text is Unicode throughout); only the family can change.
    if (isBlank(FLngFontName))
        return;
    try {
        const QMetaObject *meta = o->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            if (prop.metaType().id() != QMetaType::QFont || !prop.isWritable())
                continue;
            QFont font = prop.read(o).value<QFont>();
            font.setFamilies({FLngFontName});
            prop.write(o, font);
        }
    } catch (...) {
    }
}

bool TFileSearch::restrictedMode() const {
    return SList_LangCust && SList_LangCust->isEmpty() &&
           foldAZ(QFileInfo(fFilename).fileName()) == QStringLiteral("türkçe.lng");
}

QString TFileSearch::captionLookup(const QString &text) {
    return toWidgetLineBreaks(DecodeLangText(Find(EncodeLangKey(text), true)));
}

void TFileSearch::translateCombo(QObject *o) {
    auto *combo = qobject_cast<QComboBox *>(o);
    if (!combo)
        return;
    const int selected = combo->currentIndex();
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, Find(combo->itemText(i), true));
    if (selected >= 0)
        combo->setCurrentIndex(selected);
}

void TFileSearch::translateHeaders(QAbstractItemModel *model, bool applyFont, Walk &walk) {
    if (!model || walk.modelsDone.contains(model))
        return;
    walk.modelsDone.insert(model);
    for (int section = 0; section < model->columnCount(); ++section) {
        // Only real titles: a model without one reports the column number.
        const QVariant title = model->headerData(section, Qt::Horizontal, Qt::DisplayRole);
        if (title.metaType().id() != QMetaType::QString || title.toString().isEmpty())
            continue;
        const QString result = Find(title.toString(), true);
        if (result.isEmpty())
            continue;
        if (result != title.toString())
            model->setHeaderData(section, Qt::Horizontal, result, Qt::DisplayRole);
        if (applyFont && !isBlank(FLngFontName)) {
            QFont font = model->headerData(section, Qt::Horizontal, Qt::FontRole).value<QFont>();
            font.setFamilies({FLngFontName});
            model->setHeaderData(section, Qt::Horizontal, font, Qt::FontRole);
        }
    }
}

// The list-like texts of a component, looked up unchanged. Returns whether a kind fitted.
bool TFileSearch::translateByKind(QObject *o, Walk &walk) {
    if (qobject_cast<QComboBox *>(o)) {
        translateCombo(o);
        return true;
    }
    // A form header: any object with a Title text property.
    if (const int index = o->metaObject()->indexOfProperty("Title"); index >= 0) {
        const QMetaProperty prop = o->metaObject()->property(index);
        const QString title = prop.read(o).toString();
        if (prop.metaType().id() == QMetaType::QString && prop.isWritable() && !title.isEmpty()) {
            prop.write(o, Find(title, true));
            return true;
        }
    }
    if (auto *grid = qobject_cast<QTableView *>(o)) {
        translateHeaders(grid->model(), true, walk);
        return true;
    }
    // A data navigator: one hint per button.
    if (const int index = o->metaObject()->indexOfProperty("Hints"); index >= 0) {
        const QMetaProperty prop = o->metaObject()->property(index);
        if (prop.metaType().id() == QMetaType::QStringList && prop.isWritable()) {
            QStringList hints = prop.read(o).toStringList();
            for (QString &hint : hints)
                hint = Find(hint, true);
            prop.write(o, hints);
            return true;
        }
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(o)) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem *item = *it;
            for (int column = 0; column < item->columnCount(); ++column) {
                const QString text = item->text(column);
                if (!text.isEmpty())
                    item->setText(column, Find(text, true));
            }
        }
        translateHeaders(tree->model(), false, walk);
        return true;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(o)) {
        const QString text = memo->toPlainText();
        const QString result = toWidgetLineBreaks(DecodeLangText(Find(EncodeLangKey(text), true)));
        if (result != text)
            memo->setPlainText(result);
        return true;
    }
    if (auto *memo = qobject_cast<QTextEdit *>(o)) {
        const QString text = memo->toPlainText();
        const QString result = toWidgetLineBreaks(DecodeLangText(Find(EncodeLangKey(text), true)));
        if (result != text)
            memo->setPlainText(result);
        return true;
    }
    if (auto *tree = qobject_cast<QTreeView *>(o)) {
        translateHeaders(tree->model(), false, walk);
        return true;
    }
    if (auto *bar = qobject_cast<QStatusBar *>(o)) {
        const QString message = bar->currentMessage();
        if (!message.isEmpty())
            bar->showMessage(Find(message, true));
        // The panels: labels placed on the bar. Their texts are list entries, not captions.
        for (QLabel *panel : bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            panel->setText(Find(panel->text(), true));
            walk.captionDone.insert(panel);
        }
        return true;
    }
    return false;
}

void TFileSearch::translateCaption(QObject *o, const Walk &walk) {
    if (walk.captionDone.contains(o) || isMenuOwnAction(o))
        return;
    auto apply = [this](const QString &text, auto &&set) {
        const QString result = captionLookup(text);
        if (!result.isEmpty() && result != text)
            set(result);
    };
    int tabIndex = -1;
    if (QTabWidget *tabs = tabWidgetOfPage(o, &tabIndex))
        apply(tabs->tabText(tabIndex), [&](const QString &r) { tabs->setTabText(tabIndex, r); });
    if (auto *button = qobject_cast<QAbstractButton *>(o))
        apply(button->text(), [&](const QString &r) { button->setText(r); });
    else if (auto *label = qobject_cast<QLabel *>(o))
        apply(label->text(), [&](const QString &r) { label->setText(r); });
    else if (auto *box = qobject_cast<QGroupBox *>(o))
        apply(box->title(), [&](const QString &r) { box->setTitle(r); });
    else if (auto *menu = qobject_cast<QMenu *>(o))
        apply(menu->title(), [&](const QString &r) { menu->setTitle(r); });
    else if (auto *action = qobject_cast<QAction *>(o))
        apply(action->text(), [&](const QString &r) { action->setText(r); });
}

void TFileSearch::translateHint(QObject *o) {
    if (isMenuOwnAction(o))
        return;
    if (auto *widget = qobject_cast<QWidget *>(o)) {
        const QString result = captionLookup(widget->toolTip());
        if (!result.isEmpty() && result != widget->toolTip())
            widget->setToolTip(result);
    } else if (auto *action = qobject_cast<QAction *>(o)) {
        // An action without a tool tip of its own shows its (already translated) text; leave it
        // derived so it keeps following the text.
        if (action->toolTip() == action->iconText())
            return;
        const QString result = captionLookup(action->toolTip());
        if (!result.isEmpty() && result != action->toolTip())
            action->setToolTip(result);
    }
}

void TFileSearch::DilDosyasiYukle(QObject *control) {
    if (!control)
        return;
    Walk walk;
    walk.collect(control);

    if (restrictedMode()) {
        for (const QPointer<QObject> &o : walk.objects) {
            try {
                if (o && !isQtInternal(o))
                    translateCombo(o);
            } catch (...) {
            }
        }
        return;
    }

    // Each step has its own guard: a failure in one leaves the other steps and objects alone.
    for (const QPointer<QObject> &o : walk.objects) {
        if (!o || isQtInternal(o))
            continue;
        try {
            SetFontsNameCharset(o);
        } catch (...) {
        }
        try {
            translateByKind(o, walk);
        } catch (...) {
        }
        if (!o)
            continue;
        try {
            translateCaption(o, walk);
        } catch (...) {
        }
        try {
            translateHint(o);
        } catch (...) {
        }
    }
}

} // namespace zb
