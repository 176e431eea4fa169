/*
 * Builds a list form's custom filter boxes and saves and restores two kinds of settings in INI
 * files kept per form class: which fields have boxes, and which comparison each customised filter
 * edit uses. FFormOzelFiltreCreate adds one group box whose edits are chosen by field type and
 * marks them with properties and tags. FFormOzelKriterKaydet finds them again by the tag of each
 * box's first edit, and FFormOzelKriterYukle rebuilds the boxes from the saved field names. The
 * comparison save and restore go through the customised edits on the form and its frames, and
 * FFormFiltreFree deletes the boxes together with their edits.
 */
#include "CustomFilterPanel.h"

#include "CaseFold.h"
#include "ComponentOwner.h"
#include "IniFile.h"
#include "TextFile.h"
#include "ZbFiltreEdits.h"
#include "ZbGenel.h"
#include "ZbLangComboBox.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zb {
namespace {

// Tag is read as a property, so a component without it gives 0, which matches neither custom tag.
int tagOf(const QObject *o) {
    return o->property("Tag").toInt();
}

// The widget that holds the boxes, top-aligned, each new one below the others.
QVBoxLayout *boxLayout(QScrollArea *scroll) {
    QWidget *content = scroll->widget();
    // The first call gives the scroll area a resizable content widget; later calls reuse it and
    // its layout.
    if (!content) {
        content = new QWidget;
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
    }
    auto *layout = qobject_cast<QVBoxLayout *>(content->layout());
    // The trailing stretch keeps the boxes at the top, and boxes are always inserted before it.
    if (!layout) {
        layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
    }
    return layout;
}

// Dots become underscores, so prefix ZbFiltre_ with field A.NAME gives the object name
// ZbFiltre_A_NAME.
QString editName(const QString &prefix, const QString &field, const QString &suffix) {
    return prefix + QString(field).replace(u'.', u'_') + suffix;
}

// Both helpers turn a failed load or save into FileError carrying the reported error text.
void loadIni(IniFile &ini) {
    QString error;
    if (!ini.load(&error))
        throw FileError(error);
}
void saveIni(const IniFile &ini) {
    QString error;
    if (!ini.save(&error))
        throw FileError(error);
}

} // namespace

QGroupBox *FFormOzelFiltreCreate(TZbGenelCmp &Genel, const QString &GoruntuAdi, const QString &FieldName,
                                 FieldType FieldTyp, QScrollArea *ParentC, QObject *KeyPress,
                                 const QString &FiltreGrubu) {
    // The box and every edit get the owner of the scroll area, so the form's owned-component lists
    // find them later when saving and freeing.
    QObject *owner = componentOwner(ParentC);
    QVBoxLayout *layout = boxLayout(ParentC);
    auto *box = new QGroupBox(GoruntuAdi);
    box->setProperty("Tag", kCustomBoxTag);
    // count()-1 is the index of the stretch: with two boxes and the stretch (count 3), the new box
    // goes to index 2.
    layout->insertWidget(layout->count() - 1, box); // below the boxes already there
    setComponentOwner(box, owner);
    QFont boxFont = box->font();
    boxFont.setBold(true);
    box->setFont(boxFont);
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    box->setPalette(boxPalette);
    // 45 pixels fit one row of edits; two-row boxes are set to 63 below.
    int height = 45;
    const int width = ParentC->width();

    // Runs for every edit. It sets the properties that saving and filtering read (field name,
    // customised flag, filter group), a plain black font inside the bold box, the optional key
    // filter, and the owner.
    auto common = [&](QWidget *edit, const QString &name, int tag) {
        edit->setObjectName(name);
        edit->setProperty("Tag", tag);
        edit->setProperty("F_FieldName", FieldName);
        edit->setProperty("F_Customized", true);
        edit->setProperty("F_FiltreGrubu", FiltreGrubu);
        QFont f = edit->font();
        f.setBold(false);
        edit->setFont(f);
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, Qt::black);
        edit->setPalette(p);
        if (KeyPress)
            edit->installEventFilter(KeyPress);
        setComponentOwner(edit, owner);
        edit->show();
    };

    // Integer, Float and LargeInt fields get a from/to pair of edits; a SmallInt field gets only
    // the first edit.
    const bool twoRows =
        FieldTyp == FieldType::Integer || FieldTyp == FieldType::Float || FieldTyp == FieldType::LargeInt;
    if (FieldTyp == FieldType::String || FieldTyp == FieldType::WideString) {
        auto *e = new TZbFiltreEdit(box);
        e->setGeometry(10, 15, width - 40, 21);
        e->SetF_Collate(Genel.DBCollate());
        e->clear();
        common(e, editName(QStringLiteral("ZbFiltre_"), FieldName, {}), kCustomFieldEditTag);
    } else if (FieldTyp == FieldType::SmallInt || twoRows) {
        const int rows = twoRows ? 2 : 1;
        // Row 1 is the greater-or-equal edit at y 15 and row 2 the less-or-equal edit at y 38.
        // Only row 1 carries kCustomFieldEditTag, so saving writes one key per box.
        for (int row = 1; row <= rows; ++row) {
            auto *e = new TZbFiltreCalcEdit(box);
            e->setGeometry(10, row == 1 ? 15 : 38, width - 40, 21);
            e->SetF_FilterType(row == 1 ? Filtre::dftBuyukEsit : Filtre::dftKucukEsit);
            // A float field's edits keep two decimals, shown always; the others whole numbers.
            // The number is typed, the calculator is not offered.
            e->SetShowButton(false);
            e->SetDecimalPlacesAlwaysShown(true);
            if (FieldTyp == FieldType::Float) {
                e->SetDecimalPlaces(2);
                e->SetDisplayFormat(QStringLiteral(",0.00"));
            } else {
                e->SetDecimalPlaces(0);
            }
            e->SetValue(0); // 0 asks for nothing until the user types a number
            // A float field A.PRICE gives ZbFiltreCalc_A_PRICE_1 and ZbFiltreCalc_A_PRICE_2.
            common(e, editName(QStringLiteral("ZbFiltreCalc_"), FieldName, QStringLiteral("_%1").arg(row)),
                   row == 1 ? kCustomFieldEditTag : 0);
        }
        if (twoRows)
            height = 63;
    } else if (FieldTyp == FieldType::Date || FieldTyp == FieldType::Time ||
               FieldTyp == FieldType::TimeStamp) {
        // Date gives date edits only and Time gives time edits only. TimeStamp gives both, side by
        // side in each of the two rows.
        const bool withDate = FieldTyp != FieldType::Time;
        const bool withTime = FieldTyp != FieldType::Date;
        for (int row = 1; row <= 2; ++row) {
            const int top = row == 1 ? 15 : 38;
            const auto type = row == 1 ? Filtre::dftBuyukEsit : Filtre::dftKucukEsit;
            const QString suffix = QStringLiteral("_%1").arg(row);
            TZbFiltreDateEdit *date = nullptr;
            TZbFiltreTimeEdit *time = nullptr;
            if (withDate) {
                date = new TZbFiltreDateEdit(box);
                // With a time edit beside it, the date edit leaves room for the 45-pixel time edit
                // placed at width-75.
                date->setGeometry(10, top, width - (withTime ? 90 : 40), 21);
                date->SetF_FilterType(type);
                date->SetDate(0);
                date->DatabaseType = qint16(Genel.DatabaseType());
                common(date, editName(QStringLiteral("ZbFiltreD_"), FieldName, suffix),
                       row == 1 ? kCustomFieldEditTag : 0);
            }
            if (withTime) {
                time = new TZbFiltreTimeEdit(box);
                if (withDate)
                    time->setGeometry(width - 75, top, 45, 21);
                else
                    time->setGeometry(10, top, width - 45, 21);
                time->SetF_FilterType(type);
                time->SetTime(1.0);
                time->DatabaseType = qint16(Genel.DatabaseType());
                // The tagged first-row edit is the date edit, or the time edit when the field has
                // no date part.
                common(time, editName(QStringLiteral("ZbFiltreT_"), FieldName, suffix),
                       row == 1 && !withDate ? kCustomFieldEditTag : 0);
            }
            // Only a timestamp row has both edits, and each edit of the pair is told of the other.
            if (date && time) {
                date->SetF_ZbFltTimeEdit(time);
                time->SetF_ZbFltDateEdit(date);
            }
        }
        // Date and time boxes always have two rows.
        height = 63;
    }
    box->setFixedHeight(height);
    box->show();
    // Let the scroll box lay out the new box.
    ParentC->verticalScrollBar()->setValue(1);
    ParentC->verticalScrollBar()->setValue(0);
    // The content widget is sized again so the scroll range covers the added box.
    if (ParentC->widget())
        ParentC->widget()->adjustSize();
    ParentC->update();
    return box;
}

void FFormOzelKriterKaydet(TZbGenelCmp &Genel, QWidget *Form) {
    // Both settings files use the form's class name as the section, so all forms of one class
    // share what is saved.
    const QString section = SettingsClassName(Form);
    // A form with SCRL_OZEL saves its boxes, and otherwise a ComboOZEL combo saves its single
    // choice. A form with neither writes nothing.
    if (ownedComponent(Form, QStringLiteral("SCRL_OZEL"))) {
        IniFile ini(Genel.IniDizini() + kCustomFieldFile);
        loadIni(ini);
        // Erasing first means fields whose boxes were removed drop out of the file.
        ini.eraseSection(section);
        for (QObject *c : ownedComponents(Form)) {
            // Only each box's first edit passes this test, so a float field's pair yields one
            // line, such as ZbFiltreCalc_A_PRICE_1=A.PRICE.
            if (tagOf(c) != kCustomFieldEditTag || c->metaObject()->indexOfProperty("F_FieldName") < 0)
                continue;
            ini.writeString(section, c->objectName(), c->property("F_FieldName").toString());
        }
        saveIni(ini);
    } else if (auto *combo =
                   qobject_cast<TZbLangComboBox *>(ownedComponent(Form, QStringLiteral("ComboOZEL")))) {
        IniFile ini(Genel.IniDizini() + kCustomCriteriaFile);
        loadIni(ini);
        // With no choice (index -1), nothing is written and the previous choice stays in the file.
        if (combo->currentIndex() >= 0) {
            ini.writeString(section, QStringLiteral("Value"),
                            combo->FieldList().value(combo->currentIndex()));
            saveIni(ini);
        }
    }
}

void FFormOzelKriterYukle(TZbGenelCmp &Genel, QWidget *Form, TZbLangComboBox *Combo,
                          const QStringList &Aliases, TDataSet *Ds, QObject *KeyPress,
                          const QStringList &Groups) {
    const QString section = SettingsClassName(Form);
    if (auto *scroll = qobject_cast<QScrollArea *>(ownedComponent(Form, QStringLiteral("SCRL_OZEL")))) {
        IniFile ini(Genel.IniDizini() + kCustomFieldFile);
        loadIni(ini);
        if (!Combo || !Ds)
            return; // the display names and the types come from them
        for (const QString &key : ini.keys(section)) {
            const QString value = ini.readString(section, key);
            // The part before the first dot is looked up in Aliases: A.NAME looks up A, and a
            // value without a dot is looked up whole. The group at the same index becomes the
            // filter group, empty when the alias is unknown.
            const qsizetype dot = value.indexOf(u'.');
            const int aliasIndex = int(Aliases.indexOf(dot < 0 ? value : value.left(dot)));
            const QString group = aliasIndex >= 0 ? Groups.value(aliasIndex) : QString();
            TField *field = nullptr;
            // The first data set field whose origin matches the stored value supplies the field
            // type.
            for (int i = 0; i < Ds->fieldCount() && !field; ++i)
                if (equalsAZ(Ds->field(i)->origin(), value))
                    field = Ds->field(i);
            const int position = int(Combo->FieldList().indexOf(value));
            // A stored field that the data set no longer has, or that Combo no longer offers, is
            // skipped and not rebuilt.
            if (!field || position < 0)
                continue;
            FFormOzelFiltreCreate(Genel, Combo->itemText(position), value, field->dataType(), scroll,
                                  KeyPress, group);
        }
    } else if (auto *combo =
                   qobject_cast<TZbLangComboBox *>(ownedComponent(Form, QStringLiteral("ComboOZEL")))) {
        {
            // The items are refilled and the choice set quietly; the change handler then runs once,
            // also when the choice is the one the combo had already.
            const QSignalBlocker quiet(combo);
            try {
                if (Combo) {
                    QStringList items;
                    // Item 0 of Combo is left out, and FieldList().mid(1) drops its entry too, so
                    // items and field names stay aligned index for index.
                    for (int i = 1; i < Combo->count(); ++i)
                        items << Combo->itemText(i);
                    combo->clear();
                    combo->addItems(items);
                    combo->SetFieldList(Combo->FieldList().mid(1));
                }
                IniFile ini(Genel.IniDizini() + kCustomCriteriaFile);
                loadIni(ini);
                const QString value = ini.readString(section, QStringLiteral("Value"));
                // An unknown stored value gives indexOf -1, which leaves the combo with no choice.
                combo->setCurrentIndex(int(combo->FieldList().indexOf(value)));
            } catch (const std::exception &) {
                // A choice that cannot be read leaves the combo as it is.
            }
        }
        // Emitted by hand after the blocker has gone, so listeners see the final index once.
        emit combo->currentIndexChanged(combo->currentIndex());
    }
}

namespace {
bool customisedCriteriaEdit(QObject *c) {
    return (qobject_cast<TZbFiltreEdit *>(c) || qobject_cast<TZbFiltreDateEdit *>(c) ||
            qobject_cast<TZbFiltreCalcEdit *>(c));
}
} // namespace

void FFormOzellestirmeKaydet(TZbGenelCmp &Genel, QWidget *Form) {
    const QString section = SettingsClassName(Form);
    IniFile ini(Genel.IniDizini() + kCustomCriteriaFile);
    loadIni(ini);
    // Erasing first keeps only the edits that are customised now.
    ini.eraseSection(section);
    for (QObject *c : ownedComponentsThroughFrames(Form)) {
        // Only text, date and number edits with F_Customized set, as FFormOzelFiltreCreate marks
        // them, are written, each with its comparison as a number.
        if (!customisedCriteriaEdit(c) || !c->property("F_Customized").toBool())
            continue;
        ini.writeString(section, c->objectName(), QString::number(c->property("F_FilterType").toInt()));
    }
    saveIni(ini);
}

void FFormOzellestirmeYukle(TZbGenelCmp &Genel, QWidget *Form) {
    const QString section = SettingsClassName(Form);
    IniFile ini(Genel.IniDizini() + kCustomCriteriaFile);
    // Unlike the other loaders, this one returns quietly when the file cannot be read or the form
    // has no section.
    if (!ini.load() || !ini.sectionExists(section))
        return;
    for (QObject *c : ownedComponentsThroughFrames(Form)) {
        try {
            if (!customisedCriteriaEdit(c) || !ini.valueExists(section, c->objectName()))
                continue;
            bool ok = false;
            // The stored text must be a whole number; anything else, such as abc, leaves the
            // edit's comparison unchanged.
            const int value =
                ini.readString(section, c->objectName(), QStringLiteral("0")).trimmed().toInt(&ok);
            if (!ok)
                continue;
            if (auto *e = qobject_cast<TZbFiltreEdit *>(c)) {
                // IS NULL and IS NOT NULL are not restored; a value outside the comparisons is ignored.
                if (value >= Filtre::ftEsit && value < Filtre::ftIsNull)
                    e->SetF_FilterType(Filtre::TFilterType(value));
            } else if (value >= Filtre::dftEsit && value <= Filtre::dftIsNotNull) {
                // A date or number edit takes any value from dftEsit through dftIsNotNull.
                if (auto *d = qobject_cast<TZbFiltreDateEdit *>(c))
                    d->SetF_FilterType(Filtre::TDateFilterType(value));
                else if (auto *n = qobject_cast<TZbFiltreCalcEdit *>(c))
                    n->SetF_FilterType(Filtre::TDateFilterType(value));
            }
        } catch (const std::exception &) {
            // One edit that cannot take its comparison does not stop the others.
        }
    }
}

void FFormFiltreFree(QWidget *Form) {
    const QList<QObject *> owned = ownedComponents(Form);
    // The list is taken before any deletion. Only group boxes tagged kCustomBoxTag are deleted,
    // and their edits, created with the box as parent, are deleted with them.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (auto *box = qobject_cast<QGroupBox *>(*it); box && tagOf(box) == kCustomBoxTag)
            delete box;
}

} // namespace zb
