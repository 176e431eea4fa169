/*
 * Exercises the storing of backup jobs: the defaults a new job of each JobKind gets, the test of a
 * job name, the ordered checks of checkJobStore, copying a job's last run from a main table, and
 * merging one stored or deleted record into a job file that another writer may have changed since
 * it was read. The helpers in the anonymous namespace build open in-memory tables from a field
 * list, append jobs, and reload a saved file into a fresh table to read names, last runs or fields
 * back. Tests that resolve paths hold a TempHome or zbtest::TempProgramDir for their whole body,
 * so every path they build stays inside a temporary folder.
 */
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "TempProgramDir.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace zb;
using namespace zb::backup;

namespace {
// Identity translator passed wherever the code under test translates text, so the expected
// messages below can be compared exactly as written.
const Translator kSame = [](const QString &s) { return s; };

// Returns an opened table with the given layout, owned by the returned pointer; the field
// definitions are set before open().
std::unique_ptr<TMemTable> tableOf(const QList<FieldDef> &defs) {
    auto t = std::make_unique<TMemTable>();
    t->setFieldDefs(defs);
    t->open();
    return t;
}

// A stored job with a name and, when given, a last run.
void addJob(TDataSet &t, const QString &name, const QDateTime &lastRun = {},
            const QString &description = {}) {
    // Opens a new record that the post at the end stores; fields not set here stay null.
    t.append();
    t.fieldByName("YEDEK_ADI")->setAsString(name);
    t.fieldByName("ACIKLAMA")->setAsString(description);
    // The last run is kept as two fields, a day and a time, each through its own conversion; with
    // the default invalid lastRun both stay null, which lastRunIn reads as "no last run".
    if (lastRun.isValid()) {
        t.fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(lastRun.date()));
        t.fieldByName("SON_YEDEK_SAATI")->setAsDateTime(timeToValue(lastRun.time()));
    }
    t.post();
}

// Loads the file into a fresh table with the given layout and returns YEDEK_ADI of each record in
// file order, so tests can check both which jobs a merge kept and where it put them.
QStringList namesIn(const QList<FieldDef> &defs, const QString &file) {
    TMemTable t;
    t.setFieldDefs(defs);
    loadDataSetFromFile(t, file);
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName("YEDEK_ADI")->asString();
    return out;
}

// Returns an invalid QDateTime when no record has that exact name or its day field is null,
// otherwise the day and time fields joined again.
QDateTime lastRunIn(const QList<FieldDef> &defs, const QString &file, const QString &name) {
    TMemTable t;
    t.setFieldDefs(defs);
    loadDataSetFromFile(t, file);
    if (!t.locate("YEDEK_ADI", name) || t.fieldByName("SON_YEDEK_GUNU")->isNull())
        return {};
    return QDateTime(valueToDate(t.fieldByName("SON_YEDEK_GUNU")->asDateTime()),
                     valueToTime(t.fieldByName("SON_YEDEK_SAATI")->asDateTime()));
}

QString fieldIn(const QList<FieldDef> &defs, const QString &file, const QString &name, const char *field) {
    TMemTable t;
    t.setFieldDefs(defs);
    loadDataSetFromFile(t, file);
    return t.locate("YEDEK_ADI", name) ? t.fieldByName(field)->asString() : QStringLiteral("<none>");
}

// Raw bytes of the file, or an empty array when it cannot be opened; used to compare a file
// exactly before and after a call.
QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps HOME pointed at a temporary folder while it lives.
struct TempHome {
    QTemporaryDir dir;
    // Read during member initialization, before the constructor body replaces HOME, so the
    // destructor can put the earlier value back.
    QByteArray previous = qgetenv("HOME");
    // The canonical path is used so HOME and path() give the same text even when the temporary
    // folder lies behind a symbolic link.
    TempHome() { qputenv("HOME", QDir(dir.path()).canonicalPath().toUtf8()); }
    ~TempHome() { qputenv("HOME", previous); }
    QString path() const { return QDir(dir.path()).canonicalPath(); }
};
} // namespace

TEST(JobStore, DefaultsOfANewJobOfEachKind) {
    TempHome home;
    // The Folder defaults expect these two paths under the temporary home, so the default source
    // and target of a new job follow HOME.
    const QString source = home.path() + "/ZEMBRAKO";
    const QString target = home.path() + "/ZB_YEDEK";
    // Values every kind shares after applyNewJobDefaults; each case adds or overrides its own.
    const QVariantMap common{{"AKTIF", true},        {"UZERINE_YAZ", true}, {"YEDEK_ADI", "OtoYedek1"},
                             {"YEDEK_ZAMANI", 1},    {"PERYOT", 1},         {"SAAT_SURE", 1},
                             {"GUN_SURE", 1},        {"HAFTA_SURE", 1},     {"AY_SURE", 1},
                             {"YEDEKSIL", "0"},      {"SILGUN", 1},         {"PLKMYEDEK", false},
                             {"HEDEF_DIZIN", target}};
    struct Case {
        JobKind kind;
        QVariantMap own;
    };
    // MSSQL stores MSN_FILEDELETE as the text "False" while the other kinds hold the boolean
    // false, matching the String type the JobTables test checks for that table.
    const Case cases[] = {
        {JobKind::Folder,
         {{"MSN_FILEDELETE", false},
          {"KAYNAK_DIZIN", source},
          {"ALT_DIZIN", true},
          {"ZIP_YEDEKLE", false},
          {"DOSYA_TURU1", "*.*"}}},
        {JobKind::Firebird, {{"MSN_FILEDELETE", false}, {"KAYNAK_DOSYA", source}, {"USERNAME", "SYSDBA"}}},
        {JobKind::MSSQL, {{"MSN_FILEDELETE", "False"}, {"USERNAME", "sa"}}},
    };
    for (const Case &c : cases) {
        auto t = tableOf(jobFields(c.kind));
        t->append();
        applyNewJobDefaults(*t, c.kind, kSame);
        // QVariantMap::insert(map) overrides keys already in common, so a kind's own value wins.
        QVariantMap expected = common;
        expected.insert(c.own);
        // Every field is visited, so a default set on a field the case does not list fails as a
        // non-empty value.
        for (int i = 0; i < t->fieldCount(); ++i) {
            const TField *f = t->field(i);
            // Names the kind's file and the field, so a failure shows which default differs.
            const std::string where = jobFileName(c.kind).toStdString() + " " + f->fieldName().toStdString();
            if (expected.contains(f->fieldName()))
                EXPECT_EQ(f->value(), expected.value(f->fieldName())) << where;
            else
                EXPECT_TRUE(f->asString().isEmpty()) << where; // NULL or the empty text
        }
    }
}

TEST(JobStore, JobNamesThatCannotBeAFolderNameAreRefused) {
    const struct {
        QString name;
        bool safe;
    } cases[] = {{"Muhasebe.2011", true},
                 {"Şirket Yedeği (1)", true},
                 {"a-b_c", true},
                 {"../x", false},
                 {"a/b", false},
                 {"C:\\Yedek", false},
                 {"tab\there", false},
                 {"line\nbreak", false},
                 {QString("nul") + QChar(0), false},
                 {QString(QChar(0x7f)), false},
                 {QString(QChar(0x85)), false}};
    // Accepted names may hold dots, spaces, non-ASCII letters, dashes and parentheses; refused
    // ones hold either kind of slash, a tab, a line break, NUL, DEL or a C1 control character.
    for (const auto &c : cases)
        EXPECT_EQ(jobNameIsSafe(c.name), c.safe) << c.name.toStdString();
}

TEST(JobStore, StoreChecksInTheirOrder) {
    TempHome home;
    QTemporaryDir sourceDir;
    // A folder that really exists, for cases that must get past the source-exists check.
    const QString existing = sourceDir.path();
    // The stored jobs new names are checked against; it holds only "Belgeler".
    auto main = tableOf(folderJobFields());
    addJob(*main, "Belgeler");

    struct Case {
        const char *what;
        JobKind kind;
        QVariantMap values; // set on a new record with the defaults
        bool scan;
        QString message; // empty: accepted
        QString control;
    };
    const QString taken = "Belgeler bu yedekleme adı daha önce kullanılmış";
    // Several cases break more than one field to show which check comes first: "blank source
    // first" blanks source, target and name and still gets the source message. "default source
    // missing" sets nothing, and the default source under the temporary home does not exist. Zip
    // passwords are compared only when ZIP_YEDEKLE is true, and case counts ("a" and "A" differ).
    // Firebird checks user, password, source file, target and name in that order; MSSQL checks
    // database, target and name, and accepts an empty user.
    const Case cases[] = {
        {"scan running",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}},
         true,
         "Şu an otomatik yedek işlemi çalışıyor.^MLütfen biraz sonra yeniden deneyiniz",
         ""},
        {"blank source first",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "  "}, {"HEDEF_DIZIN", ""}, {"YEDEK_ADI", ""}},
         false,
         "Kaynak dizin bulunamadı.",
         "ZbDBBtnEdit1"},
        {"blank target",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"HEDEF_DIZIN", " "}, {"YEDEK_ADI", ""}},
         false,
         "Hedef dizini belirtiniz.",
         "ZbDBBtnEdit2"},
        {"blank name",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", " "}},
         false,
         "Yedek adını girmelisiniz",
         "EditYEDEKNAME"},
        {"missing source folder",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing + "/yok"}},
         false,
         "Kaynak dizin bulunamadı.",
         "ZbDBBtnEdit1"},
        {"default source missing", JobKind::Folder, {}, false, "Kaynak dizin bulunamadı.", "ZbDBBtnEdit1"},
        {"zip passwords differ",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"ZIP_YEDEKLE", true}, {"ZIP_PAROLA1", "a"}, {"ZIP_PAROLA2", "A"}},
         false,
         "Zip dosyası şifreleri aynı olmalıdır",
         "EditPWD1"},
        {"zip with both passwords empty",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"ZIP_YEDEKLE", true}},
         false,
         "",
         ""},
        {"no zip, passwords differ",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"ZIP_PAROLA1", "a"}, {"ZIP_PAROLA2", "b"}},
         false,
         "",
         ""},
        {"separator in name",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", "x/y"}},
         false,
         kUnsafeJobNameMessage,
         "EditYEDEKNAME"},
        {"control character in name",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", "x\ty"}},
         false,
         kUnsafeJobNameMessage,
         "EditYEDEKNAME"},
        {"name taken",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", "Belgeler"}},
         false,
         taken,
         "EditYEDEKNAME"},
        // Names that would make the same run folders as a stored one, with which job holds it.
        {"name differing in case",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", "belgeler"}},
         false,
         "belgeler bu yedekleme adı daha önce kullanılmış (Belgeler)",
         "EditYEDEKNAME"},
        {"a point for an underscore",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", existing}, {"YEDEK_ADI", "Belge.ler"}},
         false,
         "",
         ""},
        {"firebird user",
         JobKind::Firebird,
         {{"USERNAME", " "}},
         false,
         "Kullanıcı adını girmelisiniz.",
         "EditUSER"},
        {"firebird password", JobKind::Firebird, {}, false, "Kullanıcı parolasını girmelisiniz.", "EditPAS"},
        {"firebird source",
         JobKind::Firebird,
         {{"USERPWD", "x"}, {"KAYNAK_DOSYA", ""}},
         false,
         "Kaynak dosyayı seçmelisiniz.",
         "ZbDBFileEdit1"},
        {"firebird target",
         JobKind::Firebird,
         {{"USERPWD", "x"}, {"HEDEF_DIZIN", ""}},
         false,
         "Hedef dizini belirtiniz.",
         "ZbDBBtnEdit1"},
        {"firebird name",
         JobKind::Firebird,
         {{"USERPWD", "x"}, {"YEDEK_ADI", ""}},
         false,
         "Yedekleme adını giriniz.",
         "EditYEDEKNAME"},
        {"firebird database is not looked for", JobKind::Firebird, {{"USERPWD", "x"}}, false, "", ""},
        {"mssql database", JobKind::MSSQL, {}, false, "Kaynak veritabanını seçmelisiniz.", "ComboVT"},
        {"mssql target",
         JobKind::MSSQL,
         {{"KAYNAK_DOSYA", "STOK"}, {"HEDEF_DIZIN", " "}},
         false,
         "Hedef dizini belirtiniz.",
         "ZbDBBtnEdit1"},
        {"mssql name",
         JobKind::MSSQL,
         {{"KAYNAK_DOSYA", "STOK"}, {"YEDEK_ADI", ""}},
         false,
         "Yedekleme adını giriniz.",
         "EditYEDEKNAME"},
        {"mssql without user", JobKind::MSSQL, {{"KAYNAK_DOSYA", "STOK"}, {"USERNAME", ""}}, false, "", ""},
    };
    for (const Case &c : cases) {
        // Firebird records use the editor's field order; the other kinds use their stored layout.
        auto t = tableOf(c.kind == JobKind::Firebird ? firebirdEditorJobFields() : jobFields(c.kind));
        t->append();
        applyNewJobDefaults(*t, c.kind, kSame);
        // Overrides are set after the defaults, so every field a case does not name keeps its
        // default.
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            t->fieldByName(it.key())->setValue(it.value());
        // Only Folder jobs get the main table, so the Firebird and MSSQL cases are never refused
        // for a taken name; the empty third member marks a new job, whereas the rename test passes
        // the job's earlier name there.
        StoreCheckContext context{c.scan, c.kind == JobKind::Folder ? main.get() : nullptr, {}, kSame, {}};
        const auto refusal = checkJobStore(c.kind, *t, context);
        // An empty expected message means the record must pass; any refusal message is printed to
        // show why it did not.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal.has_value())
                << c.what << ": " << (refusal ? refusal->message.toStdString() : "");
            continue;
        }
        // ASSERT stops this test here, so the dereferences below never run on an empty result.
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(refusal->message, c.message) << c.what;
        EXPECT_EQ(refusal->control, c.control) << c.what;
    }
}

TEST(JobStore, RenameChecksOnlyAChangedName) {
    QTemporaryDir sourceDir;
    auto main = tableOf(folderJobFields());
    addJob(*main, "Belgeler");
    addJob(*main, "Resimler");
    const struct {
        QString newName;
        bool accepted;
    } cases[] = {
        {"Belgeler", true}, {"Resimler", false}, {"RESIMLER", false}, {"belgeler", true}, {"Yeni", true}};
    for (const auto &c : cases) {
        auto t = tableOf(folderJobFields());
        addJob(*t, "Belgeler");
        // Puts the posted record back into edit state, as an editor would before changing it.
        t->edit();
        t->fieldByName("KAYNAK_DIZIN")->setAsString(sourceDir.path());
        t->fieldByName("HEDEF_DIZIN")->setAsString("/hedef");
        t->fieldByName("YEDEK_ADI")->setAsString(c.newName);
        // "Belgeler" is passed as the name the job had before this edit.
        const auto refusal = checkJobStore(JobKind::Folder, *t, {false, main.get(), "Belgeler", kSame, {}});
        EXPECT_EQ(!refusal.has_value(), c.accepted) << c.newName.toStdString();
        if (refusal) {
            // Only the start is compared, since a refusal for a case-only match adds the stored
            // name in parentheses after this text.
            EXPECT_TRUE(refusal->message.startsWith(c.newName + " bu yedekleme adı daha önce kullanılmış"));
        }
    }
}

TEST(JobStore, CopiesTheLastRunOfTheJobFromTheMainTable) {
    const QDateTime run(QDate(2011, 3, 12), QTime(14, 5, 0));
    auto main = tableOf(folderJobFields());
    addJob(*main, "Belgeler", run);
    auto t = tableOf(folderJobFields());
    // The editor's copy holds a run three days older; the copy must replace it with the main
    // table's stamps.
    addJob(*t, "Belgeler", run.addDays(-3));
    // The copy writes into fields, so the record is put into edit state first.
    t->edit();
    EXPECT_TRUE(copyLastRunStamps(*main, "Belgeler", *t));
    t->post();
    EXPECT_EQ(valueToDate(t->fieldByName("SON_YEDEK_GUNU")->asDateTime()), run.date());
    EXPECT_EQ(valueToTime(t->fieldByName("SON_YEDEK_SAATI")->asDateTime()), run.time());
    t->edit();
    // A name missing from the main table gives false.
    EXPECT_FALSE(copyLastRunStamps(*main, "Başka", *t));
}

TEST(JobStore, AStoreWritesOnlyItsJobIntoTheFileAsItIsNow) {
    zbtest::TempProgramDir dir;
    const QString file = jobFilePath(JobKind::Folder);
    const QList<FieldDef> defs = folderJobFields();
    const QDateTime old(QDate(2011, 3, 1), QTime(10, 0, 0));
    const QDateTime fresh(QDate(2011, 3, 12), QTime(14, 0, 0));
    {
        auto t = tableOf(defs);
        addJob(*t, "A", old);
        addJob(*t, "B", old);
        addJob(*t, "C", old);
        saveDataSetToFile(*t, file);
    }
    // The editor's copy is read now ...
    auto editor = tableOf(defs);
    loadDataSetFromFile(*editor, file);
    // ... then a run of C stores its last run, and another writer adds D.
    {
        auto t = tableOf(defs);
        loadDataSetFromFile(*t, file);
        t->locate("YEDEK_ADI", "C");
        t->edit();
        t->fieldByName("SON_YEDEK_GUNU")->setAsDateTime(dateToValue(fresh.date()));
        t->fieldByName("SON_YEDEK_SAATI")->setAsDateTime(timeToValue(fresh.time()));
        t->post();
        addJob(*t, "D", fresh);
        saveDataSetToFile(*t, file);
    }

    struct Step {
        const char *what;
        std::function<void()> edit; // on the editor's copy, ending with a post
        QString previousName;
        QStringList order;
    };
    // The steps run in order on the same editor table: "rename B in place" renames whatever record
    // the cursor is on, which is B only because the first step left it there.
    const Step steps[] = {
        {"edit B",
         [&] {
             editor->locate("YEDEK_ADI", "B");
             editor->edit();
             editor->fieldByName("ACIKLAMA")->setAsString("değişti");
             editor->post();
         },
         "B",
         {"A", "B", "C", "D"}},
        {"rename B in place",
         [&] {
             editor->edit();
             editor->fieldByName("YEDEK_ADI")->setAsString("B2");
             editor->post();
         },
         "B",
         {"A", "B2", "C", "D"}},
        {"insert before C",
         [&] {
             editor->locate("YEDEK_ADI", "C");
             editor->insert();
             editor->fieldByName("YEDEK_ADI")->setAsString("Yeni");
             editor->post();
         },
         "",
         {"A", "B2", "Yeni", "C", "D"}},
        {"append",
         [&] {
             editor->append();
             editor->fieldByName("YEDEK_ADI")->setAsString("Son");
             editor->post();
         },
         "",
         {"A", "B2", "Yeni", "C", "D", "Son"}},
    };
    for (const Step &s : steps) {
        s.edit();
        // next is the name stored at position recNo(), empty once recNo() reaches recordCount().
        // After "insert before C" it is "C", and the merge puts "Yeni" right before C in the file;
        // after "append" it is empty and "Son" goes after D.
        const QString next =
            editor->recNo() < editor->recordCount()
                ? editor->storedValue(editor->recNo(), editor->fieldByName("YEDEK_ADI")->index()).toString()
                : QString();
        // previousName names the file record to replace ("B" for the rename, so B becomes B2 at
        // B's place); empty means the record is new.
        mergeStoreRecord(*editor, file, s.previousName, next);
        EXPECT_EQ(namesIn(defs, file), s.order) << s.what;
        // C keeps the run stored after the editor read the file, D stays although the editor never
        // saw it.
        EXPECT_EQ(lastRunIn(defs, file, "C"), fresh) << s.what;
        EXPECT_EQ(lastRunIn(defs, file, "D"), fresh) << s.what;
    }
    // The description edited in the first step is still in the file after all later merges, under
    // the new name.
    EXPECT_EQ(fieldIn(defs, file, "B2", "ACIKLAMA"), QStringLiteral("değişti"));
}

TEST(JobStore, AStoreIntoAMissingFileCreatesItInTheWritersFieldOrder) {
    zbtest::TempProgramDir dir;
    const QString file = jobFilePath(JobKind::Firebird);
    auto editor = tableOf(firebirdEditorJobFields());
    addJob(*editor, "Muhasebe");
    mergeStoreRecord(*editor, file, "Muhasebe", {});
    const QByteArray text = bytesOf(file);
    // A missing file is created from the editor's record alone: one "[RecNo1]" section with CRLF
    // lines whose keys follow the editor's field order, which starts with YEDEKSIL.
    ASSERT_TRUE(text.startsWith("[RecNo1]\r\nYEDEKSIL=\r\nSILGUN=\r\nAKTIF=\r\nUSERNAME="))
        << text.toStdString();
    // The file still loads with the runner's own field list.
    EXPECT_EQ(namesIn(firebirdJobFields(), file), QStringList{"Muhasebe"});
}

TEST(JobStore, ADeleteRemovesOnlyItsJobFromTheFileAsItIsNow) {
    zbtest::TempProgramDir dir;
    const QString file = jobFilePath(JobKind::MSSQL);
    const QList<FieldDef> defs = mssqlJobFields();
    const QDateTime fresh(QDate(2011, 3, 12), QTime(14, 0, 0));
    {
        auto t = tableOf(defs);
        addJob(*t, "A");
        addJob(*t, "B", fresh);
        addJob(*t, "C");
        saveDataSetToFile(*t, file);
    }
    // Removing A leaves B and C in order, and B keeps its last run.
    EXPECT_TRUE(mergeDeleteRecord(defs, file, "A"));
    EXPECT_EQ(namesIn(defs, file), (QStringList{"B", "C"}));
    EXPECT_EQ(lastRunIn(defs, file, "B"), fresh);

    const QByteArray before = bytesOf(file);
    // Names match exactly: lowercase "a" matches nothing, the call returns false, and the file's
    // bytes stay as they were.
    EXPECT_FALSE(mergeDeleteRecord(defs, file, "a")); // exact names only
    EXPECT_EQ(bytesOf(file), before);
}
