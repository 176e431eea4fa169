/*
 * Checks the job tables of the three kinds: their field counts and the positions of some fields,
 * that the Firebird editor's field order holds the same fields as the runner's, that files written
 * in either order load alike, how TabloYukle treats a table's hooks while loading, how the group
 * list is built and folds case, two small field rules, and the creation of the data folder. The
 * helpers turn a field list into its names or into an opened in-memory table.
 */
#include "JobTableFile.h"
#include "JobTables.h"
#include "TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace zb;
using namespace zb::backup;

namespace {
// Field names in definition order, so positions can be looked up with indexOf.
QStringList names(const QList<FieldDef> &defs) {
    QStringList out;
    for (const auto &d : defs)
        out << d.name;
    return out;
}
std::unique_ptr<TMemTable> table(const QList<FieldDef> &defs) {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs(defs);
    t->open();
    return t;
}
} // namespace

TEST(JobTables, FieldListsOfTheThreeKinds) {
    EXPECT_EQ(folderJobFields().size(), 38);
    EXPECT_EQ(firebirdJobFields().size(), 26);
    EXPECT_EQ(mssqlJobFields().size(), 28);
    EXPECT_EQ(names(folderJobFields()).indexOf("YEDEK_ADI"), 36);
    EXPECT_EQ(names(folderJobFields()).indexOf("DOSYA_TURU10"), 22);
    EXPECT_EQ(names(firebirdJobFields()).indexOf("MSN_FILEDELETE"), 25);
    EXPECT_EQ(names(mssqlJobFields()).first(), QStringLiteral("YEDEKSIL"));
    EXPECT_EQ(names(mssqlJobFields()).indexOf("INSTANCE"), 23);
    // The editor's Firebird order holds the same fields with the same types.
    auto editor = firebirdEditorJobFields();
    auto main = firebirdJobFields();
    ASSERT_EQ(editor.size(), main.size());
    for (const FieldDef &d : main) {
        auto it =
            std::find_if(editor.begin(), editor.end(), [&](const FieldDef &e) { return e.name == d.name; });
        ASSERT_NE(it, editor.end()) << d.name.toStdString();
        EXPECT_EQ(it->type, d.type);
        EXPECT_EQ(it->size, d.size);
    }
    EXPECT_EQ(editor.first().name, QStringLiteral("YEDEKSIL"));
    // The MS SQL table keeps its hand-over flag as text.
    const QList<FieldDef> mssql = mssqlJobFields();
    const auto flag = std::find_if(mssql.begin(), mssql.end(),
                                   [](const FieldDef &d) { return d.name == "MSN_FILEDELETE"; });
    ASSERT_NE(flag, mssql.end()) << "the MS SQL table has its hand-over flag";
    // The MSSQL hand-over flag is text rather than a boolean, which is why its new-job default is
    // "False".
    EXPECT_EQ(flag->type, FieldType::String);
}

TEST(JobTables, EditorAndRunnerFilesLoadAlike) {
    zbtest::TempProgramDir dir;
    auto editor = table(firebirdEditorJobFields());
    editor->append();
    editor->fieldByName("YEDEK_ADI")->setAsString("Muhasebe");
    // A value with colons and backslashes, to show it survives writing and reading unchanged.
    editor->fieldByName("KAYNAK_DOSYA")->setAsString("10.0.0.5:D:\\Veri\\X.GDB");
    editor->fieldByName("AKTIF")->setAsBoolean(true);
    editor->fieldByName("GHA_YEDEK_SAATI")->setAsString("10:30:00");
    editor->fieldByName("SILGUN")->setAsInteger(4);
    editor->post();
    saveDataSetToFile(*editor, dir.file("Data/FBBackup.BSD"));

    auto runner = table(firebirdJobFields());
    loadDataSetFromFile(*runner, dir.file("Data/FBBackup.BSD"));
    saveDataSetToFile(*runner, dir.file("Data/runner.BSD"));
    // The two files hold the same data but differ in bytes, because each table writes its keys in
    // its own field order.
    EXPECT_NE(dir.readBytes("Data/runner.BSD"), dir.readBytes("Data/FBBackup.BSD")); // key order differs

    auto a = table(firebirdJobFields());
    auto b = table(firebirdJobFields());
    loadDataSetFromFile(*a, dir.file("Data/FBBackup.BSD"));
    loadDataSetFromFile(*b, dir.file("Data/runner.BSD"));
    // Both tables use the runner's layout, so fields are compared by position.
    for (int i = 0; i < a->fieldCount(); ++i)
        EXPECT_EQ(a->field(i)->value(), b->field(i)->value()) << a->field(i)->fieldName().toStdString();
    EXPECT_EQ(a->fieldByName("KAYNAK_DOSYA")->asString(), QStringLiteral("10.0.0.5:D:\\Veri\\X.GDB"));
}

TEST(JobTables, TabloYukleHoldsBackTheRightHooks) {
    zbtest::TempProgramDir dir;
    auto t = table(folderJobFields());
    for (const char *n : {"a", "b"}) {
        t->append();
        t->fieldByName("YEDEK_ADI")->setAsString(n);
        t->post();
    }
    saveDataSetToFile(*t, dir.file("x.BSD"));

    auto target = table(folderJobFields());
    int beforePost = 0, afterPost = 0, afterScroll = 0, newRecord = 0;
    target->beforePost = [&](TDataSet &) { ++beforePost; };
    target->afterPost = [&](TDataSet &) { ++afterPost; };
    target->afterScroll = [&](TDataSet &) { ++afterScroll; };
    target->onNewRecord = [&](TDataSet &d) {
        ++newRecord;
        d.fieldByName("PERYOT")->setAsInteger(1); // an editor's default survives when the file has none
    };
    // Loads two records while counting the hooks.
    TabloYukle(*target, dir.file("x.BSD"));
    EXPECT_EQ(target->recordCount(), 2);
    // No post hooks run during the load, afterScroll runs once, and onNewRecord runs once per
    // loaded record.
    EXPECT_EQ(beforePost, 0);
    EXPECT_EQ(afterPost, 0);
    EXPECT_EQ(afterScroll, 1);
    EXPECT_EQ(newRecord, 2);
    // The saved records left PERYOT null, so the value onNewRecord set is kept.
    EXPECT_EQ(target->fieldByName("PERYOT")->asInteger(), 1);
    // The hooks are attached again.
    target->edit();
    target->post();
    EXPECT_EQ(beforePost, 1);
    EXPECT_EQ(afterPost, 1);
}

TEST(JobTables, GroupList) {
    auto t = table(folderJobFields());
    for (const char *g : {"Muhasebe", "", "muhasebe", "  ", "Ana", "Şube"}) {
        t->append();
        t->fieldByName("GRUBU")->setAsString(QString::fromUtf8(g));
        t->post();
    }
    auto tr = [](const QString &s) { return s == "Hepsi" ? QStringLiteral("All") : s; };
    // With true the translated "Hepsi" comes first; blank and space-only groups become one
    // "<Yok>"; "Muhasebe" and "muhasebe" give one entry with the spelling seen first.
    EXPECT_EQ(grupListesi(*t, true, tr), (QStringList{"All", "<Yok>", "Ana", "Muhasebe", "Şube"}));
    // Building the list walks the table and leaves the cursor at eof.
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(grupListesi(*t, false, tr), (QStringList{"<Yok>", "Ana", "Muhasebe", "Şube"}));
}

// Groups that differ only in letter case are one group, by the Turkish pairs of i and ı, whatever
// the user's locale is.
TEST(JobTables, GroupListFoldsCaseTheSameInEveryLocale) {
    auto t = table(folderJobFields());
    // Six spellings fold into three groups by the Turkish i pairs; each keeps the spelling seen
    // first.
    for (const char *g : {"ilk", "İLK", "ILIK", "ılık", "Işık", "ışık"}) {
        t->append();
        t->fieldByName("GRUBU")->setAsString(QString::fromUtf8(g));
        t->post();
    }
    auto tr = [](const QString &s) { return s; };
    // The default locale is global, so it is saved here and restored after the loop.
    const QLocale saved;
    for (const QLocale &user : {QLocale::c(), QLocale(QLocale::Turkish, QLocale::Turkey)}) {
        SCOPED_TRACE(user.name().toStdString());
        QLocale::setDefault(user);
        EXPECT_EQ(grupListesi(*t, false, tr), (QStringList{"ILIK", "Işık", "ilk"}));
    }
    QLocale::setDefault(saved);
}

TEST(JobTables, SmallFieldRules) {
    // Only the listed words count as true; "1" is false.
    for (auto [text, expected] : std::initializer_list<std::pair<const char *, bool>>{{"True", true},
                                                                                      {"true", true},
                                                                                      {"Yes", true},
                                                                                      {"y", true},
                                                                                      {"1", false},
                                                                                      {"", false},
                                                                                      {"False", false}})
        EXPECT_EQ(textFlagIsTrue(text), expected) << text;

    auto t = table({{"SILGUN", FieldType::Integer, 0}});
    t->append();
    // An empty SILGUN counts as 1.
    EXPECT_EQ(silGunValue(*t->field(0)), 1); // empty
    t->field(0)->setAsInteger(7);
    EXPECT_EQ(silGunValue(*t->field(0)), 7);
    // Drops the appended record before the load below.
    t->cancel();
    // A job file holding a non-number loads as empty and then acts as 1.
    loadDataSetFromText(*t, "[RecNo1]\r\nSILGUN=abc\r\n");
    EXPECT_EQ(silGunValue(*t->field(0)), 1);
}

// KayitDizini creates the Data folder under the program folder when called, and returns its path
// ending in a slash.
TEST(JobTables, DataFolderIsCreatedWhenAsked) {
    zbtest::TempProgramDir dir;
    EXPECT_FALSE(QDir(dir.file("Data")).exists());
    EXPECT_EQ(KayitDizini(), dir.path() + "Data/");
    EXPECT_TRUE(QDir(dir.file("Data")).exists());
    EXPECT_EQ(jobFilePath(JobKind::MSSQL), dir.path() + "Data/MSSQLBackup.BSD");
}
