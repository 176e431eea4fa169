/*
 * Tests importOldJobFiles, which reads the old key=value job files in a folder, sends .nyd files
 * (in any letter case) to the folder-job table file and .fyd files to the firebird-job table file,
 * and converts each old value on the way. The import writes only the files; the in-memory tables
 * change only when they are reloaded from them. Folders holds the old-file folder, a data folder
 * and both tables, and each import test builds one, writes old files, runs and reloads. The
 * UpgradePanel tests drive the same import through TUpgradePanel on a started main form, scripting
 * each prompt the panel shows.
 */
#include "FileTreeHelpers.h"
#include "Globals.h"
#include "ImportPanel.h"
#include "JobImport.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "MainForm.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "ZbButtons.h"
#include "ZbDateTime.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {

// Old job files were written in the Turkish code page.
QByteArray ansi(const QString &text) {
    // Encodes to windows-1254 bytes, so the Turkish letters in kA reach the importer as that code
    // page and not as UTF-8.
    QStringEncoder e("windows-1254");
    return e(text);
}

// The smallest old job file that imports: every old file carries its time of day.
const QByteArray kActive = "AKTIF=True\r\nGHA_YEDEK_SAATI=0\r\n";

// The two old job files of the acceptance case and their expected fields.
const QString kA = QStringLiteral("AKTIF=True\r\n"
                                  "KAYNAK_DIZIN=C:\\Belgeler\\Şirket\r\n"
                                  "HEDEF_DIZIN=D:\\Yedek\r\n"
                                  "ALT_DIZIN=True\r\n"
                                  "ZIP_YEDEKLE=True\r\n"
                                  "ZIP_PAROLA1=gizli\r\n"
                                  "ZIP_PAROLA2=gizli\r\n"
                                  "DOSYA_TURU1=*.doc\r\n"
                                  "DOSYA_TURU10=*.xls\r\n"
                                  "YEDEK_ZAMANI=2\r\n"
                                  "GHA_YEDEK_SAATI=0,75\r\n"
                                  "GRUBU=Muhasebe\r\n"
                                  "ACIKLAMA=Günlük = her gün\r\n"
                                  "YEDEK_SIL=3\r\n"
                                  "YEDEKSIL=9\r\n"
                                  "SILGUN=abc\r\n"
                                  "PERYOT=4\r\n"
                                  "PLKMYEDEK=TRUE\r\n"
                                  "SON_YEDEK_GUNU=40544\r\n"
                                  "MSN_FILEDELETE=True\r\n"
                                  "bu satırda eşittir yok\r\n");
// The .FYD extension on this file's name routes it to firebirdJobs; PERYOT=x is no number and
// becomes 1, and the missing SON_YEDEK_GUNU comes out as dateToValue(1899-12-30).
const QString kB = QStringLiteral("aktif=true\r\n" // names match in any case; the value must be "True"
                                  "KAYNAK_DOSYA=srv:/db/muhasebe.fdb\r\n"
                                  "USERNAME=SYSDBA\r\n"
                                  "USERPWD=masterkey\r\n"
                                  "YEDEK_ZAMANI=1\r\n"
                                  "PERYOT=x\r\n"
                                  "GHA_YEDEK_SAATI=0\r\n" // the old version wrote 0 for hourly jobs
                                  "UZERINE_YAZ=True\r\n");

// The acceptance case's old job files, and a file that is not one, in the folder.
void writeOldJobFiles(const QTemporaryDir &old) {
    // The .nyd file lands in folderJobs.
    writeFile(old.filePath("A.nyd"), ansi(kA));
    // The upper-case .FYD extension still counts as a firebird job file.
    writeFile(old.filePath("B.FYD"), ansi(kB));
    // Not counted: listed comes out as 2, so only the two job extensions are read.
    writeFile(old.filePath("notes.txt"), "AKTIF=True\r\n");
}

// One isolated import setup: the old files go in old, and the import writes its .BSD files into
// data.
struct Folders {
    QTemporaryDir old;
    QTemporaryDir data;
    // Both tables are passed to the import and later reloaded from the files; the import itself
    // never adds rows to them.
    TMemTable folderJobs;
    TMemTable firebirdJobs;
    // Neither file exists until an import writes it, which the failure tests check with
    // QFile::exists.
    QString folderFile() const { return data.filePath("FileBackup.BSD"); }
    QString firebirdFile() const { return data.filePath("FBBackup.BSD"); }

    Folders() {
        // Field definitions must be set before open(); the expectations read fields by name, so
        // these lists decide which names exist.
        folderJobs.setFieldDefs(folderJobFields());
        firebirdJobs.setFieldDefs(firebirdJobFields());
        folderJobs.open();
        firebirdJobs.open();
    }
    void old3() { writeOldJobFiles(old); }
    // Returns the counts and name lists that the tests check: listed, imported, skipped, refused
    // and writtenFiles.
    JobImportResult run() {
        return importOldJobFiles(old.path(), folderJobs, firebirdJobs, folderFile(), firebirdFile());
    }
    // What the program does after an import: the tables follow the files.
    void reload() {
        // Without this reload the tables keep their earlier rows, as the zero count right after
        // the first run shows.
        TabloYukle(folderJobs, folderFile());
        TabloYukle(firebirdJobs, firebirdFile());
    }
};

// Looks the job up by YEDEK_ADI first, so a missing job yields a readable marker string that fails
// the comparison instead of reading a field of whatever record is current.
QVariant valueOf(TDataSet &table, const QString &job, const char *field) {
    if (!table.locate(QStringLiteral("YEDEK_ADI"), job))
        return QStringLiteral("<no job %1>").arg(job);
    return table.fieldByName(QString::fromLatin1(field))->value();
}

} // namespace

// Acceptance case: one folder job and one firebird job, with every old value format traced to its
// stored field.
TEST(JobImport, ImportsFolderAndFirebirdJobsWithTheOldValuesConverted) {
    Folders f;
    f.old3();
    const JobImportResult r = f.run();
    EXPECT_EQ(r.listed, 2);
    EXPECT_EQ(r.imported, (QStringList{"A", "B"}));
    EXPECT_TRUE(r.skipped.isEmpty());
    // The import has written the files, but the live table is still empty until reload.
    EXPECT_EQ(f.folderJobs.recordCount(), 0); // the live tables wait for the reload
    f.reload();
    ASSERT_EQ(f.folderJobs.recordCount(), 1);
    ASSERT_EQ(f.firebirdJobs.recordCount(), 1);

    struct Expect {
        TDataSet *table;
        const char *job;
        const char *field;
        QVariant value; // invalid: NULL
    };
    // Worked examples: GHA_YEDEK_SAATI 0,75 is read with a decimal comma as three quarters of a
    // day, so 18:00; SAAT_SURE and SILGUN fall back to 1; SON_YEDEK_GUNU 40544 becomes 2011-01-01;
    // ACIKLAMA keeps everything after the first equals sign; the line with no equals sign is
    // dropped.
    const QList<Expect> expected{
        {&f.folderJobs, "A", "AKTIF", true},
        {&f.folderJobs, "A", "KAYNAK_DIZIN", QStringLiteral("C:\\Belgeler\\Şirket")},
        {&f.folderJobs, "A", "HEDEF_DIZIN", QStringLiteral("D:\\Yedek")},
        {&f.folderJobs, "A", "ALT_DIZIN", true},
        {&f.folderJobs, "A", "ZIP_YEDEKLE", true},
        {&f.folderJobs, "A", "ZIP_PAROLA1", QStringLiteral("gizli")},
        {&f.folderJobs, "A", "DOSYA_TURU1", QStringLiteral("*.doc")},
        {&f.folderJobs, "A", "DOSYA_TURU2", QVariant()},
        {&f.folderJobs, "A", "DOSYA_TURU10", QStringLiteral("*.xls")},
        {&f.folderJobs, "A", "YEDEK_ZAMANI", 2},
        {&f.folderJobs, "A", "SAAT_SURE", 1},
        {&f.folderJobs, "A", "GHA_YEDEK_SAATI", timeToValue(QTime(18, 0))},
        {&f.folderJobs, "A", "GRUBU", QStringLiteral("Muhasebe")},
        {&f.folderJobs, "A", "ACIKLAMA", QStringLiteral("Günlük = her gün")},
        {&f.folderJobs, "A", "YEDEKSIL", QStringLiteral("3")}, // from YEDEK_SIL; YEDEKSIL=9 is ignored
        {&f.folderJobs, "A", "SILGUN", 1},                     // "abc" is no number
        {&f.folderJobs, "A", "PERYOT", 4},
        {&f.folderJobs, "A", "PLKMYEDEK", false}, // only "True" itself is true
        {&f.folderJobs, "A", "SON_YEDEK_GUNU", dateToValue(QDate(2011, 1, 1))},
        {&f.folderJobs, "A", "SON_YEDEK_SAATI", QVariant()},
        {&f.folderJobs, "A", "MSN_FILEDELETE", true},
        {&f.firebirdJobs, "B", "AKTIF", false}, // lower-case true
        {&f.firebirdJobs, "B", "KAYNAK_DOSYA", QStringLiteral("srv:/db/muhasebe.fdb")},
        {&f.firebirdJobs, "B", "USERNAME", QStringLiteral("SYSDBA")},
        {&f.firebirdJobs, "B", "USERPWD", QStringLiteral("masterkey")},
        {&f.firebirdJobs, "B", "UZERINE_YAZ", true},
        {&f.firebirdJobs, "B", "PERYOT", 1},
        {&f.firebirdJobs, "B", "SILGUN", 1},
        {&f.firebirdJobs, "B", "GHA_YEDEK_SAATI", 0.0},
        {&f.firebirdJobs, "B", "SON_YEDEK_GUNU", dateToValue(QDate(1899, 12, 30))},
        {&f.firebirdJobs, "B", "YEDEKSIL", QVariant()},
    };
    // Each field gets its own trace so a failure names job and field.
    for (const Expect &e : expected) {
        SCOPED_TRACE(std::string(e.job) + "." + e.field);
        const QVariant v = valueOf(*e.table, QString::fromLatin1(e.job), e.field);
        // Validity is compared first so a NULL against a value fails with the value printed.
        EXPECT_EQ(v.isValid(), e.value.isValid()) << v.toString().toStdString();
        if (e.value.isValid()) {
            // Comparing string forms lets a bool, int, double or string expectation match whatever
            // variant type the field returns.
            EXPECT_EQ(v.toString(), e.value.toString());
        }
    }
}

// A second run over the same folder must find every job already stored and leave both files byte
// for byte as they were.
TEST(JobImport, ASecondImportAddsNothingAndReportsTheNamesTaken) {
    Folders f;
    f.old3();
    f.run();
    f.reload();
    const QByteArray folderBytes = readFile(f.folderFile());
    const QByteArray firebirdBytes = readFile(f.firebirdFile());
    const JobImportResult again = f.run();
    EXPECT_TRUE(again.imported.isEmpty());
    // Skipped entries are file names with their extensions, not job names.
    EXPECT_EQ(again.skipped, (QStringList{"A.nyd", "B.FYD"}));
    // Nothing new means no file is rewritten at all.
    EXPECT_TRUE(again.writtenFiles.isEmpty());
    f.reload();
    EXPECT_EQ(f.folderJobs.recordCount(), 1);
    EXPECT_EQ(f.firebirdJobs.recordCount(), 1);
    EXPECT_EQ(readFile(f.folderFile()), folderBytes);
    EXPECT_EQ(readFile(f.firebirdFile()), firebirdBytes);
}

// A name is taken if any stored job or any job earlier in the same run has it, whatever its kind;
// six files are listed, two are imported and four are skipped.
TEST(JobImport, NamesAreUniqueAcrossKindsAgainstStoredAndJustImportedJobs) {
    Folders f;
    f.folderJobs.append();
    f.folderJobs.fieldByName("YEDEK_ADI")->setValue(QStringLiteral("Belgeler"));
    f.folderJobs.fieldByName("ACIKLAMA")->setValue(QStringLiteral("eski kayıt"));
    f.folderJobs.post();
    saveDataSetToFile(f.folderJobs, f.folderFile()); // the tables hold what the files hold
    // Clashes with the stored folder job, so the stored ACIKLAMA stays.
    writeFile(f.old.filePath("Belgeler.nyd"), kActive + "ACIKLAMA=yeni\r\n");
    // Another kind may not share the name either, nor a name that makes the same run folders.
    writeFile(f.old.filePath("Belgeler.fyd"), kActive);
    // Resim.NYD is listed first, so its AKTIF=False is kept and this file is skipped.
    writeFile(f.old.filePath("Resim.nyd"), kActive);
    writeFile(f.old.filePath("Resim.NYD"), "AKTIF=False\r\nGHA_YEDEK_SAATI=0\r\n"); // the same job twice
    // Imported as Muh.2011; Muh_2011.fyd then clashes with it and is skipped.
    writeFile(f.old.filePath("Muh.2011.fyd"), kActive);
    writeFile(f.old.filePath("Muh_2011.fyd"), kActive);
    const JobImportResult r = f.run();
    EXPECT_EQ(r.listed, 6);
    EXPECT_EQ(r.imported, (QStringList{"Muh.2011", "Resim"}));
    // The skipped names come back in sorted order.
    EXPECT_EQ(r.skipped, (QStringList{"Belgeler.fyd", "Belgeler.nyd", "Muh_2011.fyd", "Resim.nyd"}));
    f.reload();
    EXPECT_EQ(f.folderJobs.recordCount(), 2);
    EXPECT_EQ(valueOf(f.folderJobs, "Belgeler", "ACIKLAMA").toString(), QStringLiteral("eski kayıt"));
    EXPECT_EQ(valueOf(f.folderJobs, "Resim", "AKTIF").toBool(), false); // the first file listed wins
    EXPECT_EQ(f.firebirdJobs.recordCount(), 1);
    EXPECT_EQ(valueOf(f.firebirdJobs, "Muh.2011", "AKTIF").toBool(), true);
}

// Refused names go to refused, not to skipped, and that holds on every run: the loop imports once
// and the second pass still refuses the same three.
TEST(JobImport, AFileWhoseNameCannotBeAJobNameIsSkippedAndReported) {
    Folders f;
    // Names the job editors refuse: a backslash, a line break, a tab.
    const QStringList refused{"Eski\\Yedek.nyd", "Satir\nKirik.nyd", "Sekme\tli.fyd"};
    for (const QString &name : refused)
        writeFile(f.old.filePath(name), kActive);
    writeFile(f.old.filePath("Belgeler.nyd"), kActive);
    for (int run = 0; run < 2; ++run) {
        const JobImportResult r = f.run();
        EXPECT_EQ(r.imported, run == 0 ? QStringList{"Belgeler"} : QStringList{}) << run;
        QStringList got = r.refused;
        QStringList want = refused;
        // Both lists are sorted because the test does not fix the order of refused.
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << run;
        f.reload();
        EXPECT_EQ(f.folderJobs.recordCount(), 1) << run;
        EXPECT_EQ(f.firebirdJobs.recordCount(), 0) << run;
    }
}

// Every old job file carries its time of day as a number: one without it, or with an empty one, is
// no job file of the old version, and the import stops before anything is written.
TEST(JobImport, AMissingOrEmptyTimeOfDayStopsTheImportAndANumberInEitherNotationIsATime) {
    // The time of day decides whether a file counts as an old job file: a missing or blank value
    // stops the import, and a value with either a comma or a dot is a fraction of a day.
    struct Case {
        QByteArray line;
        std::optional<double> expected; // nullopt: the import stops
    };
    const QList<Case> cases{
        {"", std::nullopt},
        {"GHA_YEDEK_SAATI=\r\n", std::nullopt},
        {"GHA_YEDEK_SAATI=   \r\n", std::nullopt},
        {"GHA_YEDEK_SAATI=0,25\r\n", timeToValue(QTime(6, 0))},
        {"GHA_YEDEK_SAATI=0.25\r\n", timeToValue(QTime(6, 0))},
        {"GHA_YEDEK_SAATI=0\r\n", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Folders f;
        // YEDEK_ZAMANI=1 with a time of 0 mirrors the hourly jobs of kB.
        writeFile(f.old.filePath("Saatlik.nyd"), "AKTIF=True\r\nYEDEK_ZAMANI=1\r\n" + c.line);
        if (!c.expected) {
            // A.nyd sorts first and is valid, proving the import does not write the jobs read
            // before the bad one.
            writeFile(f.old.filePath("A.nyd"), kActive); // a good file listed before the bad one
            // A try block rather than EXPECT_THROW, so the message can be checked for the file
            // name and the field name.
            try {
                f.run();
                ADD_FAILURE() << "the import went on";
            } catch (const JobImportError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Saatlik.nyd"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("GHA_YEDEK_SAATI"))) << e.what();
            }
            EXPECT_FALSE(QFile::exists(f.folderFile()));
            EXPECT_FALSE(QFile::exists(f.firebirdFile()));
            EXPECT_EQ(f.folderJobs.recordCount(), 0);
            continue;
        }
        EXPECT_EQ(f.run().imported, QStringList{"Saatlik"});
        f.reload();
        const QVariant v = valueOf(f.folderJobs, "Saatlik", "GHA_YEDEK_SAATI");
        ASSERT_TRUE(v.isValid());
        EXPECT_DOUBLE_EQ(v.toDouble(), *c.expected);
    }
}

// Every count and period field missing from the file defaults to 1, text fields stay NULL and
// missing booleans are false.
TEST(JobImport, AMinimalFileGivesAnActiveJobWithDefaultsOfOne) {
    Folders f;
    writeFile(f.old.filePath("Gece.Yedek.nyd"), "AKTIF=True\r\nGHA_YEDEK_SAATI=0,5\r\n");
    // Only the last extension is cut, so the inner dot stays in the job name.
    EXPECT_EQ(f.run().imported, QStringList{"Gece.Yedek"}); // only the last extension goes
    f.reload();
    TMemTable &t = f.folderJobs;
    ASSERT_TRUE(t.locate("YEDEK_ADI", QStringLiteral("Gece.Yedek")));
    for (const char *name :
         {"YEDEK_ZAMANI", "SAAT_SURE", "GUN_SURE", "HAFTA_SURE", "AY_SURE", "SILGUN", "PERYOT"})
        EXPECT_EQ(t.fieldByName(QString::fromLatin1(name))->asInteger(), 1) << name;
    for (const char *name : {"KAYNAK_DIZIN", "HEDEF_DIZIN", "GRUBU", "ACIKLAMA", "YEDEKSIL", "DOSYA_TURU1",
                             "PLKMSIFRE", "HEDEFDIZIN2", "SON_YEDEK_SAATI"})
        EXPECT_TRUE(t.fieldByName(QString::fromLatin1(name))->isNull()) << name;
    EXPECT_TRUE(t.fieldByName("AKTIF")->asBoolean());
    EXPECT_FALSE(t.fieldByName("ALT_DIZIN")->asBoolean());
}

// Direct checks of the three value readers that the import uses.
TEST(JobImport, TheConversionsOfOldValues) {
    struct B {
        const char *text;
        bool value;
    };
    // Only the exact text True is true; any other case or a 1 is false.
    for (const B &c : {B{"True", true}, B{"true", false}, B{"TRUE", false}, B{"1", false}, B{"", false}})
        EXPECT_EQ(oldBoolean(QString::fromLatin1(c.text)), c.value) << c.text;
    struct I {
        const char *text;
        int value;
    };
    // Spaces are trimmed and negatives are kept; text, an empty value, a decimal comma, or
    // 99999999999 (beyond the int range) all fall back to 1.
    for (const I &c :
         {I{"7", 7}, I{" 3 ", 3}, I{"-2", -2}, I{"abc", 1}, I{"", 1}, I{"2,5", 1}, I{"99999999999", 1}})
        EXPECT_EQ(oldInteger(QString::fromLatin1(c.text)), c.value) << c.text;
    struct F {
        const char *text;
        std::optional<double> value;
    };
    // A comma or a dot is a decimal point, but a value with both, like 1.000,5, is rejected, and
    // an empty or non-numeric value gives nullopt.
    for (const F &c :
         {F{"0,5", 0.5}, F{"0.5", 0.5}, F{"40544", 40544.0}, F{"1.000,5", {}}, F{"", {}}, F{"x", {}}})
        EXPECT_EQ(oldFloat(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Whatever fails, the stored folder file stays byte for byte, no firebird file appears, and the
// table keeps its one row.
TEST(JobImport, ABadFileStopsTheWholeImportBeforeAnythingIsWritten) {
    struct Case {
        const char *name;
        QByteArray content;
    };
    const QList<Case> cases{
        {"Z.nyd", "AKTIF=True\r\nGHA_YEDEK_SAATI=öğlen\r\n"},       // a time of day that is no number
        {"Z.fyd", "KAYNAK_DOSYA=" + QByteArray(151, 'x') + "\r\n"}, // longer than its field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        // A stored job file is written first, so an unchanged file can be told apart from one
        // rewritten with the same rows.
        writeFile(f.folderFile(), "[RecNo1]\r\nYEDEK_ADI=Eski\r\n\r\n");
        f.reload();
        const QByteArray before = readFile(f.folderFile());
        writeFile(f.old.filePath("A.nyd"), kActive); // a good file listed before the bad one
        writeFile(f.old.filePath("B.fyd"), kActive);
        // Z sorts after A and B, so two valid jobs have been read before the failure.
        writeFile(f.old.filePath(QString::fromLatin1(c.name)), c.content);
        try {
            f.run();
            ADD_FAILURE() << "the import went on";
        } catch (const JobImportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name))) << e.what();
        }
        EXPECT_EQ(readFile(f.folderFile()), before);
        EXPECT_FALSE(QFile::exists(f.firebirdFile()));
        EXPECT_EQ(f.folderJobs.recordCount(), 1);
        EXPECT_EQ(f.firebirdJobs.recordCount(), 0);
    }
}

// Files are written one after the other; if the second fails, the first must be restored to its
// earlier bytes.
TEST(JobImport, WhenTheSecondJobFileCannotBeWrittenTheFirstIsPutBack) {
    Folders f;
    writeFile(f.folderFile(), "[RecNo1]\r\nYEDEK_ADI=Eski\r\n\r\n");
    f.reload();
    const QByteArray before = readFile(f.folderFile());
    // A non-empty directory at the firebird file's path cannot be replaced by a file, so that
    // write fails.
    ASSERT_TRUE(QDir().mkpath(f.firebirdFile() + "/kilitli")); // no file can replace this
    f.old3();
    EXPECT_THROW(f.run(), JobImportError);
    EXPECT_EQ(readFile(f.folderFile()), before);
}

// A missing folder is not an error: nothing is listed and no file is created.
TEST(JobImport, AFolderThatDoesNotExistImportsNothing) {
    Folders f;
    const JobImportResult r = importOldJobFiles(f.old.filePath("yok"), f.folderJobs, f.firebirdJobs,
                                                f.folderFile(), f.firebirdFile());
    EXPECT_EQ(r.listed, 0);
    EXPECT_TRUE(r.imported.isEmpty());
    EXPECT_FALSE(QFile::exists(f.folderFile()));
}

// ---- the panel ----

namespace {
// A started main form with the upgrade panel on a page of a window that is never shown, and a
// folder for old job files.
struct Started : ProgramFixture {
    // The ProgramFixture base supplies form, prompt, dir, start and stop used below.
    QTemporaryDir old;
    QWidget window;
    QWidget *page = new QWidget(&window);
    TUpgradePanel *panel = nullptr;

    // The page stays hidden, so the panel can be driven without anything appearing on screen.
    Started() { page->hide(); }
    void start() {
        ProgramFixture::start();
        // The panel is made only after start, because it takes the started form's services.
        panel = new TUpgradePanel(form->services(), page);
    }
    // The panel is deleted before stop, so it is gone before the fixture shuts the program down.
    ~Started() {
        delete panel;
        stop();
    }
    void old3() { writeOldJobFiles(old); }
};
} // namespace

TEST(UpgradePanel, ImportsAsksFirstCountsWhatWasImportedAndASecondRunAddsNothing) {
    Started s;
    s.old3();
    s.start();
    QSignalSpy imported(s.panel, &TUpgradePanel::imported);
    // The padding shows the panel trims the folder text before using it.
    s.panel->EditKlasor->setText(QStringLiteral("  ") + s.old.path() + QStringLiteral(" "));

    // Prompts are expected in order: first the confirmation, answered Yes, then the closing count.
    s.prompt->expect("Upgrade işlemine başlanılsın mı?", IdYes);
    s.prompt->expect("2 adet yedekleme kayıt bilgisi aktarıldı.");
    s.panel->ButtonAktar->click();
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_GE(s.prompt->shown().size(), 1);
    // The confirmation defaults to No, so pressing Enter alone starts nothing.
    EXPECT_EQ(s.prompt->shown()[0].defaultButton, int(IdNo));
    EXPECT_EQ(s.prompt->shown()[0].icon, PromptIcon::Question);
    EXPECT_EQ(imported.count(), 1);
    // The main tables follow the files at once.
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1);
    EXPECT_EQ(s.form->FBYedek_T->recordCount(), 1);
    // No old file of the third kind exists, so its table stays empty and its file is never
    // written.
    EXPECT_EQ(s.form->MSYedek_T->recordCount(), 0);
    EXPECT_TRUE(s.form->DosyaKayit_T->locate("YEDEK_ADI", QStringLiteral("A")));
    EXPECT_TRUE(s.form->FBYedek_T->locate("YEDEK_ADI", QStringLiteral("B")));
    EXPECT_FALSE(QFile::exists(s.dir.file("Data/MSSQLBackup.BSD")));

    s.prompt->clear();
    s.prompt->expect("Upgrade işlemine", IdYes);
    s.prompt->expect("0 adet yedekleme kayıt bilgisi aktarıldı.");
    // The second run reports 0 and lists the skipped file names in the closing message.
    s.panel->startImport();
    ASSERT_EQ(s.prompt->shown().size(), 2);
    EXPECT_TRUE(s.prompt->shown()[1].text.contains("A.nyd"));
    EXPECT_TRUE(s.prompt->shown()[1].text.contains("B.FYD"));
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1);
    EXPECT_EQ(s.form->FBYedek_T->recordCount(), 1);
}

TEST(UpgradePanel, NoFolderOrNoAnswerImportsNothing) {
    Started s;
    s.old3();
    s.start();
    QSignalSpy imported(s.panel, &TUpgradePanel::imported);
    // A blank folder gives only the folder prompt, with no confirmation and no import.
    s.panel->EditKlasor->setText(QStringLiteral("   "));
    s.prompt->expect("Klasörü belirtiniz.");
    s.panel->startImport();

    s.panel->EditKlasor->setText(s.old.path());
    // Answering No stops the import before any file is read or written.
    s.prompt->expect("Upgrade işlemine", IdNo);
    s.panel->startImport();
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(imported.count(), 0);
    EXPECT_FALSE(QFile::exists(s.dir.file("Data/FileBackup.BSD")));
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 0);
    // The folder field accepts at most 255 characters.
    EXPECT_EQ(s.panel->EditKlasor->maxLength(), 255);
}

TEST(UpgradePanel, ABadFileIsReportedAndNothingIsImported) {
    Started s;
    s.old3();
    // C.nyd's time of day is no number, so the whole import stops even though A and B are valid.
    writeFile(s.old.filePath("C.nyd"), "GHA_YEDEK_SAATI=sabah\r\n");
    s.start();
    QSignalSpy imported(s.panel, &TUpgradePanel::imported);
    s.panel->EditKlasor->setText(s.old.path());
    s.prompt->expect("Upgrade işlemine", IdYes);
    // The closing message says nothing was imported and names the bad file.
    s.prompt->expect("hiçbir yedekleme kaydı aktarılmadı");
    s.panel->startImport();
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_EQ(s.prompt->shown().size(), 2);
    EXPECT_TRUE(s.prompt->shown()[1].text.contains("C.nyd"));
    EXPECT_EQ(imported.count(), 0);
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 0);
    EXPECT_FALSE(QFile::exists(s.dir.file("Data/FileBackup.BSD")));
}

TEST(UpgradePanel, AFileWhoseNameCannotBeAJobNameIsNamedInTheClosingMessage) {
    Started s;
    s.old3();
    // A refused name does not stop the import: A and B still count, and the closing message lists
    // the refused file with kUnsafeJobNameMessage.
    writeFile(s.old.filePath("Eski\\Yedek.nyd"), kActive);
    s.start();
    s.panel->EditKlasor->setText(s.old.path());
    s.prompt->expect("Upgrade işlemine", IdYes);
    s.prompt->expect("2 adet yedekleme kayıt bilgisi aktarıldı.");
    s.panel->startImport();
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_EQ(s.prompt->shown().size(), 2);
    EXPECT_TRUE(s.prompt->shown()[1].text.contains(kUnsafeJobNameMessage));
    EXPECT_TRUE(s.prompt->shown()[1].text.contains(QStringLiteral("Eski\\Yedek.nyd")));
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1);
}

// showDialog places the panel in a modal dialog; an import inside it must not close it, and Esc
// returns IdCancel.
TEST(UpgradePanel, TheDialogStaysOpenAfterAnImportAndClosesByEsc) {
    Started s;
    s.old3();
    s.start();
    ModalWatchdog watchdog;
    bool stillOpen = false;
    s.prompt->expect("Upgrade işlemine", IdYes);
    s.prompt->expect("2 adet");
    // Runs once the modal dialog is up, doing the whole import and closing from inside the
    // dialog's loop.
    onModal([&](QDialog *d) {
        s.panel->EditKlasor->setText(s.old.path());
        QTest::mouseClick(s.panel->ButtonAktar, Qt::LeftButton);
        // Checked before Esc, so it shows the dialog survived the import and still holds the
        // panel.
        stillOpen = d->isVisible() && s.panel->window() == d;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(s.panel->showDialog(), IdCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(s.prompt->allAnswered());
    // After the dialog closes the panel is back on its page.
    EXPECT_EQ(s.panel->parentWidget(), s.page);
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1);
}
