/*
 * Builds the five-row sort frame of a list form and turns its choices into an ORDER BY line
 * appended to the list query's SQL. It also keeps those choices in the sort settings file. Each
 * combo holds display texts, and its FieldList holds, at the same index, the field origin written
 * into SQL and the file; entry 0 is "Yok" with an empty field. Callers find the combos and check
 * boxes by object name (ComboSIRA1..5, CheckTERS1..5) inside FR_FilterSort1, or inside the form
 * itself when no frame exists. FFormAyarYukle fills the combos before restoring a stored choice,
 * because a choice is restored by finding its field in FieldList.
 */
#include "SortFrame.h"

#include "CustomFilterPanel.h"
#include "DataSet.h"
#include "GridRoutines.h"
#include "LibraryCommon.h"
#include "ListSettingsFiles.h"
#include "TextFile.h"
#include "ZbAdQuery.h"
#include "ZbGenel.h"
#include "ZbLangComboBox.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCollator>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zb {

TFR_FiltreSiralama::TFR_FiltreSiralama(QWidget *parent) : TZbFrame(parent) {
    setFixedHeight(162);
    resize(242, 162);
    Label16 = new QLabel(QStringLiteral("Sıralanacak Alanlar"), this);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setGeometry(17, 5, 193, 21);
    Label16->setAlignment(Qt::AlignCenter);
    QFont bold = Label16->font();
    bold.setBold(true);
    Label16->setFont(bold);
    // Each row has its own top offset, so combos and check boxes are placed row by row rather than
    // on a fixed pitch.
    const int comboTops[5] = {30, 54, 79, 104, 129};
    const int checkTops[5] = {30, 56, 81, 103, 129};
    for (int i = 0; i < 5; ++i) {
        auto *combo = new TZbLangComboBox(this);
        // These object names are what FFormSiralamaSQLAktar and FFormAyarKaydet/Yukle look up, so
        // they must not change.
        combo->setObjectName(QStringLiteral("ComboSIRA%1").arg(i + 1));
        combo->setGeometry(3, comboTops[i], 170, 22);
        combo->setEditable(false);
        combo->setFont(bold);
        Combos << combo;
        auto *check = new QCheckBox(QStringLiteral("Ters"), this);
        check->setObjectName(QStringLiteral("CheckTERS%1").arg(i + 1));
        check->setGeometry(178, checkTops[i], 60, 21);
        Checks << check;
    }
}

void TFR_FiltreSiralama::resizeEvent(QResizeEvent *event) {
    TZbFrame::resizeEvent(event);
    // The combos are anchored left, top and right; the marks keep their distance from the right.
    for (int i = 0; i < Combos.size(); ++i) {
        // At the design width of 242 this gives combos 170 wide and check boxes at x 178, the
        // constructor's geometry; combos never shrink below 60.
        Combos[i]->resize(qMax(60, width() - 72), Combos[i]->height());
        Checks[i]->move(width() - 64, Checks[i]->y());
    }
}

QWidget *CreateFilterSortPage(TZbGenelCmp &Genel, QTabWidget *Page, int PageIndex, QObject *KeyPress) {
    QObject *owner = componentOwner(Page);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSIRA"));
    const QString caption = Genel._(QStringLiteral("Sıralama"));
    // -1 appends the tab at the end; any other value inserts it at that position.
    if (PageIndex == -1)
        Page->addTab(sheet, caption);
    else
        Page->insertTab(PageIndex, sheet, caption);
    // Both the sheet and the frame are registered with Page's owner so that ownedComponent can
    // later find FR_FilterSort1 from the form.
    setComponentOwner(sheet, owner);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFR_FiltreSiralama(sheet);
    frame->setObjectName(QStringLiteral("FR_FilterSort1"));
    setComponentOwner(frame, owner);
    layout->addWidget(frame);
    // The stretch keeps the fixed-height frame at the top of the sheet.
    layout->addStretch(1);
    for (TZbLangComboBox *combo : frame->Combos) {
        // The drop-down list is kept as wide as its items: it is measured whenever they change,
        // so it is right whenever it opens.
        QAbstractItemModel *model = combo->model();
        const auto widen = [combo] { ComboDropDown(combo); };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, widen);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, widen);
        QObject::connect(model, &QAbstractItemModel::modelReset, combo, widen);
        QObject::connect(model, &QAbstractItemModel::dataChanged, combo, widen);
        if (KeyPress)
            combo->installEventFilter(KeyPress);
    }
    for (QCheckBox *check : frame->Checks)
        if (KeyPress)
            check->installEventFilter(KeyPress);
    return sheet;
}

void FFormSiraComboSirala(TZbLangComboBox *Combo) {
    // The unsorted texts are kept so that each sorted text can find its field at its old position.
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i)
        items << Combo->itemText(i);
    QStringList sorted = items;
    // Texts are collated with the Turkish locale and without regard to case; stable_sort keeps
    // items that compare equal in their old order.
    QCollator collator(turkishLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QStringList fields;
    for (const QString &s : sorted)
        fields << Combo->FieldList().value(items.indexOf(s));
    // Signals are blocked so that clearing and refilling do not report index changes to listeners.
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(sorted);
    Combo->SetFieldList(fields);
}

void FFormSiralamaComboAktar(TZbGenelCmp &Genel, TDataSet *Ds, const QList<TZbLangComboBox *> &Combos) {
    if (Combos.isEmpty())
        return;
    for (TZbLangComboBox *c : Combos) {
        const QSignalBlocker block(c);
        c->clear();
        // FieldList is cleared along with the items so that no stale field stays at an index.
        c->FieldList().clear();
    }
    if (!Ds)
        return;
    // The alias is the part of an origin before its first dot; an origin without a dot gives an
    // empty alias.
    auto aliasOf = [](const QString &origin) {
        const qsizetype dot = origin.indexOf(u'.');
        return dot < 0 ? QString() : origin.left(dot);
    };
    QStringList aliases;
    for (int i = 0; i < Ds->fieldCount(); ++i) {
        const QString origin = Ds->field(i)->origin();
        // Counts the distinct aliases among fields that have an origin, to decide whether display
        // names need an alias suffix.
        if (!origin.trimmed().isEmpty() && !aliases.contains(aliasOf(origin)))
            aliases << aliasOf(origin);
    }
    TZbLangComboBox *first = Combos.first();
    auto *custom = qobject_cast<TDataSet *>(Genel.OzelAlanQuery);
    QStringList items, fields;
    for (int i = 0; i < Ds->fieldCount(); ++i) {
        TField *f = Ds->field(i);
        const QString origin = f->origin();
        // Fields without an origin, and blob and memo fields, cannot be sorted on and are left
        // out.
        if (origin.trimmed().isEmpty() || f->dataType() == FieldType::Blob ||
            f->dataType() == FieldType::Memo)
            continue;
        QString display = Genel._(origin);
        // With two or more source aliases the alias is shown too, for example the translated
        // origin followed by " (C)", so equally named fields from different tables can be told
        // apart.
        if (aliases.size() >= 2)
            display += QStringLiteral(" (") + Genel._(aliasOf(origin)) + u')';
        // For custom-field columns, the code after the first underscore of the field name is
        // looked up in OzelAlanQuery by BLKODU, and its BASLIK becomes the display text.
        if (display.contains(QStringLiteral("OZELALANTANIM_")) && custom) {
            const qsizetype us = f->fieldName().indexOf(u'_');
            const QString code = us < 0 ? QString() : f->fieldName().mid(us + 1);
            if (custom->locate(QStringLiteral("BLKODU"), code))
                display = custom->fieldByName(QStringLiteral("BASLIK"))->asString();
        }
        items << display;
        fields << origin;
    }
    {
        const QSignalBlocker block(first);
        first->addItems(items);
        first->SetFieldList(fields);
        // The first combo is sorted before "Yok" is inserted, so "Yok" always stays at index 0
        // with an empty field.
        FFormSiraComboSirala(first);
        first->insertItem(0, Genel._(QStringLiteral("Yok")));
        first->FieldList().insert(0, QString());
    }
    QStringList all;
    for (int i = 0; i < first->count(); ++i)
        all << first->itemText(i);
    // The other combos copy the first combo's texts and FieldList, so every index means the same
    // field in all five.
    for (int i = 1; i < Combos.size(); ++i) {
        const QSignalBlocker block(Combos[i]);
        Combos[i]->addItems(all);
        Combos[i]->SetFieldList(first->FieldList());
    }
    // Nothing is chosen until a stored choice (or the user) chooses.
    for (TZbLangComboBox *c : Combos) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(-1);
    }
}

namespace {
// Falls back to the form itself when it has no FR_FilterSort1 frame, so forms that place the
// combos directly also work.
QObject *sortContainer(QObject *Form) {
    QObject *frame = ownedComponent(Form, QStringLiteral("FR_FilterSort1"));
    return frame ? frame : Form;
}
} // namespace

QString FFormSiralamaSQLAktar(QObject *Form, TDataSet *Ds, const QString &Prefix) {
    QObject *container = sortContainer(Form);
    auto *first =
        qobject_cast<TZbLangComboBox *>(ownedComponent(container, Prefix + QStringLiteral("ComboSIRA1")));
    if (!first)
        return {};
    QString text;
    // For example, ADI in combo 1 and again in combo 3 sorts only once, by the choice made in
    // combo 1.
    QStringList chosen; // a field chosen in two combos sorts once, by its first choice
    for (int n = 1; n <= 5; ++n) {
        auto *combo = n == 1 ? first
                             : qobject_cast<TZbLangComboBox *>(
                                   ownedComponent(container, Prefix + QStringLiteral("ComboSIRA%1").arg(n)));
        // An index of 0 ("Yok") or -1 (nothing chosen) adds no sort field.
        if (!combo || combo->currentIndex() <= 0)
            continue;
        const QString f = combo->FieldList().value(combo->currentIndex());
        if (f.isEmpty() || chosen.contains(f))
            continue;
        chosen << f;
        auto *check = qobject_cast<QCheckBox *>(
            ownedComponent(container, Prefix + QStringLiteral("CheckTERS%1").arg(n)));
        text += u' ' + f + (check && check->isChecked() ? QStringLiteral(" DESC") : QString()) + u',';
    }
    // Drops the trailing comma; for choices ADI and TUTAR (descending) the text becomes " ADI,
    // TUTAR DESC".
    text.chop(1);
    auto *query = qobject_cast<TZbAdQuery *>(Ds);
    // With no chosen field or no TZbAdQuery, the SQL is left unchanged and an empty line is
    // returned.
    if (text.trimmed().isEmpty() || !query)
        return {};
    const QString line = QStringLiteral("ORDER BY ") + text;
    QString sql = query->SQL();
    // A line break is added first when the SQL does not already end with one, so ORDER BY starts
    // on its own line.
    if (!sql.isEmpty() && !sql.endsWith(u'\n'))
        sql += QStringLiteral("\r\n");
    query->setSQL(sql + line + QStringLiteral("\r\n"));
    return line;
}

namespace {
void checkFive(const QList<TZbLangComboBox *> &Combos, const QList<QCheckBox *> &Checks) {
    // Throws std::invalid_argument when there are not exactly five combos and five check boxes, or
    // when any of them is null; numbered() yields nulls for missing names.
    if (Combos.size() != 5 || Checks.size() != 5 || Combos.contains(nullptr) || Checks.contains(nullptr))
        throw std::invalid_argument("the sort record needs five combo boxes and five check boxes");
}
} // namespace

void FFormSiralamaKaydet(TZbGenelCmp &Genel, QObject *Form, const QList<TZbLangComboBox *> &Combos,
                         const QList<QCheckBox *> &Checks, const QString &Prefix) {
    checkFive(Combos, Checks);
    SortFile file(Genel.IniDizini() + kFilterSortFileName);
    file.ensureExists();
    SortRecord record;
    // The record key is Prefix followed by the form's settings class name; load uses the same key,
    // so both must receive the same Form and Prefix.
    record.key = Prefix + SettingsClassName(Form);
    for (int i = 0; i < 5; ++i) {
        // Nothing chosen (-1) is stored as an empty field, the same as "Yok".
        record.fields[i] = Combos[i]->currentIndex() >= 0
                               ? Combos[i]->FieldList().value(Combos[i]->currentIndex())
                               : QString();
        record.descending[i] = Checks[i]->isChecked();
    }
    file.write(record);
}

void FFormSiralamaYukle(TZbGenelCmp &Genel, QObject *Form, const QList<TZbLangComboBox *> &Combos,
                        const QList<QCheckBox *> &Checks, const QString &Prefix) {
    checkFive(Combos, Checks);
    SortFile file(Genel.IniDizini() + kFilterSortFileName);
    file.ensureExists();
    const std::optional<SortRecord> record = file.find(Prefix + SettingsClassName(Form));
    for (int i = 0; i < 5; ++i) {
        if (record) {
            // A stored field that the combo no longer lists gives index -1, which leaves that
            // combo with nothing chosen.
            Combos[i]->setCurrentIndex(int(Combos[i]->FieldList().indexOf(record->fields[i])));
            Checks[i]->setChecked(record->descending[i]);
        } else {
            // Without a stored record, every row shows "Yok" and ascending order.
            Combos[i]->setCurrentIndex(0);
            Checks[i]->setChecked(false);
        }
    }
}

namespace {
// Collects base1..base5 in order; a missing or wrongly typed component becomes nullptr at its
// position.
template <typename T> QList<T *> numbered(QObject *container, const QString &base) {
    QList<T *> out;
    for (int n = 1; n <= 5; ++n)
        out << qobject_cast<T *>(ownedComponent(container, base + QString::number(n)));
    return out;
}
} // namespace

void FFormAyarKaydet(TZbGenelCmp &Genel, QWidget *Form, const QString &Prefix) {
    QObject *container = sortContainer(Form);
    // Only forms that have a sort frame save a sort choice; the customization and custom-criteria
    // settings are saved either way, and the filter boxes are freed last, after they have been
    // saved.
    if (ownedComponent(container, QStringLiteral("ComboSIRA1")))
        FFormSiralamaKaydet(Genel, container,
                            numbered<TZbLangComboBox>(container, QStringLiteral("ComboSIRA")),
                            numbered<QCheckBox>(container, QStringLiteral("CheckTERS")), Prefix);
    FFormOzellestirmeKaydet(Genel, Form);
    FFormOzelKriterKaydet(Genel, Form);
    FFormFiltreFree(Form);
}

void FFormAyarYukle(TZbGenelCmp &Genel, QWidget *Form, const QStringList &Aliases, const QStringList &Groups,
                    TDataSet *Ds, QObject *KeyPress, const QString &Prefix) {
    QObject *container = sortContainer(Form);
    auto *first = qobject_cast<TZbLangComboBox *>(ownedComponent(container, QStringLiteral("ComboSIRA1")));
    if (first) {
        const auto combos = numbered<TZbLangComboBox>(container, QStringLiteral("ComboSIRA"));
        // The combos are filled from Ds before the stored choice is restored, because restoring
        // matches stored fields against FieldList.
        FFormSiralamaComboAktar(Genel, Ds, combos);
        FFormSiralamaYukle(Genel, container, combos,
                           numbered<QCheckBox>(container, QStringLiteral("CheckTERS")), Prefix);
    }
    // first may be null here when the form has no sort combos.
    FFormOzelKriterYukle(Genel, Form, first, Aliases, Ds, KeyPress, Groups);
    FFormOzellestirmeYukle(Genel, Form);
}

} // namespace zb
