/*
 * Drives the list-form routines through plain widgets: filter edits gathered by group into SQL,
 * clearing, the waiting panel, audit visibility, custom filter boxes, the sort frame and its
 * record file, named criteria sets, menu, form and navigator shortcuts, keys, MDI placement and,
 * last, real Firebird queries. Each test takes its shared context and scripted prompts from
 * ScriptedGenel (genel.cmp, genel.prompt), and most keep their ini and record files under a
 * TempProgramDir. A test builds its controls first, then calls a save routine and a load routine
 * in that order, often on a second form, to show what survives. Settings are found by the name
 * SettingsClassName gives a form, so two forms that share that name share their files.
 */
#include "BoundedCall.h"
#include "ComponentOwner.h"
#include "CriteriaSets.h"
#include "CustomFilterPanel.h"
#include "DBNavigator.h"
#include "FilterCollection.h"
#include "FirebirdFixture.h"
#include "FormRoutines.h"
#include "IniFile.h"
#include "ListSettingsFiles.h"
#include "MenuShortcuts.h"
#include "ScriptedGenel.h"
#include "SilentAbort.h"
#include "SortFrame.h"
#include "TempProgramDir.h"
#include "ZBRXDBGrid.h"
#include "ZbAdQuery.h"
#include "ZbDateTime.h"
#include "ZbFiltreEdits.h"
#include "ZbLangComboBox.h"
#include "ZbStorage.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace zb;

namespace {

// Builds one filter edit under parent, which owns it through the Qt parent chain, so callers keep
// the raw pointer only for checks and never delete it. An empty group string leaves the edit
// outside every named group.
TZbFiltreEdit *textEdit(QWidget *parent, const QString &name, const QString &field, const QString &group,
                        const QString &text) {
    auto *e = new TZbFiltreEdit(parent);
    e->setObjectName(name);
    e->SetF_FieldName(field);
    e->SetF_FiltreGrubu(group);
    e->setText(text);
    return e;
}

// Returns the whole file as UTF-8 text, or an empty string when it cannot be opened, so a before
// and after comparison also holds for a file that was never written.
QString iniText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives the section names of an ini file, or an empty list when IniFile cannot load it, so a
// missing file compares equal to no sections.
QStringList iniSections(const QString &path) {
    IniFile ini(path);
    return ini.load() ? ini.sections() : QStringList();
}

} // namespace

// Group A picks EditA on the form and EditF on a frame the form owns, but not EditX, whose frame
// is a child of the form yet owned elsewhere through setComponentOwner; each hit becomes " AND
// field='value' \r\n".
TEST(FilterCollection, FragmentsByGroupThroughOwnedFramesOnly) {
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.setObjectName(QStringLiteral("TSatisF"));
    // EditB is in group B and must stay out of the group A fragment.
    textEdit(&form, QStringLiteral("EditA"), QStringLiteral("T.AD"), QStringLiteral("A"),
             QStringLiteral("Ali"));
    textEdit(&form, QStringLiteral("EditB"), QStringLiteral("T.SEHIR"), QStringLiteral("B"),
             QStringLiteral("Van"));
    auto *owned = new TZbFrame(&form);
    textEdit(owned, QStringLiteral("EditF"), QStringLiteral("T.NO"), QStringLiteral("A"),
             QStringLiteral("7"));
    QObject otherOwner;
    auto *foreign = new TZbFrame(&form);
    setComponentOwner(foreign, &otherOwner);
    textEdit(foreign, QStringLiteral("EditX"), QStringLiteral("T.X"), QStringLiteral("A"),
             QStringLiteral("9"));

    // With no query the fragment is only returned, so the caller can append it wherever it likes.
    const QString a = FFormSQLKodAktar(nullptr, &form, QStringLiteral("A"));
    EXPECT_EQ(a, QStringLiteral(" AND T.AD='Ali' \r\n AND T.NO='7' \r\n"));
    // A group of one blank stands for the edits with no group; all edits here have one, so nothing
    // comes back.
    EXPECT_EQ(FFormSQLKodAktar(nullptr, &form, QStringLiteral(" ")),
              QString()); // blank: edits without a group
    EXPECT_EQ(FFormSQLKodAktar(nullptr, &form, QStringLiteral("C")), QString());

    TZbAdQuery query;
    query.setSQL(QStringLiteral("SELECT * FROM T WHERE 1=1"));
    // With a query the fragment goes into its SQL after a line break and the return value is
    // empty, so callers must not append the result a second time.
    EXPECT_EQ(FFormSQLKodAktar(&query, &form, QStringLiteral("B")), QString());
    EXPECT_EQ(query.SQL(), QStringLiteral("SELECT * FROM T WHERE 1=1\r\n AND T.SEHIR='Van' \r\n"));
}

// Clearing group A empties only the enabled group A edits: the group B edit and the disabled group
// A edit keep their text.
TEST(FilterCollection, ClearingLeavesDisabledEditsAndOtherGroups) {
    zbtest::ScriptedGenel genel;
    QWidget form;
    auto *a = textEdit(&form, QStringLiteral("EditA"), QStringLiteral("AD"), QStringLiteral("A"),
                       QStringLiteral("x"));
    auto *b = textEdit(&form, QStringLiteral("EditB"), QStringLiteral("AD"), QStringLiteral("B"),
                       QStringLiteral("y"));
    auto *off = textEdit(&form, QStringLiteral("EditC"), QStringLiteral("AD"), QStringLiteral("A"),
                         QStringLiteral("z"));
    // Disabled by its own state, so clearing must pass it by.
    off->setEnabled(false);
    auto *date = new TZbFiltreDateEdit(&form);
    date->SetF_FiltreGrubu(QStringLiteral("A"));
    // Any non-zero date will do; what matters is that clearing brings it back to 0.
    date->SetDate(40610);
    auto *calc = new TZbFiltreCalcEdit(&form);
    calc->SetF_FiltreGrubu(QStringLiteral("A"));
    // A non-zero value so the clearing's effect on the number edit can be seen.
    calc->SetValue(5);
    FFormTemizle(&form, QStringLiteral("A"));
    EXPECT_EQ(a->text(), QString());
    EXPECT_EQ(b->text(), QStringLiteral("y"));
    EXPECT_EQ(off->text(), QStringLiteral("z"));
    EXPECT_EQ(date->Date(), 0);
    EXPECT_FALSE(calc->IsEmpty()); // cleared to 0, the value that asks for nothing
    EXPECT_EQ(calc->Value(), 0);
    EXPECT_EQ(calc->text(), QStringLiteral("0"));
    // A number edit at 0 adds no condition, so being cleared to 0 rather than empty still filters
    // nothing.
    EXPECT_EQ(calc->GetFilterCode({}, QStringLiteral("A")), QString());
    // The empty group clears every enabled filter edit regardless of group, which is why b is
    // emptied now.
    FFormTemizle(&form, QString()); // blank group: every enabled filter edit
    EXPECT_EQ(b->text(), QString());
}

// An edit counts as enabled by its own state: one inside a disabled group box is cleared, a
// disabled one inside an enabled box is not.
TEST(FilterCollection, ClearingLooksAtTheEditsOwnEnabledState) {
    // A group box disabled as a whole makes its children report isEnabled false, so this test
    // tells the edit's own flag apart from the inherited state.
    zbtest::ScriptedGenel genel;
    QWidget form;
    auto *closedBox = new QGroupBox(&form);
    closedBox->setEnabled(false);
    auto *inClosed = textEdit(closedBox, QStringLiteral("EditA"), QStringLiteral("AD"), QStringLiteral("A"),
                              QStringLiteral("x"));
    auto *dateInClosed = new TZbFiltreDateEdit(closedBox);
    dateInClosed->SetF_FiltreGrubu(QStringLiteral("A"));
    dateInClosed->SetDate(40610);
    auto *openBox = new QGroupBox(&form);
    auto *off = textEdit(openBox, QStringLiteral("EditB"), QStringLiteral("AD"), QStringLiteral("A"),
                         QStringLiteral("y"));
    off->setEnabled(false);
    ASSERT_FALSE(inClosed->isEnabled()); // disabled through its box only
    // Clearing empties both edits inside the closed box, yet passes over the edit disabled on its
    // own.
    FFormTemizle(&form, QStringLiteral("A"));
    EXPECT_EQ(inClosed->text(), QString());
    EXPECT_EQ(dateInClosed->Date(), 0);
    EXPECT_EQ(off->text(), QStringLiteral("y"));
}

// A second FFormFiltreBasla while the panel is up adds no panel and keeps the first label text;
// the panel of 300 by 74 is centred in the 700 by 400 form, giving (700-300)/2 = 200 and
// (400-74)/2 = 163.
TEST(FilterCollection, OneIndicatorPanelTheFirstLabelAndActionsByVisibility) {
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.resize(700, 400);
    TActionList actions(&form);
    auto *visible = new QAction(&actions);
    auto *hidden = new QAction(&actions);
    hidden->setVisible(false);
    // Starting disables the form and each visible action of the list for the run.
    FFormFiltreBasla(genel.cmp, &form, &actions, QString());
    FFormFiltreBasla(genel.cmp, &form, &actions, QStringLiteral("İkinci"));
    QList<TPanelFiltreA *> panels = form.findChildren<TPanelFiltreA *>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->objectName(), QStringLiteral("PanelFILTRE"));
    EXPECT_EQ(panels[0]->Label1->text(), QStringLiteral("Lütfen Bekleyiniz..."));
    EXPECT_EQ(panels[0]->geometry(), QRect(200, 163, 300, 74));
    EXPECT_FALSE(form.isEnabled());
    EXPECT_FALSE(visible->isEnabled());
    // The hidden action was skipped when disabling, so once shown again it is still enabled.
    hidden->setVisible(true); // its own state was left alone
    EXPECT_TRUE(hidden->isEnabled());
    hidden->setVisible(false);
    // Ending removes the panel and gives the form and the visible action their enabled state back.
    FFormFiltreBitir(genel.cmp, &form, &actions);
    EXPECT_TRUE(form.findChildren<TPanelFiltreA *>().isEmpty());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(visible->isEnabled());

    // ZbAbort ends the run quietly and gives the data set its controls back.
    TZbAdQuery query;
    // Two nested disables; ZbAbort must undo both, since after it the query reports no disabled
    // controls at all.
    query.disableControls();
    query.disableControls();
    FFormFiltreBasla(genel.cmp, &form, &actions, QString());
    // ZbAbort throws SilentAbort, so code above it unwinds without a message, while the form is
    // enabled again before the throw leaves.
    EXPECT_THROW(ZbAbort(genel.cmp, &form, &actions, &query), SilentAbort);
    EXPECT_FALSE(query.controlsDisabled());
    EXPECT_TRUE(form.isEnabled());
}

// Without authority the audit page (tab 1) is hidden and the three audit columns 1 to 3 of the
// grid too; the ID column 0 stays, and with authority both the tab and the columns show.
TEST(FilterCollection, AuditPageAndColumnsFollowTheUsersAuthority) {
    zbtest::ScriptedGenel genel;
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *page = new QWidget;
    tabs->addTab(new QWidget, QStringLiteral("Liste"));
    tabs->addTab(page, QStringLiteral("Denetim"));
    TMemTable table;
    for (const char *f : {"ID", "KAYDEDEN", "DEGISTIREN", "DEGISTIRME_TARIHI"})
        table.addField(QString::fromLatin1(f), FieldType::String, 10);
    // The grid builds its columns from the open table's fields, one column per field in order.
    table.open();
    TZBRXDBGrid grid(&form);
    grid.SetDataSource(&table);
    genel.cmp.setYetkiliDuzeyi(true);
    FFormYetkiliDuzenle(genel.cmp, page, &grid);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_TRUE(grid.Columns()[1].Visible);
    genel.cmp.setYetkiliDuzeyi(false);
    // The call is repeated after the authority changes, so it must also hide what an earlier call
    // showed.
    FFormYetkiliDuzenle(genel.cmp, page, &grid);
    EXPECT_FALSE(tabs->isTabVisible(1));
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(grid.Columns()[i].Visible) << i;
    EXPECT_TRUE(grid.Columns()[0].Visible);
}

namespace {
// A list form with a custom-filter scroll box.
struct CustomForm {
    // The form's name becomes the ini section these tests read back, and the 300 pixel width of
    // the scroll area is what the expected edit widths below are computed from.
    CustomForm() {
        form.setObjectName(QStringLiteral("TSatisF"));
        form.resize(400, 500);
        scroll = new QScrollArea(&form);
        scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
        scroll->setGeometry(0, 0, 300, 480);
    }
    QWidget form;
    QScrollArea *scroll;
};
} // namespace

// One custom filter box per field type: a box is 45 high for a single row of edits and 63 for two,
// its edits are named from the field with '.' turned into '_', and a boolean field gets no edit at
// all.
TEST(CustomFilters, EditsByFieldTypeWithNamesTagsAndHeights) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    CustomForm f;
    struct Case {
        FieldType type;
        const char *field;
        int height;
        // Expected object names in the order the edits are children of the box; the first one
        // alone carries Tag 1112.
        QStringList names; // Tag 1112 first
    };
    // Integer and the date and time kinds get a second row numbered _2, SmallInt gets one row, and
    // a timestamp gets a date edit and a time edit in each row.
    const Case cases[] = {
        {FieldType::WideString, "T.ADI", 45, {"ZbFiltre_T_ADI"}},
        {FieldType::Integer, "T.NO", 63, {"ZbFiltreCalc_T_NO_1", "ZbFiltreCalc_T_NO_2"}},
        {FieldType::SmallInt, "T.SIRA", 45, {"ZbFiltreCalc_T_SIRA_1"}},
        {FieldType::TimeStamp,
         "T.ZAMAN",
         63,
         {"ZbFiltreD_T_ZAMAN_1", "ZbFiltreT_T_ZAMAN_1", "ZbFiltreD_T_ZAMAN_2", "ZbFiltreT_T_ZAMAN_2"}},
        {FieldType::Date, "T.GUN", 63, {"ZbFiltreD_T_GUN_1", "ZbFiltreD_T_GUN_2"}},
        {FieldType::Time, "T.SAAT", 63, {"ZbFiltreT_T_SAAT_1", "ZbFiltreT_T_SAAT_2"}},
        {FieldType::Boolean, "T.AKTIF", 45, {}},
    };
    for (const Case &c : cases) {
        // Every box is owned by the form even though the scroll area is its widget parent, so a
        // form-wide walk over owned components reaches it.
        QGroupBox *box =
            FFormOzelFiltreCreate(genel.cmp, QStringLiteral("Başlık"), QString::fromLatin1(c.field), c.type,
                                  f.scroll, nullptr, QStringLiteral("A"));
        EXPECT_EQ(box->height(), c.height) << c.field;
        EXPECT_EQ(box->property("Tag").toInt(), 1111);
        EXPECT_EQ(componentOwner(box), &f.form);
        QStringList names;
        // Only direct children of the box that have an F_FieldName property count as filter edits;
        // labels and other helpers are passed over.
        for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->metaObject()->indexOfProperty("F_FieldName") >= 0)
                names << w->objectName();
        QStringList expected;
        for (const QString &n : c.names)
            expected << n;
        EXPECT_EQ(names, expected) << c.field;
        for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->metaObject()->indexOfProperty("F_FieldName") < 0)
                continue;
            // Tag 1112 is on exactly one edit, the first listed for the field.
            EXPECT_EQ(w->property("Tag").toInt() == 1112, w->objectName() == expected.first())
                << w->objectName().toStdString();
            // Every edit FFormOzelFiltreCreate makes is marked customized and joins the group
            // passed in.
            EXPECT_TRUE(w->property("F_Customized").toBool());
            EXPECT_EQ(w->property("F_FiltreGrubu").toString(), QStringLiteral("A"));
        }
    }
    // The date and time edits of the timestamp's first row point at each other both ways.
    auto *d1 = f.form.findChild<TZbFiltreDateEdit *>(QStringLiteral("ZbFiltreD_T_ZAMAN_1"));
    auto *t1 = f.form.findChild<TZbFiltreTimeEdit *>(QStringLiteral("ZbFiltreT_T_ZAMAN_1"));
    ASSERT_TRUE(d1 && t1);
    EXPECT_EQ(d1->F_ZbFltTimeEdit(), t1);
    EXPECT_EQ(t1->F_ZbFltDateEdit(), d1);
    // Edits are laid out from the scroll width: the time edit starts at 300-75 = 225 and the date
    // edit is 300-90 = 210 wide.
    EXPECT_EQ(t1->geometry(), QRect(300 - 75, 15, 45, 21));
    EXPECT_EQ(d1->width(), 300 - 90);
    auto *n2 = f.form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_T_NO_2"));
    // The second row of an integer field compares with less or equal, so the two rows together
    // bound a range.
    EXPECT_EQ(n2->F_FilterType(), Filtre::dftKucukEsit);

    // The boolean field's box is written to no file; the others are, in the form's order.
    FFormOzelKriterKaydet(genel.cmp, &f.form);
    IniFile ini(genel.cmp.IniDizini() + kCustomFieldFile);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.keys(QStringLiteral("TSatisF")),
              QStringList({QStringLiteral("ZbFiltre_T_ADI"), QStringLiteral("ZbFiltreCalc_T_NO_1"),
                           QStringLiteral("ZbFiltreCalc_T_SIRA_1"), QStringLiteral("ZbFiltreD_T_ZAMAN_1"),
                           QStringLiteral("ZbFiltreD_T_GUN_1"), QStringLiteral("ZbFiltreT_T_SAAT_1")}));
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF"), QStringLiteral("ZbFiltre_T_ADI")),
              QStringLiteral("T.ADI"));
    // FFormFiltreFree takes the custom boxes and their edits off the form entirely.
    FFormFiltreFree(&f.form);
    EXPECT_TRUE(f.form.findChildren<QGroupBox *>().isEmpty());
    EXPECT_TRUE(f.form.findChildren<TZbFiltreEdit *>().isEmpty());
}

// The number edits of a float field keep two decimals and show the number by ",0.00"; those of
// the other number fields take whole numbers. All start at 0, show every decimal place and have no
// calculator button.
TEST(CustomFilters, NumberEditsByFieldType) {
    // The expected texts put '.' between thousands and ',' before decimals, so 1234.567 shows as
    // "1.234,57" for a float and is rounded to 1235 for the whole-number types.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    CustomForm f;
    struct Case {
        FieldType type;
        const char *field;
        int decimals;
        const char *format;
        const char *atStart;   // the edit as made
        const char *withValue; // after SetValue(1234.567)
    };
    const Case cases[] = {
        {FieldType::Float, "T.FIYAT", 2, ",0.00", "0,00", "1.234,57"},
        {FieldType::Integer, "T.NO", 0, "", "0", "1235"},
        {FieldType::LargeInt, "T.BUYUK", 0, "", "0", "1235"},
        {FieldType::SmallInt, "T.SIRA", 0, "", "0", "1235"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // No group is given, so these edits are found by name alone.
        FFormOzelFiltreCreate(genel.cmp, QStringLiteral("Başlık"), QString::fromLatin1(c.field), c.type,
                              f.scroll, nullptr, {});
        const QString prefix =
            QStringLiteral("ZbFiltreCalc_") + QString::fromLatin1(c.field).replace(u'.', u'_');
        // SmallInt fields get a single row, as in the previous test; the others here get two.
        const int rows = c.type == FieldType::SmallInt ? 1 : 2;
        for (int row = 1; row <= rows; ++row) {
            auto *e = f.form.findChild<TZbFiltreCalcEdit *>(prefix + QStringLiteral("_%1").arg(row));
            ASSERT_TRUE(e) << row;
            EXPECT_EQ(e->DecimalPlaces(), c.decimals);
            EXPECT_EQ(e->DisplayFormat(), QString::fromLatin1(c.format));
            EXPECT_TRUE(e->DecimalPlacesAlwaysShown());
            EXPECT_FALSE(e->ShowButton());
            EXPECT_TRUE(e->Button()->isHidden());
            EXPECT_FALSE(e->IsEmpty());
            EXPECT_EQ(e->text(), QString::fromLatin1(c.atStart));
            // The starting 0 is no empty edit, yet it adds no condition to the filter.
            EXPECT_EQ(e->GetFilterCode({}, {}), QString()); // 0 asks for nothing
            e->SetValue(1234.567);
            EXPECT_EQ(e->text(), QString::fromLatin1(c.withValue));
        }
    }
}

// Comparisons are stored as numbers under each edit's name in the form's section; IS NULL (stored
// as 10) is not restored, and any value that does not name a comparison is passed over.
TEST(CustomFilters, ComparisonsRestoredExceptNullTestsAndValuesOutOfRange) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    CustomForm f;
    FFormOzelFiltreCreate(genel.cmp, QStringLiteral("Adı"), QStringLiteral("T.ADI"), FieldType::String,
                          f.scroll, nullptr, {});
    FFormOzelFiltreCreate(genel.cmp, QStringLiteral("Şehir"), QStringLiteral("T.SEHIR"), FieldType::String,
                          f.scroll, nullptr, {});
    FFormOzelFiltreCreate(genel.cmp, QStringLiteral("No"), QStringLiteral("T.NO"), FieldType::Integer,
                          f.scroll, nullptr, {});
    auto *adi = f.form.findChild<TZbFiltreEdit *>(QStringLiteral("ZbFiltre_T_ADI"));
    auto *sehir = f.form.findChild<TZbFiltreEdit *>(QStringLiteral("ZbFiltre_T_SEHIR"));
    auto *no1 = f.form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_T_NO_1"));
    // Three comparisons that differ from what each edit starts with, so the save has something to
    // record.
    adi->SetF_FilterType(Filtre::ftIsNull);
    sehir->SetF_FilterType(Filtre::ftLike2);
    no1->SetF_FilterType(Filtre::dftBuyuk);
    FFormOzellestirmeKaydet(genel.cmp, &f.form);
    const QString path = genel.cmp.IniDizini() + kCustomCriteriaFile;
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF"), QStringLiteral("ZbFiltre_T_ADI")),
              QStringLiteral("10"));
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF"), QStringLiteral("ZbFiltre_T_SEHIR")),
              QStringLiteral("8"));

    // Reset to plain equality so the load below is seen to change them.
    adi->SetF_FilterType(Filtre::ftEsit);
    sehir->SetF_FilterType(Filtre::ftEsit);
    no1->SetF_FilterType(Filtre::dftEsit);
    // A damaged value (out of range, negative, not a number) is ignored, never cast.
    ini.writeString(QStringLiteral("TSatisF"), QStringLiteral("ZbFiltreCalc_T_NO_2"), QStringLiteral("42"));
    ASSERT_TRUE(ini.save());
    FFormOzellestirmeYukle(genel.cmp, &f.form);
    // The saved IS NULL does not come back, so a reloaded form never filters on empty values
    // unasked.
    EXPECT_EQ(adi->F_FilterType(), Filtre::ftEsit); // IS NULL is not restored
    EXPECT_EQ(sehir->F_FilterType(), Filtre::ftLike2);
    EXPECT_EQ(no1->F_FilterType(), Filtre::dftBuyuk);
    EXPECT_EQ(f.form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_T_NO_2"))->F_FilterType(),
              Filtre::dftKucukEsit);
    // Each bad value in turn must leave the edit at the Like2 restored just before, so loading
    // never turns text into a comparison it does not name.
    for (const char *bad : {"12", "-1", "x"}) {
        ini.writeString(QStringLiteral("TSatisF"), QStringLiteral("ZbFiltre_T_SEHIR"),
                        QString::fromLatin1(bad));
        ASSERT_TRUE(ini.save());
        FFormOzellestirmeYukle(genel.cmp, &f.form);
        EXPECT_EQ(sehir->F_FilterType(), Filtre::ftLike2) << bad;
    }
}

namespace {
TMemTable *sortTable(QObject *parent, bool twoAliases) {
    auto *t = new TMemTable(parent);
    QList<FieldDef> defs{{QStringLiteral("NO"), FieldType::Integer, 0, QStringLiteral("T.NO")},
                         {QStringLiteral("AD"), FieldType::String, 30, QStringLiteral("T.AD")},
                         {QStringLiteral("NOT_"), FieldType::Memo, 0, QStringLiteral("T.NOT_")},
                         {QStringLiteral("RESIM"), FieldType::Blob, 0, QStringLiteral("T.RESIM")},
                         {QStringLiteral("HESAP"), FieldType::String, 10, QString()}};
    if (twoAliases)
        defs << FieldDef(QStringLiteral("SNO"), FieldType::Integer, 0, QStringLiteral("ST.NO"));
    t->setFieldDefs(defs);
    t->open();
    return t;
}

// A form with one tab, so the sort page can be inserted in front of it or after it.
struct SortForm {
    SortForm() {
        form.setObjectName(QStringLiteral("TSatisF"));
        tabs = new QTabWidget(&form);
        tabs->addTab(new QWidget, QStringLiteral("Liste"));
    }
    TFR_FiltreSiralama *frame() {
        // The sort frame is looked up by its object name, which CreateFilterSortPage gives it.
        return form.findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1"));
    }
    QWidget form;
    QTabWidget *tabs;
};
} // namespace

TEST(SortFrame, CombosFromTheDataSetOrderByLineAndRepeatedFieldsOnce) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    SortForm f;
    // The page is put at index 0, so the tab text at 0 is the sort page's; its frame is owned by
    // the form.
    QWidget *sheet = CreateFilterSortPage(genel.cmp, f.tabs, 0, nullptr);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("TabSIRA"));
    EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("Sıralama"));
    ASSERT_TRUE(f.frame());
    EXPECT_EQ(componentOwner(f.frame()), &f.form);
    auto &combos = f.frame()->Combos;

    std::unique_ptr<TMemTable> one(sortTable(nullptr, false));
    // Each combo starts with a blank field shown as "Yok", then the sortable origins in
    // alphabetical order; memo, blob and the field without an origin are left out.
    FFormSiralamaComboAktar(genel.cmp, one.get(), combos);
    EXPECT_EQ(combos[0]->FieldList(),
              QStringList({QString(), QStringLiteral("T.AD"), QStringLiteral("T.NO")}));
    EXPECT_EQ(combos[0]->itemText(0), QStringLiteral("Yok"));
    // All combos get the same list.
    EXPECT_EQ(combos[4]->FieldList(), combos[0]->FieldList());
    std::unique_ptr<TMemTable> two(sortTable(nullptr, true));
    // Filling again replaces the lists; with fields from two aliases each item shows its alias in
    // parentheses.
    FFormSiralamaComboAktar(genel.cmp, two.get(), combos);
    EXPECT_EQ(combos[1]->itemText(1), QStringLiteral("ST.NO (ST)"));
    EXPECT_EQ(combos[1]->itemText(2), QStringLiteral("T.AD (T)"));

    TZbAdQuery query;
    query.setSQL(QStringLiteral("SELECT * FROM T"));
    // With no combo chosen nothing is returned and nothing is added to the SQL.
    EXPECT_EQ(FFormSiralamaSQLAktar(&f.form, &query, {}), QString()); // nothing chosen
    combos[0]->setCurrentIndex(int(combos[0]->FieldList().indexOf(QStringLiteral("T.AD"))));
    f.frame()->Checks[0]->setChecked(true);
    combos[1]->setCurrentIndex(int(combos[1]->FieldList().indexOf(QStringLiteral("T.NO"))));
    combos[2]->setCurrentIndex(int(combos[2]->FieldList().indexOf(QStringLiteral("T.AD"))));
    // T.AD descending, then T.NO; the third combo repeats T.AD, which is dropped because a field
    // is sorted by its first choice only. The clause has two spaces after ORDER BY.
    EXPECT_EQ(FFormSiralamaSQLAktar(&f.form, &query, {}), QStringLiteral("ORDER BY  T.AD DESC, T.NO"));
    // The clause also goes into the query's SQL after a line break.
    EXPECT_EQ(query.SQL(), QStringLiteral("SELECT * FROM T\r\nORDER BY  T.AD DESC, T.NO\r\n"));
    // A field whose name ends another's is still its own field.
    combos[0]->setCurrentIndex(int(combos[0]->FieldList().indexOf(QStringLiteral("ST.NO"))));
    f.frame()->Checks[0]->setChecked(false);
    combos[2]->setCurrentIndex(0);
    // Without a query nothing is returned even with fields chosen.
    EXPECT_EQ(FFormSiralamaSQLAktar(&f.form, nullptr, {}), QString()); // no query: nothing
    query.setSQL({});
    // The cleared SQL leaves only the returned clause to check: ST.NO and T.NO are both kept, so
    // the repeat check compares whole names.
    EXPECT_EQ(FFormSiralamaSQLAktar(&f.form, &query, {}), QStringLiteral("ORDER BY  ST.NO, T.NO"));
}

// FFormAyarKaydet writes the sort choices as a fixed-size record of 541 bytes keyed by the prefix
// and the frame's class name, and a second save overwrites that record rather than adding one.
TEST(SortFrame, RecordSavedInPlaceAndLoadedBackWithYokForFormsWithout) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    SortForm f;
    CreateFilterSortPage(genel.cmp, f.tabs, -1, nullptr);
    std::unique_ptr<TMemTable> table(sortTable(nullptr, false));
    // No record exists yet, so loading leaves every combo at its blank first entry.
    FFormAyarYukle(genel.cmp, &f.form, {}, {}, table.get(), nullptr, QStringLiteral("P"));
    auto &combos = f.frame()->Combos;
    for (auto *c : combos)
        EXPECT_EQ(c->currentIndex(), 0);
    // Index 2 is T.NO and index 1 is T.AD in the alphabetical list built from sortTable.
    combos[0]->setCurrentIndex(2); // T.NO
    f.frame()->Checks[0]->setChecked(true);
    combos[3]->setCurrentIndex(1); // T.AD
    FFormAyarKaydet(genel.cmp, &f.form, QStringLiteral("P"));
    const QString path = genel.cmp.IniDizini() + kFilterSortFileName;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The offsets below hold the first and the fourth combo's fields and the record's last five
    // bytes.
    ASSERT_EQ(bytes.size(), 541);
    EXPECT_EQ(bytes.mid(0, 20), QByteArray("\x13PTFR_FiltreSiralama"));
    EXPECT_EQ(bytes.mid(31, 5), QByteArray("\x04T.NO"));
    EXPECT_EQ(bytes.mid(334, 5), QByteArray("\x04T.AD"));
    EXPECT_EQ(bytes.mid(536, 5), QByteArray("\x01\x00\x00\x00\x00", 5));

    // The choices are undone so that the load is seen to bring them back.
    combos[0]->setCurrentIndex(0);
    f.frame()->Checks[0]->setChecked(false);
    FFormAyarYukle(genel.cmp, &f.form, {}, {}, table.get(), nullptr, QStringLiteral("P"));
    EXPECT_EQ(combos[0]->CurrentFieldName(), QStringLiteral("T.NO"));
    EXPECT_TRUE(f.frame()->Checks[0]->isChecked());
    EXPECT_EQ(combos[3]->CurrentFieldName(), QStringLiteral("T.AD"));
    FFormAyarKaydet(genel.cmp, &f.form, QStringLiteral("P"));
    // Saving the same choices again leaves the size at 541, so the record was rewritten in place.
    EXPECT_EQ(QFileInfo(path).size(), 541); // the same record, in place
}

// A FIFO under the sort file's name held every sort routine for good in its open. Each of them now
// raises at once that the file cannot be read, and leaves it as it is.
TEST(SortFrame, ASortFileThatIsAFifoIsReportedAndNeverWaitedFor) {
    // Each of the four sort routines, when the sort file's path is a FIFO, must return at once
    // with a FileError naming the path and saying it is no normal file, and must leave the FIFO in
    // place.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    SortForm f;
    CreateFilterSortPage(genel.cmp, f.tabs, -1, nullptr);
    std::unique_ptr<TMemTable> table(sortTable(nullptr, false));
    TFR_FiltreSiralama *frame = f.frame();
    ASSERT_TRUE(frame);
    const QString path = genel.cmp.IniDizini() + kFilterSortFileName;
    ASSERT_TRUE(QDir().mkpath(genel.cmp.IniDizini()));
    // Mode 0600 makes the FIFO readable and writable by the test user, so an open that did not
    // check the file type would block waiting for the other end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const struct {
        const char *what;
        std::function<void()> call;
    } calls[] = {
        {"FFormSiralamaYukle",
         [&] { FFormSiralamaYukle(genel.cmp, frame, frame->Combos, frame->Checks, QStringLiteral("P")); }},
        {"FFormSiralamaKaydet",
         [&] { FFormSiralamaKaydet(genel.cmp, frame, frame->Combos, frame->Checks, QStringLiteral("P")); }},
        {"FFormAyarYukle",
         [&] { FFormAyarYukle(genel.cmp, &f.form, {}, {}, table.get(), nullptr, QStringLiteral("P")); }},
        {"FFormAyarKaydet", [&] { FFormAyarKaydet(genel.cmp, &f.form, QStringLiteral("P")); }},
    };
    // The calls run one after another on the same FIFO, so each is also checked against a FIFO
    // that the calls before it left behind.
    for (const auto &c : calls) {
        SCOPED_TRACE(c.what);
        QString message;
        // The call runs under a time bound and the test fails instead of hanging if it does not
        // return; the path is passed along with it.
        ASSERT_TRUE(zbtest::finishesInTimeHere(
            [&] {
                try {
                    c.call();
                } catch (const FileError &e) {
                    // Only FileError is caught; if nothing is thrown the message stays empty and
                    // both checks below fail.
                    message = e.message();
                }
            },
            {path}));
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Normal bir dosya değil"))) << message.toStdString();
        struct stat st {};
        // lstat reads the path itself, so the check proves the FIFO was neither replaced nor
        // followed.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// A criteria set is saved under "form|name" with one key per filled edit: blank text, a negative
// number and a fixed date are left out, and a date typed as the today placeholder is stored as
// "Date".
TEST(CriteriaSets, SavedUnderANameLoadedListedAndDeleted) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.setObjectName(QStringLiteral("TSatisF"));
    auto *text =
        textEdit(&form, QStringLiteral("EditAD"), QStringLiteral("AD"), {}, QStringLiteral("Ali;Veli"));
    auto *blank = textEdit(&form, QStringLiteral("EditBOS"), QStringLiteral("AD"), {}, QStringLiteral("   "));
    auto *calc = new TZbFiltreCalcEdit(&form);
    calc->setObjectName(QStringLiteral("CalcTUTAR"));
    calc->SetValue(12.5);
    auto *neg = new TZbFiltreCalcEdit(&form);
    neg->setObjectName(QStringLiteral("CalcNEG"));
    neg->SetValue(-3);
    auto *today = new TZbFiltreDateEdit(&form);
    today->setObjectName(QStringLiteral("DateBUGUN"));
    // Typing the eight ones gives the placeholder in the edit's '.' form, the same text
    // todayPlaceholder gives with '.'.
    QTest::keyClicks(today, QStringLiteral("11111111")); // typed as the user types it
    ASSERT_EQ(today->Text(), QStringLiteral("11.11.1111"));
    auto *fixed = new TZbFiltreDateEdit(&form);
    fixed->setObjectName(QStringLiteral("DateSABIT"));
    fixed->SetDate(40610);
    auto *clear = new QAction(&form);
    clear->setObjectName(QStringLiteral("TemizleA"));
    int cleared = 0;
    // The form's TemizleA action is what loading triggers before it fills the edits, so its run
    // count shows that step.
    QObject::connect(clear, &QAction::triggered, [&] {
        ++cleared;
        FFormTemizle(&form, {});
    });
    const QString file = dir.file(QStringLiteral("Kriter.ini"));

    ASSERT_EQ(todayPlaceholder(u'/'), QStringLiteral("11/11/1111"));
    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), QStringLiteral("Ocak"));
    // The name prompt allows at most 255 characters, and the section name is returned.
    EXPECT_EQ(FFormPopupKriteriKaydet(genel.cmp, &form, file, {}), QStringLiteral("TSatisF|Ocak"));
    EXPECT_EQ(genel.prompt->shownTextPrompts().value(0).maxLength, 255);
    IniFile ini(file);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(
        ini.keys(QStringLiteral("TSatisF|Ocak")),
        QStringList({QStringLiteral("EditAD"), QStringLiteral("CalcTUTAR"), QStringLiteral("DateBUGUN")}));
    // Numbers are stored with '.' as the decimal mark, not as the edit displays them.
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF|Ocak"), QStringLiteral("CalcTUTAR")),
              QStringLiteral("12.5"));
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF|Ocak"), QStringLiteral("DateBUGUN")),
              QStringLiteral("Date"));

    // Over an existing set, answering No changes nothing; cancelling the name or a blank name
    // writes nothing.
    const QString before = iniText(file);
    // The edit is changed so that any write into the existing set would show in the file text.
    text->setText(QStringLiteral("Başka"));
    // Saving over a chosen set asks first; No returns an empty name and writes nothing.
    genel.prompt->expect(QStringLiteral("Seçilen kayıt değiştirilsin mi?"), IdNo);
    EXPECT_EQ(FFormPopupKriteriKaydet(genel.cmp, &form, file, QStringLiteral("TSatisF|Ocak")), QString());
    // Cancelling the name prompt gives an empty name and no write.
    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), std::nullopt);
    EXPECT_EQ(FFormPopupKriteriKaydet(genel.cmp, &form, file, {}), QString());
    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), QStringLiteral("  "));
    genel.prompt->expect(QStringLiteral("Geçersiz kayıt adı."));
    // A name of blanks shows a message and ends in SilentAbort, again without writing.
    EXPECT_THROW(FFormPopupKriteriKaydet(genel.cmp, &form, file, {}), SilentAbort);
    EXPECT_EQ(iniText(file), before);

    // Loading on another day shows that day; the fixed date edit and the blank edit keep what the
    // clearing left; a line for a component the form no longer has is ignored.
    ini.writeString(QStringLiteral("TSatisF|Ocak"), QStringLiteral("EditGITTI"), QStringLiteral("x"));
    ASSERT_TRUE(ini.save());
    // The injected clock makes the stored "Date" resolve to a known day.
    today->setToday([] { return QDate(2011, 3, 12); });
    // Loading triggers TemizleA once, then fills only the stored keys, so edits without a key keep
    // the cleared state: blank text, 0 for numbers and 0 for the fixed date.
    FFormPopupKriteriYukle(genel.cmp, &form, file, QStringLiteral("TSatisF|Ocak"));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(text->text(), QStringLiteral("Ali;Veli"));
    EXPECT_EQ(blank->text(), QString());
    EXPECT_DOUBLE_EQ(calc->Value(), 12.5);
    EXPECT_FALSE(neg->IsEmpty()); // not stored: left at the clearing's 0
    EXPECT_EQ(neg->Value(), 0);
    EXPECT_EQ(today->date(), QDate(2011, 3, 12));
    EXPECT_EQ(fixed->Date(), 0);

    // Only the one section exists, so none of the refused saves above left an empty one behind.
    EXPECT_EQ(iniSections(file), QStringList{QStringLiteral("TSatisF|Ocak")});
    EXPECT_TRUE(genel.prompt->allAnswered());
}

// A set named with blanks around its name is stored without them and loads, under the name the
// save returned or the one typed.
TEST(CriteriaSets, ANameWithATrailingBlankLoads) {
    // The typed name "Şubat " loses its trailing blank; loading under either spelling finds the
    // same section and only the trimmed section is written.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.setObjectName(QStringLiteral("TSatisF"));
    auto *text = textEdit(&form, QStringLiteral("EditAD"), QStringLiteral("AD"), {}, QStringLiteral("Ali"));
    const QString file = dir.file(QStringLiteral("Kriter.ini"));
    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), QStringLiteral("Şubat "));
    const QString section = FFormPopupKriteriKaydet(genel.cmp, &form, file, {});
    EXPECT_EQ(section, QStringLiteral("TSatisF|Şubat"));
    for (const QString &name : {section, QStringLiteral("TSatisF|Şubat ")}) {
        // The edit is emptied before each load so the load alone puts the text back.
        text->setText(QString());
        FFormPopupKriteriYukle(genel.cmp, &form, file, name);
        EXPECT_EQ(text->text(), QStringLiteral("Ali")) << name.toStdString();
    }
    EXPECT_EQ(iniSections(file), QStringList{QStringLiteral("TSatisF|Şubat")});
    EXPECT_TRUE(genel.prompt->allAnswered());
}

// The form's ComboOZEL: its change handler runs once at every load, also when the loaded choice
// is the one it had.
TEST(CustomFilters, TheComboOzelHandlerRunsAtEveryLoad) {
    // ComboOZEL is filled from the fields combo without its blank entry (3 items give 2), its
    // choice is taken from the stored "Value" origin, and currentIndexChanged is raised at every
    // load even when the index is unchanged.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.setObjectName(QStringLiteral("TSatisF"));
    auto *combo = new TZbLangComboBox(&form);
    combo->setObjectName(QStringLiteral("ComboOZEL"));
    TZbLangComboBox fields;
    // Item texts and field origins are kept in two parallel lists; the origin is what "Value" is
    // matched against.
    fields.addItems({QString(), QStringLiteral("Adı"), QStringLiteral("Şehir")});
    fields.SetFieldList({QString(), QStringLiteral("T.ADI"), QStringLiteral("T.SEHIR")});
    QList<int> handled;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&](int index) { handled << index; });
    IniFile ini(genel.cmp.IniDizini() + kCustomCriteriaFile);
    ini.writeString(QStringLiteral("TSatisF"), QStringLiteral("Value"), QStringLiteral("T.ADI"));
    ASSERT_TRUE(ini.save());
    FFormOzelKriterYukle(genel.cmp, &form, &fields, {}, nullptr, nullptr, {});
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->CurrentFieldName(), QStringLiteral("T.ADI"));
    EXPECT_EQ(handled, QList<int>{0});
    // Loaded again: the same choice, the handler runs again.
    FFormOzelKriterYukle(genel.cmp, &form, &fields, {}, nullptr, nullptr, {});
    // With no fields combo the ComboOZEL keeps the items it already has and only its choice is
    // loaded.
    FFormOzelKriterYukle(genel.cmp, &form, nullptr, {}, nullptr, nullptr, {});
    EXPECT_EQ(handled, QList<int>({0, 0, 0}));
    ini.writeString(QStringLiteral("TSatisF"), QStringLiteral("Value"), QStringLiteral("T.SEHIR"));
    ASSERT_TRUE(ini.save());
    // A different stored origin moves the choice to index 1.
    FFormOzelKriterYukle(genel.cmp, &form, nullptr, {}, nullptr, nullptr, {});
    EXPECT_EQ(handled, QList<int>({0, 0, 0, 1}));
}

// Two list forms shown as MDI children keep their settings apart, each under its own name.
TEST(FormRoutines, MdiChildFormsKeyTheirSettingsByTheirOwnName) {
    // Plain QWidget forms inside MDI subwindows; each still yields its own object name as settings
    // name, so the two forms do not share a file.
    QMdiArea area;
    auto *satis = new QWidget;
    satis->setObjectName(QStringLiteral("TSatisF"));
    auto *alis = new QWidget;
    alis->setObjectName(QStringLiteral("TAlisF"));
    area.addSubWindow(satis);
    area.addSubWindow(alis);
    EXPECT_EQ(SettingsClassName(satis), QStringLiteral("TSatisF"));
    EXPECT_EQ(SettingsClassName(alis), QStringLiteral("TAlisF"));
    // A widget inside a form is no form: its class names it.
    auto *inner = new QWidget(satis);
    inner->setObjectName(QStringLiteral("Panel1"));
    EXPECT_EQ(SettingsClassName(inner), QStringLiteral("QWidget"));
}

namespace listformtest {

// List forms of their own classes, named as their designers named them.
class TSatisF : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class TAlisF : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace listformtest

// The files of a form's settings are keyed by its class name, as the earlier version keyed them,
// not by the form's name; a second window of a class that keeps its own record adds its suffix.
TEST(FormRoutines, FormsKeyTheirSettingsByTheirClassName) {
    // A form of its own class is keyed by the class name TSatisF, not by its object name SatisF:
    // placement file, comparison section, criteria section and grid layout name all use it.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    listformtest::TSatisF satis;
    satis.setObjectName(QStringLiteral("SatisF"));
    EXPECT_EQ(SettingsClassName(&satis), QStringLiteral("TSatisF"));

    // A geometry to save, so the placement file is written.
    satis.setGeometry(40, 50, 320, 240);
    FormPlacementKaydet(genel.cmp, &satis);
    EXPECT_TRUE(QFile::exists(genel.cmp.FormAyarDizini() + QStringLiteral("TSatisF.ini")));
    EXPECT_FALSE(QFile::exists(genel.cmp.FormAyarDizini() + QStringLiteral("SatisF.ini")));

    auto *edit = textEdit(&satis, QStringLiteral("EditAD"), QStringLiteral("T.AD"), {}, {});
    // Marked customized like the edits FFormOzelFiltreCreate makes; the Like2 comparison is stored
    // as 8 under the class's section.
    edit->SetF_Customized(true);
    edit->SetF_FilterType(Filtre::ftLike2);
    FFormOzellestirmeKaydet(genel.cmp, &satis);
    IniFile ini(genel.cmp.IniDizini() + kCustomCriteriaFile);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(QStringLiteral("TSatisF"), QStringLiteral("EditAD")), QStringLiteral("8"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("SatisF")));

    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), QStringLiteral("Ocak"));
    EXPECT_EQ(FFormPopupKriteriKaydet(genel.cmp, &satis, dir.file(QStringLiteral("Kriter.ini")), {}),
              QStringLiteral("TSatisF|Ocak"));
    EXPECT_TRUE(genel.prompt->allAnswered());

    TZBRXDBGrid grid(&satis);
    grid.setObjectName(QStringLiteral("RxDBGrid1"));
    // A grid's layout name is the settings name joined to the grid's object name with '_'.
    EXPECT_EQ(grid.LayoutBaseName(), QStringLiteral("TSatisF_RxDBGrid1"));

    // As MDI children: each class under its name; a second window named with a suffix shares it.
    QMdiArea area;
    // The number suffix of the object name plays no part, since the class name is taken.
    auto *second = new listformtest::TSatisF;
    second->setObjectName(QStringLiteral("SatisF_2"));
    auto *alis = new listformtest::TAlisF;
    alis->setObjectName(QStringLiteral("AlisF"));
    area.addSubWindow(second);
    area.addSubWindow(alis);
    EXPECT_EQ(SettingsClassName(second), QStringLiteral("TSatisF"));
    EXPECT_EQ(SettingsClassName(alis), QStringLiteral("TAlisF"));
}

// Two windows of one class, the second named with a number suffix: what one of them stores (its
// placement, its comparisons, a criteria set, its sort record, its grid's layout file) the other
// finds, under the class name alone.
TEST(FormRoutines, ANumberedWindowSharesTheSettingsOfItsClass) {
    // What one window of TSatisF saves, the other window of the same class reads back, for each
    // kind of setting in turn.
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    listformtest::TSatisF first;
    first.setObjectName(QStringLiteral("SatisF"));
    listformtest::TSatisF second;
    second.setObjectName(QStringLiteral("SatisF_2"));
    EXPECT_EQ(SettingsClassName(&second), QStringLiteral("TSatisF"));

    // Placement.
    second.setGeometry(60, 70, 333, 222);
    FormPlacementKaydet(genel.cmp, &second);
    EXPECT_TRUE(QFile::exists(genel.cmp.FormAyarDizini() + QStringLiteral("TSatisF.ini")));
    // CreateJvStorage finds the file the second window wrote and gives the first its size of 333
    // by 222.
    ASSERT_TRUE(CreateJvStorage(genel.cmp, &first));
    EXPECT_EQ(first.size(), QSize(333, 222));

    // The comparisons of the filter edits.
    auto *stored = textEdit(&second, QStringLiteral("EditAD"), QStringLiteral("T.AD"), {}, {});
    stored->SetF_Customized(true);
    stored->SetF_FilterType(Filtre::ftLike2);
    FFormOzellestirmeKaydet(genel.cmp, &second);
    // The first window's own edit of the same name receives the comparison the second window
    // stored.
    auto *loaded = textEdit(&first, QStringLiteral("EditAD"), QStringLiteral("T.AD"), {}, {});
    loaded->SetF_Customized(true);
    FFormOzellestirmeYukle(genel.cmp, &first);
    EXPECT_EQ(loaded->F_FilterType(), Filtre::ftLike2);

    // A criteria set.
    stored->setText(QStringLiteral("Ali"));
    const QString criteria = dir.file(QStringLiteral("Kriter.ini"));
    genel.prompt->expectText(QStringLiteral("Kayıt Adı"), QStringLiteral("Ocak"));
    EXPECT_EQ(FFormPopupKriteriKaydet(genel.cmp, &second, criteria, {}), QStringLiteral("TSatisF|Ocak"));
    EXPECT_TRUE(genel.prompt->allAnswered());
    EXPECT_EQ(iniSections(criteria), QStringList{QStringLiteral("TSatisF|Ocak")});
    FFormPopupKriteriYukle(genel.cmp, &first, criteria, QStringLiteral("TSatisF|Ocak"));
    EXPECT_EQ(loaded->text(), QStringLiteral("Ali"));

    // The sort record of a form that holds its sort combos itself.
    const auto sortControls = [](QWidget *form, QList<TZbLangComboBox *> &combos,
                                 QList<QCheckBox *> &checks) {
        for (int i = 1; i <= 5; ++i) {
            auto *combo = new TZbLangComboBox(form);
            combo->setObjectName(QStringLiteral("ComboSIRA%1").arg(i));
            combo->addItems({QStringLiteral("Yok"), QStringLiteral("No"), QStringLiteral("Ad")});
            combo->SetFieldList({QString(), QStringLiteral("T.NO"), QStringLiteral("T.AD")});
            combos.append(combo);
            auto *check = new QCheckBox(form);
            check->setObjectName(QStringLiteral("CheckTERS%1").arg(i));
            checks.append(check);
        }
    };
    QList<TZbLangComboBox *> secondCombos, firstCombos;
    QList<QCheckBox *> secondChecks, firstChecks;
    sortControls(&second, secondCombos, secondChecks);
    sortControls(&first, firstCombos, firstChecks);
    // Index 2 is T.AD, checked for descending order.
    secondCombos[0]->setCurrentIndex(2);
    secondChecks[0]->setChecked(true);
    // Saved under prefix P by one window and loaded under the same prefix by the other.
    FFormSiralamaKaydet(genel.cmp, &second, secondCombos, secondChecks, QStringLiteral("P"));
    FFormSiralamaYukle(genel.cmp, &first, firstCombos, firstChecks, QStringLiteral("P"));
    EXPECT_EQ(firstCombos[0]->CurrentFieldName(), QStringLiteral("T.AD"));
    EXPECT_TRUE(firstChecks[0]->isChecked());

    // The grids' layout files.
    TZBRXDBGrid firstGrid(&first);
    firstGrid.setObjectName(QStringLiteral("RxDBGrid1"));
    TZBRXDBGrid secondGrid(&second);
    secondGrid.setObjectName(QStringLiteral("RxDBGrid1"));
    // Both grids named RxDBGrid1 map to one layout name, so they read and write the same file.
    EXPECT_EQ(secondGrid.LayoutBaseName(), QStringLiteral("TSatisF_RxDBGrid1"));
    EXPECT_EQ(secondGrid.LayoutBaseName(), firstGrid.LayoutBaseName());
}

// Shortcuts from the main menu file are set only on visible items that have a click handler; any
// such item not listed loses its shortcut, and a name in the file matches regardless of case.
TEST(MenuShortcuts, MainMenuFileOnlyForVisibleItemsWithAHandler) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QWidget form;
    QMenuBar bar(&form);
    QMenu *file = bar.addMenu(QStringLiteral("&Dosya"));
    file->menuAction()->setObjectName(QStringLiteral("Dosya1"));
    QAction *open = file->addAction(QStringLiteral("Aç"));
    open->setObjectName(QStringLiteral("Ac1"));
    // An empty lambda is enough to count as a handler.
    QObject::connect(open, &QAction::triggered, [] {});
    QAction *noHandler = file->addAction(QStringLiteral("Boş"));
    noHandler->setObjectName(QStringLiteral("Bos1"));
    noHandler->setShortcut(QKeySequence(QStringLiteral("F7")));
    QMenu *hiddenMenu = file->addMenu(QStringLiteral("Gizli"));
    QAction *under = hiddenMenu->addAction(QStringLiteral("Alt"));
    under->setObjectName(QStringLiteral("Alt1"));
    QObject::connect(under, &QAction::triggered, [] {});
    // Hiding the submenu's action also stops its items from getting shortcuts.
    hiddenMenu->menuAction()->setVisible(false);
    QAction *unnamed = file->addAction(QStringLiteral("Adsız"));
    unnamed->setObjectName(QStringLiteral("Adsiz1"));
    unnamed->setShortcut(QKeySequence(QStringLiteral("F8")));
    QObject::connect(unnamed, &QAction::triggered, [] {});

    // On a toolbar too, with and without a handler: the toolbar's button is no handler.
    QToolBar toolbar;
    QAction *barOnly = file->addAction(QStringLiteral("Araç"));
    barOnly->setObjectName(QStringLiteral("Arac1"));
    toolbar.addAction(barOnly);
    QAction *barHandled = file->addAction(QStringLiteral("Yazdır"));
    barHandled->setObjectName(QStringLiteral("Yazdir1"));
    toolbar.addAction(barHandled);
    QObject::connect(barHandled, &QAction::triggered, [] {});
    // Being put on a toolbar gives an action no handler in HasClickHandler's eyes; only a
    // connected triggered signal does.
    EXPECT_FALSE(HasClickHandler(barOnly));
    EXPECT_TRUE(HasClickHandler(barHandled));

    // Without the file every designed shortcut stays as it was.
    KisayolAktarAnamenu(genel.cmp, &bar); // no file: nothing changes
    EXPECT_EQ(noHandler->shortcut(), QKeySequence(QStringLiteral("F7")));
    // "AC1" matches the action named "Ac1"; the entries for items without a handler or under the
    // hidden menu are read but not applied.
    writeNameValueFile(genel.cmp.KisayolDizini() + kMainMenuShortcutFile,
                       {QStringLiteral("AC1=Shift+Ctrl+A"), QStringLiteral("Bos1=F5"),
                        QStringLiteral("Alt1=F6"), QStringLiteral("Arac1=F9"),
                        QStringLiteral("Yazdir1=F10")});
    KisayolAktarAnamenu(genel.cmp, &bar);
    EXPECT_TRUE(barOnly->shortcut().isEmpty());
    EXPECT_EQ(barHandled->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
    // The item with no handler loses even its designed F7 and does not take F5.
    EXPECT_TRUE(noHandler->shortcut().isEmpty());
    EXPECT_TRUE(under->shortcut().isEmpty());
    // MenuItemParentKontrol reports false for an item under a hidden menu and true for one whose
    // menus are all visible.
    EXPECT_FALSE(MenuItemParentKontrol(under));
    EXPECT_TRUE(MenuItemParentKontrol(open));
    // A handled item that has no line in the file ends with no shortcut, so the file decides every
    // shortcut in the menu.
    EXPECT_TRUE(unnamed->shortcut().isEmpty()); // not in the file: none

    QTreeWidget tree;
    file->menuAction()->setProperty("Tag", 2);
    QAction *hiddenTop = bar.addAction(QStringLiteral("&Yok"));
    hiddenTop->setProperty("Tag", 2);
    hiddenTop->setVisible(false);
    // Only visible top menus reach the tree, their text without the '&' marker, and the first one
    // becomes the current item.
    MenuTreeViewAktar(&bar, &tree, 3, 4);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Dosya"));
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

// Form shortcuts come from a section named after the form, one key per action name; navigator
// actions get default keys, and the 32 pixel navigator's hints are rebuilt from the 16 pixel one's
// with each key in parentheses.
TEST(MenuShortcuts, FormSectionsNavigatorDefaultsHintsAndTheMenuSwitch) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QWidget form;
    form.setObjectName(QStringLiteral("TSatisF"));
    TActionList list(&form);
    auto *kaydet = new QAction(&list);
    kaydet->setObjectName(QStringLiteral("KaydetA"));
    kaydet->setShortcut(QKeySequence(QStringLiteral("F2")));
    auto *sil = new QAction(&list);
    sil->setObjectName(QStringLiteral("SilA"));
    sil->setShortcut(QKeySequence(QStringLiteral("F4")));
    // No section for the form: designed shortcuts stay.
    KisayolAktarForm(genel.cmp, &list); // no section: designed shortcuts stay
    EXPECT_EQ(kaydet->shortcut(), QKeySequence(QStringLiteral("F2")));
    IniFile ini(genel.cmp.KisayolDizini() + kFormShortcutFile);
    ini.writeString(QStringLiteral("TSatisF"), QStringLiteral("KaydetA"), QStringLiteral("Ctrl+S"));
    ASSERT_TRUE(ini.save());
    // Only the action listed in the section changes; SilA keeps F4.
    KisayolAktarForm(genel.cmp, &list);
    EXPECT_EQ(kaydet->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(sil->shortcut(), QKeySequence(QStringLiteral("F4")));

    TActionList nav(&form);
    // Navigator actions are known by name with any case of the first letter; DsPrior gets PageUp,
    // dsRefresh none and DsPost Alt+F2.
    for (const char *n : {"DsPrior", "dsRefresh", "DsPost"}) {
        auto *a = new QAction(&nav);
        a->setObjectName(QString::fromLatin1(n));
    }
    TsDBNavigator nav16, nav32;
    // Kept to show that a hint with no matching navigation action is left as it was.
    const QString firstHint = nav32.Hints().value(0);
    QStringList hints;
    for (int i = 0; i < 10; ++i)
        hints << QStringLiteral("İpucu%1").arg(i);
    nav16.SetHints(hints);
    genel.cmp.setDBNavigator16(&nav16);
    genel.cmp.setDBNavigator32(&nav32);
    // Reads the hints of the 16 pixel navigator and writes the combined texts into the 32 pixel
    // one, whose own first hint stays.
    KisayolAktarNavigator(genel.cmp, &nav);
    EXPECT_EQ(nav.actions()[0]->shortcut(), QKeySequence(Qt::Key_PageUp));
    EXPECT_TRUE(nav.actions()[1]->shortcut().isEmpty());
    EXPECT_EQ(nav.actions()[2]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F2));
    // Hint 1 pairs with DsPrior, 7 with DsPost and 9 with dsRefresh, whose empty key gives "()".
    EXPECT_EQ(nav32.Hints().value(1), QStringLiteral("İpucu1 (PgUp)"));
    EXPECT_EQ(nav32.Hints().value(9), QStringLiteral("İpucu9 ()"));
    EXPECT_EQ(nav32.Hints().value(7), QStringLiteral("İpucu7 (Alt+F2)"));
    EXPECT_EQ(nav32.Hints().value(2), QStringLiteral("İpucu2 ()")); // no DsNext action
    EXPECT_EQ(nav32.Hints().value(0), firstHint); // not a navigation action's button: left alone

    // The menu switch: 1 and 2 take turns, anything else becomes 1; the store is saved; the click
    // item runs only when something answers it.
    TZbStorage store;
    store.setFileName(dir.file(QStringLiteral("Ayar.ini")));
    // A stored value other than 1 or 2, which the switch must turn into 1.
    store.addValue(kMenuTypeKey, QStringLiteral("7"));
    QAction click, menuItem;
    int clicks = 0;
    TZbKisayolCubugu bar;
    QWidget shortcutForm;
    shortcutForm.show();
    // The shortcut form is shown first so the switch can be seen hiding it.
    bar.KisayolForm = &shortcutForm;
    // The switch writes the new menu type, renames the menu item for the way back, hides the bar's
    // form and fires the click action only when something is connected to it.
    KisayolCubuguDegistir(genel.cmp, &store, &bar, &click, &menuItem); // no handler: not clicked
    EXPECT_FALSE(shortcutForm.isVisible());
    EXPECT_EQ(store.GetValue(kMenuTypeKey).toString(), QStringLiteral("1"));
    EXPECT_EQ(menuItem.text(), QStringLiteral("Masaüstü Menüye Geç"));
    QObject::connect(&click, &QAction::triggered, [&] { ++clicks; });
    // From 1 the switch goes to 2, and now that a handler exists it is clicked once.
    KisayolCubuguDegistir(genel.cmp, &store, &bar, &click, &menuItem);
    EXPECT_EQ(store.GetValue(kMenuTypeKey).toString(), QStringLiteral("2"));
    EXPECT_EQ(menuItem.text(), QStringLiteral("Klasik Menüye Geç"));
    EXPECT_EQ(clicks, 1);
    // A fresh store reading the same file sees 2, so the switch saved the store.
    TZbStorage reread;
    reread.setFileName(dir.file(QStringLiteral("Ayar.ini")));
    reread.addValue(kMenuTypeKey, QString());
    reread.RestoreValues();
    EXPECT_EQ(reread.GetValue(kMenuTypeKey).toString(), QStringLiteral("2"));
}

// KeyPressKontrol swallows an apostrophe by setting the key to null, lets other characters through
// and turns Enter into a move to the next control; FormShortCut turns the pages of the active MDI
// child's tab widget on Ctrl+Tab.
TEST(Keys, ApostropheDroppedEnterMovesOnAndCtrlTabTurnsThePage) {
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    second->move(0, 30);
    // Focus moves need a shown, active window, so the test waits until it is exposed.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QChar key = u'\'';
    KeyPressKontrol(&form, key);
    EXPECT_TRUE(key.isNull());
    key = u'a';
    KeyPressKontrol(&form, key);
    EXPECT_EQ(key, u'a');
    key = u'\r';
    KeyPressKontrol(&form, key);
    EXPECT_TRUE(key.isNull());
    // The focus change may come later through the event loop, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(second->hasFocus());

    QMdiArea area;
    auto *child = new QWidget;
    auto *tabs = new QTabWidget(child);
    tabs->addTab(new QLineEdit, QStringLiteral("Bir"));
    tabs->addTab(new QWidget, QStringLiteral("İki"));
    tabs->addTab(new QWidget, QStringLiteral("Üç"));
    QMdiSubWindow *sub = area.addSubWindow(child);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // FormShortCut acts on the active subwindow, so it is set before the keys are sent.
    area.setActiveSubWindow(sub);
    tabs->setFocus();
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab moves from page 0 to page 1 and reports it handled.
    EXPECT_TRUE(FormShortCut(&area, &ctrlTab));
    EXPECT_EQ(tabs->currentIndex(), 1);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+Backtab twice goes back from 1 to 0 and then wraps to the last page, 2.
    EXPECT_TRUE(FormShortCut(&area, &back));
    EXPECT_TRUE(FormShortCut(&area, &back));
    EXPECT_EQ(tabs->currentIndex(), 2);
    QKeyEvent plainTab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // A plain Tab is left to Qt, so false is returned.
    EXPECT_FALSE(FormShortCut(&area, &plainTab));
}

// FormBoyutlandir fixes a subwindow's minimum size at its current size and places it at the area's
// origin; placement files are named after the form and read back by CreateJvStorage;
// ChildFormClose reports whether every MDI child closed.
TEST(FormRoutines, SizingPlacementFileParentsAndChildrenThatRefuseToClose) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    QMdiArea area;
    area.resize(800, 600);
    auto *inner = new QWidget;
    QMdiSubWindow *sub = area.addSubWindow(inner);
    sub->resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    FormBoyutlandir(sub, 3, false);
    // The minimum becomes the 300 by 200 the subwindow had before the call.
    EXPECT_EQ(sub->minimumSize(), QSize(300, 200));
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_LT(sub->width(), area.viewport()->width());

    QWidget form;
    form.setObjectName(QStringLiteral("TK_CariF"));
    form.setGeometry(40, 50, 320, 240);
    FormPlacementKaydet(genel.cmp, &form);
    // The placement is a text ini whose lines include the width.
    EXPECT_TRUE(iniText(genel.cmp.FormAyarDizini() + QStringLiteral("TK_CariF.ini"))
                    .contains(QStringLiteral("Width=320")));
    QWidget again;
    again.setObjectName(QStringLiteral("TK_CariF"));
    ASSERT_TRUE(CreateJvStorage(genel.cmp, &again));
    EXPECT_EQ(again.size(), QSize(320, 240));
    QWidget other;
    other.setObjectName(QStringLiteral("TK_YokF"));
    // No placement file for this name, so CreateJvStorage returns false and the form is left
    // alone.
    EXPECT_FALSE(CreateJvStorage(genel.cmp, &other));

    auto *box = new QWidget(&form);
    auto *edit = new QLineEdit(box);
    // An edit's parent and the form above it both count as its parents, the edit itself does not.
    EXPECT_TRUE(ComponentParentBulComp(edit, box));
    EXPECT_TRUE(ComponentParentBulComp(edit, &form));
    EXPECT_FALSE(ComponentParentBulComp(edit, edit));

    // A child that refuses to close keeps ChildFormClose false after its three seconds.
    class Stubborn : public QWidget {
    protected:
        // Refuses every close, so its subwindow never goes away.
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    };
    QMdiArea area2;
    area2.addSubWindow(new QWidget)->setAttribute(Qt::WA_DeleteOnClose);
    area2.show();
    // A child that accepts closing makes ChildFormClose true.
    EXPECT_TRUE(ChildFormClose(&area2));
    area2.addSubWindow(new Stubborn);
    area2.subWindowList().last()->show();
    // With a child that keeps ignoring the close, the result is false.
    EXPECT_FALSE(ChildFormClose(&area2));
}

// A list form over a real Firebird query, used as a new user would: filter edits in groups filter
// the rows, a custom filter is added, saved with its comparison and the sort choice, the form
// rebuilt and everything restored; the ORDER BY chosen in the sort frame reaches the query.
TEST(ListFormOnFirebird, FiltersCustomFilterAndSortSurviveRebuildingTheForm) {
    // Two rounds over one database: the first builds the form, filters, adds a custom filter,
    // sorts and saves; the second builds it again and finds the custom filter, its comparison and
    // the sort restored.
    SKIP_WITHOUT_FIREBIRD();
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    zbtest::ServerFolder folder;
    const QString path = zbtest::sampleDatabase(folder);
    zbtest::Connection connection(path);
    ASSERT_EQ(connection.error(), QString());
    const QString base = QStringLiteral("SELECT K.ID, K.ADI FROM KAYIT K WHERE 1=1");

    // Builds the same form both times: a sort page in the tabs, the custom-filter scroll area
    // named SCRL_OZEL, a group A name edit using Like2, a group B ID edit, a grid over the opened
    // query, and then FFormAyarYukle to load whatever was saved.
    auto buildForm = [&](QWidget &form, TZbAdQuery &query, TZBRXDBGrid *&grid) {
        form.setObjectName(QStringLiteral("TK_KayitListeF"));
        form.resize(600, 500);
        auto *tabs = new QTabWidget(&form);
        tabs->setGeometry(300, 0, 300, 250);
        CreateFilterSortPage(genel.cmp, tabs, -1, nullptr);
        auto *scroll = new QScrollArea(&form);
        scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
        scroll->setGeometry(0, 0, 290, 250);
        auto *edit =
            textEdit(&form, QStringLiteral("EditADI"), QStringLiteral("K.ADI"), QStringLiteral("A"), {});
        edit->SetF_FilterType(Filtre::ftLike2);
        textEdit(&form, QStringLiteral("EditID"), QStringLiteral("K.ID"), QStringLiteral("B"),
                 QStringLiteral("1"));
        grid = new TZBRXDBGrid(&form);
        grid->setGeometry(0, 260, 600, 240);
        query.setSQL(base);
        query.Open();
        grid->SetDataSource(&query);
        // The query is opened before this call, so its fields are there to fill the sort combos.
        FFormAyarYukle(genel.cmp, &form, {QStringLiteral("K")}, {QStringLiteral("A")}, &query, nullptr, {});
        form.show();
    };
    // Puts the base SQL back before each run so earlier fragments and ORDER BY clauses do not pile
    // up; the waiting panel exists only between FFormFiltreBasla and FFormFiltreBitir.
    auto refilter = [&](QWidget &form, TZbAdQuery &query) {
        query.close();
        query.setSQL(base);
        FFormFiltreBasla(genel.cmp, &form, nullptr, {});
        EXPECT_TRUE(form.findChild<TPanelFiltreA *>(QStringLiteral("PanelFILTRE")));
        // Only group A is gathered, so the ID edit in group B never reaches the WHERE clause.
        FFormSQLKodAktar(&query, &form, QStringLiteral("A"));
        // The sort clause is appended after the filter fragment, which keeps ORDER BY last in the
        // statement.
        FFormSiralamaSQLAktar(&form, &query, {});
        query.Open();
        FFormFiltreBitir(genel.cmp, &form, nullptr);
        EXPECT_FALSE(form.findChild<TPanelFiltreA *>(QStringLiteral("PanelFILTRE")));
    };
    // Reads ID from each row, from the first to the end, in the order the query returned them.
    auto ids = [](TZbAdQuery &query) {
        QList<int> out;
        for (query.first(); !query.eof(); query.next())
            out << query.fieldByName(QStringLiteral("ID"))->asInteger();
        return out;
    };

    {
        QWidget form;
        TZbAdQuery query(connection.db(), TZbConnectionKind::Firebird);
        TZBRXDBGrid *grid = nullptr;
        buildForm(form, query, grid);
        auto *frame = form.findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1"));
        ASSERT_TRUE(frame);
        // The sortable origins come from the live query: blank, then K.ADI and K.ID in
        // alphabetical order.
        EXPECT_EQ(frame->Combos[0]->FieldList(),
                  QStringList({QString(), QStringLiteral("K.ADI"), QStringLiteral("K.ID")}));

        // Group A: names containing "r"; group B's edit plays no part.
        form.findChild<TZbFiltreEdit *>(QStringLiteral("EditADI"))->setText(QStringLiteral("r"));
        frame->Combos[0]->setCurrentIndex(2); // K.ID
        frame->Checks[0]->setChecked(true);
        refilter(form, query);
        // K.ID descending, so the two matching rows come back as 3 then 2.
        EXPECT_EQ(ids(query), QList<int>({3, 2}));
        EXPECT_EQ(grid->model()->rowCount(), 2);

        // A custom filter on K.ID, greater than 2 instead of greater or equal.
        FFormOzelFiltreCreate(genel.cmp, frame->Combos[0]->itemText(2), QStringLiteral("K.ID"),
                              FieldType::Integer, form.findChild<QScrollArea *>(QStringLiteral("SCRL_OZEL")),
                              nullptr, QStringLiteral("A"));
        auto *from = form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_K_ID_1"));
        ASSERT_TRUE(from);
        // Greater than 2 in place of the first row's starting comparison, which leaves only row 3.
        from->SetF_FilterType(Filtre::dftBuyuk);
        from->SetValue(2);
        refilter(form, query);
        EXPECT_EQ(ids(query), QList<int>({3}));
        // Saving writes the custom filter, its comparison and the sort record, and takes the
        // custom edits off the form.
        FFormAyarKaydet(genel.cmp, &form, {});
        EXPECT_FALSE(form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_K_ID_1")));
    }
    QFile sortFile(genel.cmp.IniDizini() + kFilterSortFileName);
    ASSERT_TRUE(sortFile.open(QIODevice::ReadOnly));
    const QByteArray record = sortFile.readAll();
    // The same 541-byte record as in the sort-frame test, here written with an empty prefix.
    ASSERT_EQ(record.size(), 541);
    EXPECT_EQ(record.mid(0, 19), QByteArray("\x12TFR_FiltreSiralama"));
    EXPECT_EQ(record.mid(31, 5), QByteArray("\x04K.ID"));
    EXPECT_EQ(record[536], 1);

    QWidget form;
    TZbAdQuery query(connection.db(), TZbConnectionKind::Firebird);
    TZBRXDBGrid *grid = nullptr;
    // A fresh form and query: everything below comes from the saved files alone.
    buildForm(form, query, grid);
    auto *from = form.findChild<TZbFiltreCalcEdit *>(QStringLiteral("ZbFiltreCalc_K_ID_1"));
    ASSERT_TRUE(from) << "the custom filter is rebuilt";
    EXPECT_EQ(from->F_FilterType(), Filtre::dftBuyuk);
    // The rebuilt box is titled K.ID.
    EXPECT_EQ(from->parentWidget()->property("title").toString(), QStringLiteral("K.ID"));
    auto *frame = form.findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1"));
    EXPECT_EQ(frame->Combos[0]->CurrentFieldName(), QStringLiteral("K.ID"));
    EXPECT_TRUE(frame->Checks[0]->isChecked());
    // Only the comparison was restored, not the value, so it is set again; greater than 1 gives
    // rows 3 and 2 in descending order.
    from->SetValue(1);
    refilter(form, query);
    EXPECT_EQ(ids(query), QList<int>({3, 2}));
    EXPECT_TRUE(query.SQL().contains(QStringLiteral("ORDER BY  K.ID DESC")));
}

// A filter edit holding the rewrite's marker form and a second edit: the statement sent keeps the
// form's own condition and the other edit's, and the value filters for its literal text.
TEST(ListFormOnFirebird, AMarkerFormTypedIntoAFilterEditStaysText) {
    // Five rows where three names start with the literal "zz#004"; with the form's own GIZLI=0
    // condition and the surname 'x', only row 1 passes: row 2 has surname 'y', row 3 has GIZLI 1,
    // and rows 4 and 5 do not carry the name text.
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = folder.path(QStringLiteral("Isaret.fdb"));
    ASSERT_EQ(zbtest::createDatabase(path), QString());
    zbtest::Connection connection(path);
    ASSERT_EQ(connection.error(), QString());
    QSqlDatabase db = connection.db();
    for (const char *sql :
         {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(20), "
          "SOYADI VARCHAR(20), GIZLI SMALLINT)",
          "INSERT INTO T VALUES (1, 'zz#004 a', 'x', 0)", "INSERT INTO T VALUES (2, 'zz#004 b', 'y', 0)",
          "INSERT INTO T VALUES (3, 'zz#004 c', 'x', 1)", "INSERT INTO T VALUES (4, 'zzz', 'x', 0)",
          "INSERT INTO T VALUES (5, 'a', 'b', 1)"}) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        // Each statement is committed before the next one runs, so the query below sees every row.
        db.commit();
    }
    QWidget form;
    form.setObjectName(QStringLiteral("TK_ListeF"));
    auto *name =
        textEdit(&form, QStringLiteral("EditADI"), QStringLiteral("T.ADI"), {}, QStringLiteral("zz#004"));
    // Both edits use the same Like1 comparison, so the two fragments differ only in field and
    // text.
    name->SetF_FilterType(Filtre::ftLike1);
    auto *surname =
        textEdit(&form, QStringLiteral("EditSOYADI"), QStringLiteral("T.SOYADI"), {}, QStringLiteral("x"));
    surname->SetF_FilterType(Filtre::ftLike1);
    TZbAdQuery query(db, TZbConnectionKind::Firebird);
    query.setSQL(QStringLiteral("SELECT T.ID FROM T WHERE T.GIZLI=0"));
    // An empty group gathers the edits that have no group, which here are both.
    FFormSQLKodAktar(&query, &form, QString());
    query.Open();
    QList<int> ids;
    for (query.first(); !query.eof(); query.next())
        ids << query.fieldByName(QStringLiteral("ID"))->asInteger();
    // One row only: the condition already in the SQL and both edits' conditions were all applied,
    // with "zz#004" matched as plain text.
    EXPECT_EQ(ids, QList<int>{1});
}

#include "ListForm_test.moc"
