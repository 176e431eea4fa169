/*
 * Drives the folder, Firebird and MS SQL job editors through a main form started over a temporary
 * program folder, with HOME redirected so the defaults of a new job land in known places. Each
 * test builds a Service, writes job files with writeJobs when it needs stored jobs, starts the
 * form and opens an editor through Service::open. It then acts with keys, clicks, emitted signals
 * or direct field writes and checks the data set state, the controls, the recorded prompts and the
 * exact bytes of the job file. A prompt must be announced with expect before the action that shows
 * it, and allAnswered confirms that each announced prompt was used. Globals shared with the
 * editors, such as OtoYedekCalisiyor, YeniKayit and AcilacakYedek, are set just around the call
 * that reads them.
 */
#include "BackupRunner.h"
#include "FirebirdJobEditor.h"
#include "FolderJobEditor.h"
#include "FormHeaderProbe.h"
#include "Globals.h"
#include "JobEditor.h"
#include "JobFiles.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "MSSQLJobEditor.h"
#include "MainForm.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "RunnerPopup.h"
#include "Scheduler.h"
#include "SqlServerDiscovery.h"
#include "ZbDBEdits.h"
#include "ZbDateTime.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace zb;
using namespace zb::backup;
using namespace zbtest;

namespace {
using Values = QVariantMap;

// HOME pointed at a temporary folder: the defaults of a new job name folders below it.
struct TempHome {
    // Members are destroyed after the destructor body, so HOME is put back before this folder is
    // removed.
    QTemporaryDir dir;
    // Member initializers run in declaration order, so HOME is read here before the constructor
    // body replaces it.
    QByteArray previous = qgetenv("HOME");
    // The canonical path is used so that the folders the program builds from HOME compare equal to
    // path(), even when the temporary folder sits behind a symbolic link.
    TempHome() { qputenv("HOME", path().toUtf8()); }
    ~TempHome() { qputenv("HOME", previous); }
    // Resolves links so the string matches what the program derives from HOME; tests build
    // expected values such as path() + "/ZB_YEDEK" from it.
    QString path() const { return QDir(dir.path()).canonicalPath(); }
};

// A started main form over a temporary program folder, with scripted prompts.
struct Service : ProgramFixture {
    // Built with the Service and before start(), so the form launched by start() already sees the
    // temporary HOME when it fills in a new job.
    TempHome home;
    // Read through source(), which gives its canonical path so stored KAYNAK_DIZIN values compare
    // equal to it.
    QTemporaryDir sourceDir; // an existing source folder for folder jobs

    // The form is stopped while home and sourceDir still exist, because members are destroyed only
    // after this body runs.
    ~Service() { stop(); }
    QString source() const { return QDir(sourceDir.path()).canonicalPath(); }
    QString file(JobKind kind) const { return jobFilePath(kind); }
    // Returns the raw file under Data/, so tests can compare exact content, including CRLF line
    // ends and key order.
    QByteArray bytes(JobKind kind) const { return dir.readBytes("Data/" + jobFileName(kind)); }

    // Sets the globals that the editor's constructor reads (the new-record flag and the name of
    // the job to open), builds the editor on the form's services and shows it. A later test
    // expects AcilacakYedek to be empty once an editor has opened, so only YeniKayit is cleared
    // here.
    template <class Editor> std::unique_ptr<Editor> open(bool isNew, const QString &name = {}) {
        ::YeniKayit = isNew;
        AcilacakYedek = name;
        auto editor = std::make_unique<Editor>(form->services());
        // The flag stays set until show() returns; clearing it afterwards keeps editors built
        // later elsewhere from being taken as new.
        editor->show();
        ::YeniKayit = false;
        return editor;
    }
};

// Key clicks and focus checks depend on the window being active, so callers assert on this wait
// instead of assuming that activation succeeded.
bool activate(QWidget *w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Sets a field of the editor's record as typing would, starting an edit when needed.
void setField(TJobEditor &e, const QString &field, const QVariant &value) {
    // A record already in Insert counts as editing and stays in Insert; only a browsed record is
    // switched into Edit, as a first keystroke would do.
    if (!e.Yedek_T->isEditing())
        e.Yedek_T->edit();
    // Writes through the field, not the widget, so bound controls refresh from the data set; the
    // visibility tests rely on that refresh.
    e.Yedek_T->fieldByName(field)->setValue(value);
}
} // namespace

// A new folder job is filled with defaults, stored with Alt+F2 and written in full. A second new
// record gets the same default name, and storing it unchanged is refused with that name.
TEST(JobEditor, NewFolderJobIsStoredWithAltF2AndASecondUnchangedOneIsRefused) {
    Service s;
    s.start();
    const QString home = s.home.path();
    // The default source is home + "/ZEMBRAKO", and a missing source folder is refused; creating
    // it lets the first store pass.
    ASSERT_TRUE(QDir().mkpath(home + "/ZEMBRAKO"));

    auto ed = s.open<TK_DosyaYedeklemeF>(true);
    // The editor takes its window title from the main form.
    EXPECT_EQ(ed->windowTitle(), s.form->windowTitle());
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Insert);
    // The default name of the first job; the second new record created with Ctrl+F2 gets it too,
    // which leads to the duplicate refusal below.
    EXPECT_EQ(ed->EditYEDEKNAME->text(), QStringLiteral("OtoYedek1"));
    EXPECT_EQ(ed->ZbDBBtnEdit1->text(), home + "/ZEMBRAKO");
    EXPECT_EQ(ed->ZbDBBtnEdit2->text(), home + "/ZB_YEDEK");
    EXPECT_TRUE(ed->CheckAKTIF->isChecked());
    EXPECT_TRUE(ed->CheckALTDZ->isChecked());
    EXPECT_EQ(ed->RxDBComboBoxAralik->currentText(), QStringLiteral("Saatte"));
    EXPECT_EQ(ed->RxDBComboBoxOtoSil->currentText(), QStringLiteral("Hiçbir yedek dosyasını silme"));

    // Alt+F2 is sent to the editor window, so the window must be active for the shortcut to reach
    // it.
    ASSERT_TRUE(activate(ed.get()));
    QTest::keyClick(ed.get(), Qt::Key_F2, Qt::AltModifier);
    // Browse after the shortcut shows that the post succeeded; a refused store leaves the record
    // in Insert.
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);

    // Every field of the folder record, in its order, with the defaults of a new job.
    const QStringList lines{"[RecNo1]",
                            "AKTIF=1",
                            "KAYNAK_DIZIN=" + home + "/ZEMBRAKO",
                            "HEDEF_DIZIN=" + home + "/ZB_YEDEK",
                            "UZERINE_YAZ=1",
                            "ALT_DIZIN=1",
                            "ZIP_YEDEKLE=0",
                            "ZIP_PAROLA1=",
                            "ZIP_PAROLA2=",
                            "YEDEK_ZAMANI=1",
                            "SAAT_SURE=1",
                            "GUN_SURE=1",
                            "HAFTA_SURE=1",
                            "AY_SURE=1",
                            "DOSYA_TURU1=*.*",
                            "DOSYA_TURU2=",
                            "DOSYA_TURU3=",
                            "DOSYA_TURU4=",
                            "DOSYA_TURU5=",
                            "DOSYA_TURU6=",
                            "DOSYA_TURU7=",
                            "DOSYA_TURU8=",
                            "DOSYA_TURU9=",
                            "DOSYA_TURU10=",
                            "GHA_YEDEK_SAATI=",
                            "GRUBU=",
                            "MSN_IP=",
                            "MSN_NICKNAME=",
                            "ACIKLAMA=",
                            "HEDEFDIZIN2=",
                            "YEDEKSIL=0",
                            "SILGUN=1",
                            "PERYOT=1",
                            "PLKMYEDEK=0",
                            "PLKMSIFRE=",
                            "SON_YEDEK_GUNU=",
                            "SON_YEDEK_SAATI=",
                            "YEDEK_ADI=OtoYedek1",
                            "MSN_FILEDELETE=0",
                            ""};
    // The list ends with an empty element, so the join followed by "\r\n" gives a file whose last
    // key line "MSN_FILEDELETE=0\r\n" is followed by one blank "\r\n" line.
    const QByteArray stored = s.bytes(JobKind::Folder);
    EXPECT_EQ(QString::fromUtf8(stored), lines.join("\r\n") + "\r\n");
    // The main form's own table counts the new record, which shows that it reloaded from the file
    // after the store.
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1); // the main tables were reloaded
    // A successful store shows no prompt at all.
    EXPECT_TRUE(s.prompt->shown().isEmpty());

    // A second new job stored unchanged: refused with its name, the file stays as it was.
    QTest::keyClick(ed.get(), Qt::Key_F2, Qt::ControlModifier);
    // Ctrl+F2 starts another new record, which carries the same defaults, including the name
    // OtoYedek1.
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Insert);
    // Announced before the keystroke; the scripted prompter answers the prompts in the order they
    // were announced.
    s.prompt->expect("OtoYedek1 bu yedekleme adı daha önce kullanılmış");
    QTest::keyClick(ed.get(), Qt::Key_F2, Qt::AltModifier);
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(s.prompt->shown().last().text,
              QStringLiteral("OtoYedek1 bu yedekleme adı daha önce kullanılmış"));
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Insert);
    // After the refusal the focus goes to the name edit, so the user can change the name that
    // clashed.
    EXPECT_EQ(QApplication::focusWidget(), ed->EditYEDEKNAME);
    // A refused store leaves the file identical byte for byte.
    EXPECT_EQ(s.bytes(JobKind::Folder), stored);
}

// Each case gets a fresh Service and a new editor of its kind, so no job file exists beforehand.
// Kaydet must return false and show the case's message with the info caption, leave the record in
// Insert, focus the named control and write no file.
TEST(JobEditor, RefusedStoresShowTheirMessageFocusTheControlAndWriteNothing) {
    struct Case {
        const char *what;
        JobKind kind;
        Values values;
        bool scan;
        QString message;
        const char *control; // nullptr: none
    };
    // The zip case differs only in letter case ("gizli" against "Gizli"), so the password
    // comparison is case-sensitive. A "/" and an ESC character both count as unsafe in a name. An
    // empty Firebird job fails on the password before the user, and a user of a single space
    // counts as missing.
    const Case cases[] = {
        {"missing source folder",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "/yok/boyle/bir/dizin"}},
         false,
         "Kaynak dizin bulunamadı.",
         "ZbDBBtnEdit1"},
        {"zip passwords differ",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "SOURCE"},
          {"ZIP_YEDEKLE", true},
          {"ZIP_PAROLA1", "gizli"},
          {"ZIP_PAROLA2", "Gizli"}},
         false,
         "Zip dosyası şifreleri aynı olmalıdır",
         "EditPWD1"},
        {"name with a separator",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "SOURCE"}, {"YEDEK_ADI", "Muh/2011"}},
         false,
         kUnsafeJobNameMessage,
         "EditYEDEKNAME"},
        {"name with a control character",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "SOURCE"}, {"YEDEK_ADI", QString("Muh") + QChar(0x1b)}},
         false,
         kUnsafeJobNameMessage,
         "EditYEDEKNAME"},
        {"scan running",
         JobKind::Folder,
         {{"KAYNAK_DIZIN", "SOURCE"}},
         true,
         "Şu an otomatik yedek işlemi çalışıyor.\r\nLütfen biraz sonra yeniden deneyiniz",
         nullptr},
        {"firebird without a password",
         JobKind::Firebird,
         {},
         false,
         "Kullanıcı parolasını girmelisiniz.",
         "EditPAS"},
        {"firebird without a user",
         JobKind::Firebird,
         {{"USERNAME", " "}, {"USERPWD", "x"}},
         false,
         "Kullanıcı adını girmelisiniz.",
         "EditUSER"},
        {"mssql without a database",
         JobKind::MSSQL,
         {},
         false,
         "Kaynak veritabanını seçmelisiniz.",
         "ComboVT"},
    };
    for (const Case &c : cases) {
        Service s;
        s.start();
        // The base type holds any of the three editors, so the shared assertions below use only
        // TJobEditor members plus findChild.
        std::unique_ptr<TJobEditor> ed;
        if (c.kind == JobKind::Folder)
            ed = s.open<TK_DosyaYedeklemeF>(true);
        else if (c.kind == JobKind::Firebird)
            ed = s.open<TK_FBYedeklemeF>(true);
        else
            ed = s.open<TK_MSSQLYedeklemeF>(true);
        ASSERT_TRUE(activate(ed.get())) << c.what;
        // Each value equal to the string "SOURCE" is written as s.source(), an existing folder, so
        // those cases get past the source-folder check and reach their own refusal.
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            setField(*ed, it.key(), it.value() == QVariant("SOURCE") ? QVariant(s.source()) : it.value());
        // The global is raised before Kaydet so the "scan running" refusal is taken; no control is
        // focused in that case.
        OtoYedekCalisiyor = c.scan;
        s.prompt->expect(c.message);
        EXPECT_FALSE(ed->Kaydet()) << c.what;
        EXPECT_TRUE(s.prompt->allAnswered()) << c.what;
        ASSERT_FALSE(s.prompt->shown().isEmpty()) << c.what;
        EXPECT_EQ(s.prompt->shown().last().text, c.message) << c.what;
        EXPECT_EQ(s.prompt->shown().last().caption, QStringLiteral("ZEMBRAKO Yedekleme Servisi - Bilgi"))
            << c.what;
        EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Insert) << c.what;
        if (c.control) {
            EXPECT_EQ(QApplication::focusWidget(), ed->findChild<QWidget *>(c.control)) << c.what;
        }
        // A Service starts without job files, so a file that exists after the store would mean the
        // refusal still wrote something.
        EXPECT_FALSE(QFileInfo::exists(s.file(c.kind))) << c.what;
        // Cleared at the end of each iteration so later cases and tests do not see a running scan.
        OtoYedekCalisiyor = false;
    }
}

// Stores and deletes made from an open editor must keep the last-run values that runs wrote to the
// file meanwhile, rather than the values the editor loaded when it opened.
TEST(JobEditor, StoresAndDeletesKeepTheLastRunsThatOtherRunsStoredMeanwhile) {
    Service s;
    const QDateTime old(QDate(2011, 3, 1), QTime(9, 0, 0));
    // Job B starts with a last run on 1 March 2011 at 9:00; job A has none.
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", s.source()}, {"HEDEF_DIZIN", "/hedef"}},
                                {{"YEDEK_ADI", "B"},
                                 {"KAYNAK_DIZIN", s.source()},
                                 {"HEDEF_DIZIN", "/hedef"},
                                 {"SON_YEDEK_GUNU", dateToValue(old.date())},
                                 {"SON_YEDEK_SAATI", timeToValue(old.time())}}});
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(false, "A");
    EXPECT_EQ(ed->EditYEDEKNAME->text(), QStringLiteral("A"));
    // The editor emptied the global after reading the name of the job to open.
    EXPECT_TRUE(AcilacakYedek.isEmpty());

    // While the editor is open, runs of B and of A end and store their last runs (the runner saves
    // the whole main table).
    const QDateTime runB(QDate(2011, 3, 12), QTime(14, 0, 0));
    const QDateTime runA(QDate(2011, 3, 12), QTime(14, 5, 0));
    const QString path = s.file(JobKind::Folder);
    // storeLastRun writes through the main form's table and saves it to the same file, while the
    // editor keeps its own copy of the records.
    ASSERT_TRUE(storeLastRun(*s.form->DosyaKayit_T, "B", runB, path));
    ASSERT_TRUE(storeLastRun(*s.form->DosyaKayit_T, "A", runA, path));

    QTest::keyClicks(ed->EditACIKLAMA, "yeni aciklama");
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Edit);
    // After the store, A has the new description, and both last runs in the file are the runner's
    // values (B at 14:00, A at 14:05), not the ones the editor loaded.
    EXPECT_TRUE(ed->Kaydet());
    EXPECT_EQ(jobField(JobKind::Folder, "A", "ACIKLAMA"), QStringLiteral("yeni aciklama"));
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "B"), runB);
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "A"), runA);
    EXPECT_EQ(lastRun(*s.form->DosyaKayit_T, "B"), runB);

    // A delete asks first (Yes is the default); No keeps the job.
    s.prompt->expect("Bu yedekleme kaydını silmek istediğinizden emin misiniz?", IdNo);
    // Taken before the delete, so the comparison shows that answering No writes nothing.
    const QByteArray before = s.bytes(JobKind::Folder);
    ed->Sil();
    EXPECT_EQ(s.bytes(JobKind::Folder), before);
    EXPECT_EQ(ed->Yedek_T->recordCount(), 2);
    // The confirmation is a question with Yes and No buttons, Yes as the default button and the
    // caption "Soru".
    const PromptRequest question = s.prompt->shown().last();
    EXPECT_EQ(question.caption, QStringLiteral("Soru"));
    EXPECT_EQ(question.buttons, (QList<int>{IdYes, IdNo}));
    EXPECT_EQ(question.defaultButton, IdYes);
    EXPECT_EQ(question.icon, PromptIcon::Question);

    // B runs again; then A is deleted: only A leaves the file.
    const QDateTime runB2 = runB.addSecs(3600);
    ASSERT_TRUE(storeLastRun(*s.form->DosyaKayit_T, "B", runB2, path));
    // Makes A the current record of the editor's table so that Sil removes A and not B.
    ed->Yedek_T->locate("YEDEK_ADI", "A");
    s.prompt->expect("Bu yedekleme kaydını silmek istediğinizden emin misiniz?", IdYes);
    ed->Sil();
    EXPECT_TRUE(s.prompt->allAnswered());
    // Only A leaves the file; B keeps 15:00, so the delete also carried over a run stored after
    // the editor's last store.
    EXPECT_EQ(jobNames(JobKind::Folder), QStringList{"B"});
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "B"), runB2);
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 1);
}

// Renaming to another job's name is refused and the record stays in Edit; a change of letter case
// of its own name is accepted and the job stays first in the file.
TEST(JobEditor, RenamingReplacesTheJobWhereItIs) {
    Service s;
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"},
                                   {"USERNAME", "SYSDBA"},
                                   {"USERPWD", "x"},
                                   {"KAYNAK_DOSYA", "/db/muh.fdb"},
                                   {"HEDEF_DIZIN", "/hedef"}},
                                  {{"YEDEK_ADI", "Stok"},
                                   {"USERNAME", "SYSDBA"},
                                   {"USERPWD", "x"},
                                   {"KAYNAK_DOSYA", "/db/stok.fdb"},
                                   {"HEDEF_DIZIN", "/hedef"}}});
    s.start();
    auto ed = s.open<TK_FBYedeklemeF>(false, "Muhasebe");
    // "Stok" belongs to the second job, so this rename clashes and Kaydet returns false.
    setField(*ed, "YEDEK_ADI", "Stok");
    s.prompt->expect("Stok bu yedekleme adı daha önce kullanılmış");
    EXPECT_FALSE(ed->Kaydet());
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Edit);
    // Only the letter case of the job's own name changes, so no clash is reported and the store
    // goes through.
    setField(*ed, "YEDEK_ADI", "MUHASEBE");
    EXPECT_TRUE(ed->Kaydet());
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
    // The renamed job keeps its place before Stok and keeps its other fields, such as
    // KAYNAK_DOSYA.
    EXPECT_EQ(jobNames(JobKind::Firebird), (QStringList{"MUHASEBE", "Stok"}));
    EXPECT_EQ(jobField(JobKind::Firebird, "MUHASEBE", "KAYNAK_DOSYA"), QStringLiteral("/db/muh.fdb"));
    // The editor writes its own key order.
    EXPECT_TRUE(s.bytes(JobKind::Firebird).startsWith("[RecNo1]\r\nYEDEKSIL="));
    EXPECT_TRUE(s.prompt->allAnswered());
}

// Esc on an editor with changes asks whether to save them. Cancel keeps it open and editing, No
// closes and discards, Yes stores and closes, and a Yes whose store is refused keeps the editor
// open after the refusal message.
TEST(JobEditor, ClosingWithUnsavedChangesAsks) {
    struct Case {
        const char *what;
        int answer;
        bool nameBlank; // makes the store fail
        bool open;      // the editor still shows
        bool stored;
    };
    // The columns are what, answer, nameBlank, open and stored; in the last case the blank name
    // makes the store show its own message after the question.
    const Case cases[] = {{"cancel", IdCancel, false, true, false},
                          {"no", IdNo, false, false, false},
                          {"yes", IdYes, false, false, true},
                          {"yes but refused", IdYes, true, true, false}};
    for (const Case &c : cases) {
        Service s;
        s.start();
        auto ed = s.open<TK_DosyaYedeklemeF>(true);
        ASSERT_TRUE(activate(ed.get()));
        // A real source folder lets the Yes case pass the source check, so only a blank name can
        // make its store fail.
        setField(*ed, "KAYNAK_DIZIN", s.source());
        if (c.nameBlank)
            setField(*ed, "YEDEK_ADI", QString());
        s.prompt->expect("Kart üzerindeki değişiklikleri kaydetmek ister misiniz?", c.answer);
        // The refusal prompt is queued after the question because it is shown second.
        if (c.nameBlank)
            s.prompt->expect("Yedek adını girmelisiniz");
        QTest::keyClick(ed.get(), Qt::Key_Escape);
        EXPECT_TRUE(s.prompt->allAnswered()) << c.what;
        // In each case the editor is still visible exactly when the record is still editing, so
        // closing always ends the edit by posting or cancelling.
        EXPECT_EQ(ed->isVisible(), c.open) << c.what;
        EXPECT_EQ(QFileInfo::exists(s.file(JobKind::Folder)), c.stored) << c.what;
        EXPECT_EQ(ed->Yedek_T->isEditing(), c.open) << c.what;
    }
    // Without changes the editor closes at once.
    Service s;
    s.start();
    // Opened as a stored job with no changes, so close() hides it without any prompt.
    auto ed = s.open<TK_DosyaYedeklemeF>(false);
    ed->close();
    EXPECT_FALSE(ed->isVisible());
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

// The schedule unit controls the drop-down index, the time edit and its label, the clean-up group
// and Label1's text. The clean-up rule controls the X edit and its label.
TEST(JobEditor, ScheduleAndCleanUpControlsFollowTheirChoices) {
    Service s;
    s.start();
    auto ed = s.open<TK_MSSQLYedeklemeF>(true);
    struct Case {
        int unit;
        int index;
        bool time;
        bool cleanup;
        QString label;
    };
    const Case cases[] = {{1, 0, false, true, "bir yedekle"}, {2, 1, true, false, "bir; saat"},
                          {3, 2, true, false, "bir; saat"},   {4, 3, true, false, "bir; saat"},
                          {0, -1, false, false, "bir; saat"}, {5, -1, false, false, "bir; saat"}};
    // Unit 1 maps to index 0 with no time and with clean-up; units 2 to 4 map to index unit - 1
    // with a time and without clean-up; 0 and 5 map to index -1 with neither. For example, unit 3
    // gives index 2 and shows the time edit.
    for (const Case &c : cases) {
        setField(*ed, "YEDEK_ZAMANI", c.unit);
        EXPECT_EQ(ed->RxDBComboBoxAralik->currentIndex(), c.index) << c.unit;
        EXPECT_EQ(ed->ZbDBTimeEdit1->isVisibleTo(ed.get()), c.time) << c.unit;
        EXPECT_EQ(ed->Label6->isVisibleTo(ed.get()), c.time) << c.unit;
        EXPECT_EQ(ed->sGroupBoxOtoSil->isVisibleTo(ed.get()), c.cleanup) << c.unit;
        EXPECT_EQ(ed->Label1->text(), c.label) << c.unit;
    }
    setField(*ed, "YEDEK_ZAMANI", 1);
    // Rule "0" hides the X number; rules "1" to "3" show it.
    for (const auto &[rule, withNumber] : {std::pair{"0", false}, {"1", true}, {"2", true}, {"3", true}}) {
        setField(*ed, "YEDEKSIL", rule);
        EXPECT_EQ(ed->LabelX->isVisibleTo(ed.get()), withNumber) << rule;
        EXPECT_EQ(ed->DBEditX->isVisibleTo(ed.get()), withNumber) << rule;
    }
    // Choosing in the drop-down writes the value it stands for.
    ed->RxDBComboBoxAralik->setCurrentIndex(2);
    // setCurrentIndex alone writes nothing; activated stands for the user's choice, and index 2
    // writes unit 3, one more than the index.
    emit ed->RxDBComboBoxAralik->activated(2);
    EXPECT_EQ(ed->Yedek_T->fieldByName("YEDEK_ZAMANI")->asInteger(), 3);
    // The chat panel follows its check box alone in the database editors.
    setField(*ed, "PLKMYEDEK", true);
    EXPECT_TRUE(ed->PanelMessenger->isVisibleTo(ed.get()));
    setField(*ed, "PLKMYEDEK", false);
    EXPECT_FALSE(ed->PanelMessenger->isVisibleTo(ed.get()));

    // A stored unit outside 1..4 shows no unit, no time and no clean-up.
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Garip"}, {"YEDEK_ZAMANI", 7}}});
    // The file was written after start(), and this editor still shows unit 7, so the editor reads
    // the job file when it opens.
    auto folder = s.open<TK_DosyaYedeklemeF>(false);
    EXPECT_EQ(folder->RxDBComboBoxAralik->currentIndex(), -1);
    EXPECT_FALSE(folder->ZbDBTimeEdit1->isVisibleTo(folder.get()));
    EXPECT_FALSE(folder->sGroupBoxOtoSil->isVisibleTo(folder.get()));
    EXPECT_EQ(folder->Label1->text(), QStringLiteral("bir; saat"));
}

// In the folder editor the zip group and the hand-over check box follow ZIP_YEDEKLE, and the
// hand-over panel needs both zip and PLKMYEDEK.
TEST(JobEditor, FolderJobsOfferTheHandOverOnlyForZipBackups) {
    Service s;
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(true);
    struct Case {
        bool zip;
        bool handOver;
    };
    // All four combinations of zip and hand-over are checked on the same editor, each set through
    // the record.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        setField(*ed, "ZIP_YEDEKLE", c.zip);
        setField(*ed, "PLKMYEDEK", c.handOver);
        // Labels a failure by its flags; for example "01" is zip off with hand-over on.
        const std::string what = std::to_string(c.zip) + std::to_string(c.handOver);
        EXPECT_EQ(ed->GroupZIP->isVisibleTo(ed.get()), c.zip) << what;
        // The zip group is both hidden and disabled without zip, so its fields cannot take input.
        EXPECT_EQ(ed->GroupZIP->isEnabled(), c.zip) << what;
        EXPECT_EQ(ed->CheckMessenger->isVisibleTo(ed.get()), c.zip) << what;
        EXPECT_EQ(ed->PanelMessenger->isVisibleTo(ed.get()), c.zip && c.handOver) << what;
    }
    // A click on the zip box writes the field.
    setField(*ed, "ZIP_YEDEKLE", false);
    // A real click writes the field through the check box's binding and shows the zip group.
    ed->CheckZIP->click();
    EXPECT_TRUE(ed->Yedek_T->fieldByName("ZIP_YEDEKLE")->asBoolean());
    EXPECT_TRUE(ed->GroupZIP->isVisibleTo(ed.get()));
}

// The first change of a stored job starts its edit; what the control then shows is what is stored.
TEST(JobEditor, TheFirstChangeOfAStoredJobIsShownAndStoredAsMade) {
    using Editor = TK_DosyaYedeklemeF;
    // change acts on a browsed job, shown reads the control, and shownAfter is what the control
    // must show both before and after the store. inFile is the text written under field, where
    // booleans appear as "False".
    struct Case {
        const char *what;
        std::function<void(Editor &)> change;
        std::function<QString(Editor &)> shown;
        QString shownAfter;
        const char *field;
        QString inFile;
    };
    const Case cases[] = {
        {"sub-folder box", [](Editor &e) { e.CheckALTDZ->click(); },
         [](Editor &e) { return QString::number(e.CheckALTDZ->isChecked()); }, "0", "ALT_DIZIN", "False"},
        {"active box", [](Editor &e) { QTest::keyClick(e.CheckAKTIF, Qt::Key_Space); },
         [](Editor &e) { return QString::number(e.CheckAKTIF->isChecked()); }, "0", "AKTIF", "False"},
        {"group typed", [](Editor &e) { QTest::keyClicks(e.DBComboBox1->lineEdit(), "Ofis"); },
         [](Editor &e) { return e.DBComboBox1->currentText(); }, "Ofis", "GRUBU", "Ofis"},
        {"unit chosen", [](Editor &e) { QTest::keyClick(e.RxDBComboBoxAralik, Qt::Key_Down); },
         [](Editor &e) { return e.RxDBComboBoxAralik->currentText(); }, "Günde", "YEDEK_ZAMANI", "2"},
        {"clean-up chosen", [](Editor &e) { QTest::keyClick(e.RxDBComboBoxOtoSil, Qt::Key_Down); },
         [](Editor &e) { return QString::number(e.RxDBComboBoxOtoSil->currentIndex()); }, "1", "YEDEKSIL",
         "1"},
    };
    // Every case starts from the same stored job: active, with sub-folders, unit 1 and clean-up
    // rule "0".
    for (const Case &c : cases) {
        Service s;
        writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"},
                                     {"KAYNAK_DIZIN", s.source()},
                                     {"HEDEF_DIZIN", s.home.path()},
                                     {"AKTIF", true},
                                     {"ALT_DIZIN", true},
                                     {"YEDEK_ZAMANI", 1},
                                     {"YEDEKSIL", "0"}}});
        s.start();
        auto ed = s.open<Editor>(false, "Belgeler");
        // The job starts in Browse, so the change itself has to start the edit.
        ASSERT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse) << c.what;
        c.change(*ed);
        EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Edit) << c.what;
        EXPECT_EQ(c.shown(*ed), c.shownAfter) << c.what;
        EXPECT_TRUE(ed->Kaydet()) << c.what;
        // After the store the control still shows the change; it is not reset to the value loaded
        // at open.
        EXPECT_EQ(c.shown(*ed), c.shownAfter) << c.what;
        // Examples: Key_Down on the unit drop-down moves from unit 1 to "Günde" and stores 2; on
        // the clean-up drop-down it moves from index 0 to 1 and stores "1".
        EXPECT_EQ(jobField(JobKind::Folder, "Belgeler", c.field), c.inFile) << c.what;
    }
}

// Typing stops at the size of the field, as in the other edits, instead of refusing every key
// beyond it with a message.
TEST(JobEditor, TypedGroupInstanceAndDatabaseStopAtTheSizeOfTheirField) {
    // Typing beyond a field's size is cut to the size without any message, for the group, instance
    // and database combos.
    Service s;
    s.start();
    auto ed = s.open<TK_MSSQLYedeklemeF>(true);
    // 200 characters is longer than the field size the test expects to cut to.
    const QString longText(200, u'a');
    for (TJobDBComboBox *combo : {ed->DBComboBox1, ed->sComboBox1, ed->ComboVT}) {
        const TField *field = combo->DataLink()->field();
        ASSERT_NE(field, nullptr);
        // Clearing first means the field holds only the typed text, so its value is exactly
        // longText.left(size).
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), longText);
        EXPECT_EQ(field->asString(), longText.left(field->size())) << field->fieldName().toStdString();
        // The combo shows the cut value too, so the shown text and the record agree.
        EXPECT_EQ(combo->currentText(), field->asString()) << field->fieldName().toStdString();
    }
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

// Closing the mask editor puts "*.*" back into DOSYA_TURU1 only when every mask is empty; a later
// mask alone leaves the first one empty.
TEST(JobEditor, TheMaskEditorPutsAllFilesBackWhenEveryMaskIsEmpty) {
    struct Case {
        const char *what;
        QStringList masks; // DOSYA_TURU1.. before the mask editor closes
        QString first;     // DOSYA_TURU1 afterwards
    };
    // The first mask after closing is "*.*" when all masks are empty, stays "" when the second is
    // "*.txt", and is "*.doc" when it was set.
    const Case cases[] = {{"all empty", {"", ""}, "*.*"},
                          {"first empty, second set", {"", "*.txt"}, ""},
                          {"set", {"*.doc"}, "*.doc"}};
    for (const Case &c : cases) {
        Service s;
        writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}, {"DOSYA_TURU1", "*.*"}}});
        s.start();
        auto ed = s.open<TK_DosyaYedeklemeF>(false);
        int shown = 0;
        // setModalRunner replaces exec() of the modal dialog with this lambda, which checks the
        // dialog, changes masks through the editor's record and closes it with its own button.
        setModalRunner([&](QDialog &dialog) {
            auto *masks = qobject_cast<TK_DosyaTuruF *>(&dialog);
            ASSERT_NE(masks, nullptr);
            ++shown;
            EXPECT_EQ(masks->windowTitle(), s.form->windowTitle());
            // The dialog holds ten mask edits, matching DOSYA_TURU1 to DOSYA_TURU10.
            ASSERT_EQ(masks->masks().size(), 10);
            EXPECT_EQ(masks->masks().first()->text(), QStringLiteral("*.*")); // bound to the record
            // The edits are written through the editor's record, which the dialog's edits show, as
            // the check above confirms.
            for (int i = 0; i < c.masks.size(); ++i)
                setField(*ed, QStringLiteral("DOSYA_TURU%1").arg(i + 1), c.masks.at(i));
            masks->BtnKapat->click();
        });
        // The button opens the dialog once; shown counts the lambda's runs to confirm this.
        ed->BtnDosyaTurleri->click();
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_EQ(ed->Yedek_T->fieldByName("DOSYA_TURU1")->asString(), c.first) << c.what;
        // The masks become part of the job only when it is stored.
        EXPECT_EQ(jobField(JobKind::Folder, "A", "DOSYA_TURU1"), QStringLiteral("*.*")) << c.what;
    }
}

// A stored folder job without a first mask is shown with "*.*", and storing it writes "*.*",
// although both the file and the main table hold nothing for that field.
TEST(JobEditor, AJobWithoutAFirstMaskIsShownAndStoredWithAllFiles) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", s.source()}, {"HEDEF_DIZIN", "/h"}}});
    s.start();
    EXPECT_EQ(jobField(JobKind::Folder, "A", "DOSYA_TURU1"), QString());
    EXPECT_TRUE(s.form->DosyaKayit_T->fieldByName("DOSYA_TURU1")->isNull()); // the main table has no defaults
    auto ed = s.open<TK_DosyaYedeklemeF>(false, "A");
    // The editor fills the missing first mask with "*.*" when it loads the record.
    EXPECT_EQ(ed->Yedek_T->fieldByName("DOSYA_TURU1")->asString(), QStringLiteral("*.*"));
    setField(*ed, "ACIKLAMA", "x");
    // A change is needed for the store to go ahead; the filled-in mask is then written with it.
    EXPECT_TRUE(ed->Kaydet());
    EXPECT_EQ(jobField(JobKind::Folder, "A", "DOSYA_TURU1"), QStringLiteral("*.*"));
}

// "Backup now" refuses a new record that was never stored and a record being edited; on a stored
// job it starts a manual run and returns while the run goes on.
TEST(JobEditor, BackupNowStartsTheStoredJobByHand) {
    Service s;
    s.start();
    QStringList started;
    // The runner factory records each run as name plus ":manual" or ":scheduled" and returns a
    // HeldRunner, so no real backup runs.
    s.form->scheduler()->setRunnerFactory(JobKind::Folder, [&](const RunContext &c) {
        started << c.jobName() + (c.manual ? ":manual" : ":scheduled");
        return std::make_unique<HeldRunner>(c);
    });
    {
        auto ed = s.open<TK_DosyaYedeklemeF>(true);
        s.prompt->expect("Öncelikle yedek kaydı oluşturunuz.");
        // Triggering the action on a record that was never stored asks to create the record first.
        ed->ActionSimdiYedekle->trigger();
        setField(*ed, "KAYNAK_DIZIN", s.source());
        EXPECT_TRUE(ed->Kaydet());
        setField(*ed, "ACIKLAMA", "değişiyor");
        s.prompt->expect("Öncelikle kaydı tamamlayınız.");
        // With an unstored change the run is refused with a request to finish the record first.
        ed->SimdiYedekle();
        EXPECT_TRUE(s.prompt->allAnswered());
        // No run popup was created by the refused attempts.
        EXPECT_TRUE(OtoYedekDosyaF.isNull());
        // Discards the description change so the next request finds a stored, unchanged job.
        ed->IptalEt();

        // The scheduler's runStarted signal carries the job name in its second argument.
        QSignalSpy spy(s.form->scheduler(), &Scheduler::runStarted);
        ed->SimdiYedekle();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.first().at(1).toString(), QStringLiteral("OtoYedek1"));
        // The popup exists and the editor is still visible right after SimdiYedekle, so the call
        // did not wait for the run.
        auto *popup = qobject_cast<RunnerPopup *>(OtoYedekDosyaF.data());
        ASSERT_NE(popup, nullptr); // the editor returned while the popup runs
        EXPECT_TRUE(popup->ManuelYedekleme);
        EXPECT_TRUE(ed->isVisible());
        // The factory is reached later, so the test waits up to 10 seconds for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 10000));
        EXPECT_EQ(started, QStringList{"OtoYedek1:manual"});
    }
}

TEST(JobEditor, FolderButtonsBrowseFromTheEditsFolder) {
    Service s;
    writeJobs(JobKind::Folder,
              {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", "/eski/kaynak"}, {"HEDEF_DIZIN", "/eski/hedef"}}});
    // The job stores "/eski/kaynak" and "/eski/hedef" as its folders.
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(false);
    struct Asked {
        QString title, start;
    };
    QList<Asked> asked;
    QString answer = "/yeni/kaynak";
    // Replaces the folder dialog; each call records its title and start folder and returns answer,
    // where an empty answer stands for a cancelled dialog.
    setFolderChooser([&](QWidget *, const QString &title, const QString &start) {
        asked << Asked{title, start};
        return answer;
    });
    // A cancelled pick leaves the record in Browse, so nothing is changed.
    answer.clear(); // cancelled: nothing changes
    ed->ZbDBBtnEdit1->ZbWinButton()->click();
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
    // A picked folder is written into KAYNAK_DIZIN and starts the edit.
    answer = "/yeni/kaynak";
    ed->ZbDBBtnEdit1->ZbWinButton()->click();
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Edit);
    EXPECT_EQ(ed->ZbDBBtnEdit1->text(), QStringLiteral("/yeni/kaynak"));
    answer = "/yeni/hedef";
    ed->ZbDBBtnEdit2->ZbWinButton()->click();
    EXPECT_EQ(ed->Yedek_T->fieldByName("HEDEF_DIZIN")->asString(), QStringLiteral("/yeni/hedef"));
    // Three dialogs were opened, the cancelled one included; each starts from the folder stored in
    // its edit, and the target button has its own title.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].title, QStringLiteral("Kaynak dizini seçiniz."));
    EXPECT_EQ(asked[0].start, QStringLiteral("/eski/kaynak"));
    EXPECT_EQ(asked[2].title, QStringLiteral("Hedef dizini belirtiniz."));
    EXPECT_EQ(asked[2].start, QStringLiteral("/eski/hedef"));
}

// The database list is read through the connection returned by openDatabaseListConnection, which
// here is SQLite with a system catalogue attached. The first four databases are left out and the
// rest are listed sorted, without changing the field; only a change of instance makes the list
// load again.
TEST(JobEditor, MSSQLDatabaseListComesFromMasterOfTheInstance) {
    Service s;
    s.start();
    QTemporaryDir dbDir;
    // The catalogue file is built first and later attached to the editor's connection under the
    // name SYS.
    const QString sysFile = dbDir.filePath("sys.db");
    {
        // The system catalogue a server answers with: the first four are its own databases.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mslist-setup");
        db.setDatabaseName(sysFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE SYSDATABASES (NAME TEXT, DBID INTEGER)"));
        // The doubled quote in the SQL literal stores one apostrophe, so the database is named
        // "Ali'nin DB".
        ASSERT_TRUE(q.exec("INSERT INTO SYSDATABASES VALUES ('master',1),('tempdb',2),('model',3),('msdb',4),"
                           "('STOK',5),('MUHASEBE',6),('Ali''nin DB',7)"));
        db.close();
    }
    // Removed after db has gone out of scope, so the connection is no longer in use.
    QSqlDatabase::removeDatabase("mslist-setup");
    {
        auto ed = s.open<TK_MSSQLYedeklemeF>(true);
        QList<MsSqlConnectionParams> opened;
        // The hook records the parameters of each load and reuses the "mslist" connection if it
        // exists, closing it before reopening it on main.db.
        ed->openDatabaseListConnection = [&](const MsSqlConnectionParams &p) {
            opened << p;
            QSqlDatabase db = QSqlDatabase::contains("mslist")
                                  ? QSqlDatabase::database("mslist", false)
                                  : QSqlDatabase::addDatabase("QSQLITE", "mslist");
            db.close();
            db.setDatabaseName(dbDir.filePath("main.db"));
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(QSqlQuery(db).exec("ATTACH DATABASE '" + sysFile + "' AS SYS"));
            return db;
        };
        setField(*ed, "INSTANCE", "SUNUCU\\SQLEXPRESS");
        setField(*ed, "USERNAME", "yedekci");
        setField(*ed, "USERPWD", "parola");
        setField(*ed, "AUTHENTICATION", true);
        // The tag is 0 before the list is loaded and becomes 1 once it has been.
        EXPECT_EQ(ed->databaseListTag(), 0);
        // Opening the drop-down starts the load; the popup is closed again at once.
        ed->ComboVT->showPopup();
        ed->ComboVT->hidePopup();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].server, QStringLiteral("SUNUCU\\SQLEXPRESS"));
        // The list is read from the instance's master database, with the record's user, password
        // and authentication flag.
        EXPECT_EQ(opened[0].database, QStringLiteral("master"));
        EXPECT_EQ(opened[0].userName, QStringLiteral("yedekci"));
        EXPECT_EQ(opened[0].password, QStringLiteral("parola"));
        EXPECT_TRUE(opened[0].osAuthent);
        QStringList items;
        for (int i = 0; i < ed->ComboVT->count(); ++i)
            items << ed->ComboVT->itemText(i);
        // The server's own four databases (ids 1 to 4) are left out, and the rest come in name
        // order: "Ali'nin DB", then "MUHASEBE", then "STOK".
        EXPECT_EQ(items, (QStringList{"Ali'nin DB", "MUHASEBE", "STOK"}));
        // Filling the list does not change the field, which is still empty.
        EXPECT_EQ(ed->ComboVT->currentText(), QString()); // the field's value is still shown
        EXPECT_EQ(ed->databaseListTag(), 1);
        EXPECT_EQ(GenelCmp->DatabaseType(), dbtSQLServer);

        // Only a change of the instance makes the list stale.
        setField(*ed, "USERNAME", "baska");
        // The user changed, but the tag is still 1, so the drop-down does not open a new
        // connection.
        ed->ComboVT->showPopup();
        ed->ComboVT->hidePopup();
        EXPECT_EQ(opened.size(), 1);
        ASSERT_TRUE(activate(ed.get()));
        ed->sComboBox1->lineEdit()->setFocus();
        // Typing "2" changes the instance to "SUNUCU\SQLEXPRESS2", which resets the tag so the
        // next drop-down loads the list again.
        QTest::keyClicks(ed->sComboBox1->lineEdit(), "2");
        EXPECT_EQ(ed->Yedek_T->fieldByName("INSTANCE")->asString(), QStringLiteral("SUNUCU\\SQLEXPRESS2"));
        EXPECT_EQ(ed->databaseListTag(), 0);
        ed->ComboVT->showPopup();
        ed->ComboVT->hidePopup();
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(opened[1].server, QStringLiteral("SUNUCU\\SQLEXPRESS2"));

        // Picking a database writes it.
        ed->ComboVT->setCurrentIndex(2);
        // Index 2 is "STOK" in the sorted list, and activating it writes the name into
        // KAYNAK_DOSYA.
        emit ed->ComboVT->activated(2);
        EXPECT_EQ(ed->Yedek_T->fieldByName("KAYNAK_DOSYA")->asString(), QStringLiteral("STOK"));
    }
    // The editor was destroyed at the end of the block, so the connection can be removed without
    // being in use.
    QSqlDatabase::removeDatabase("mslist");
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(JobEditor, MSSQLDatabaseListConnectionQuotesItsValuesAndReportsAFailure) {
    // Listens on a free local port and closes it at once, giving a port on which nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    Service s;
    s.start();
    auto ed = s.open<TK_MSSQLYedeklemeF>(true);
    // Seeds the list so the test can show that a failed load leaves the old items in place.
    ed->ComboVT->setItemsKeepingText({"ESKI"});
    setField(*ed, "INSTANCE", QStringLiteral("127.0.0.1,%1").arg(closedPort));
    // The user name and password contain semicolons and key names; the connection string must keep
    // each of them inside its own value.
    setField(*ed, "USERNAME", "sa;DATABASE=baska");
    setField(*ed, "USERPWD", "p;UID=x");
    // What failed comes first in the program's language, the driver's own words after it.
    s.prompt->expect("Sunucuya bağlanılamadı, veritabanı listesi alınamadı (");
    // The real connection to the closed port fails; the failure is reported in one prompt.
    ed->ComboVT->showPopup();
    ed->ComboVT->hidePopup();
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_FALSE(s.prompt->shown().isEmpty());
    const QString message = s.prompt->shown().last().text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sunucuya bağlanılamadı, veritabanı listesi alınamadı (")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(u')')) << message.toStdString();
    // A message longer than 60 characters shows that the driver's text follows the program's
    // prefix inside the parentheses.
    EXPECT_GT(message.size(), 60) << message.toStdString(); // the driver's text is kept
    // The tag stays 0 after a failure, so the next drop-down tries again.
    EXPECT_EQ(ed->databaseListTag(), 0);                    // the next drop-down tries again
    ASSERT_EQ(ed->ComboVT->count(), 1);
    EXPECT_EQ(ed->ComboVT->itemText(0), QStringLiteral("ESKI"));
    // Looked up without opening; databaseName is the ODBC connection string the editor built.
    const QString connection = QSqlDatabase::database(ed->connectionName(), false).databaseName();
    // Each value is wrapped in braces, so the semicolons stay inside their values instead of
    // starting new keys.
    EXPECT_TRUE(connection.contains("DATABASE={master};UID={sa;DATABASE=baska};PWD={p;UID=x};"))
        << connection.toStdString();
}

// A connection that answers but cannot give the list: the failure is worded in the program's
// language (translated) before the database's own text.
TEST(JobEditor, MSSQLDatabaseListReadingFailureIsWordedInTheProgramsLanguage) {
    Service s;
    const QByteArray bom("\xEF\xBB\xBF");
    // The settings file, with a UTF-8 byte order mark, selects English as the program's language.
    s.dir.writeBytes("Ayar.ini", bom + "[ZbStored]\r\nDIL=English\r\n");
    // The language file maps the phrase for a failed list read to its English text.
    s.dir.writeBytes("Language/English.lng",
                     bom + "Veritabanı listesi okunamadı=The database list could not be read\r\n");
    s.start();
    QTemporaryDir dbDir;
    {
        auto ed = s.open<TK_MSSQLYedeklemeF>(true);
        // The connection opens, but the empty database has no SYSDATABASES, so reading the list
        // fails after a successful connect.
        ed->openDatabaseListConnection = [&](const MsSqlConnectionParams &) {
            // A database without the system catalogue the list is read from.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mslist-nocatalogue");
            db.setDatabaseName(dbDir.filePath("empty.db"));
            EXPECT_TRUE(db.open());
            return db;
        };
        setField(*ed, "INSTANCE", "SUNUCU");
        // The translated phrase comes first, followed by " (" and the database's own error text.
        s.prompt->expect("The database list could not be read (");
        ed->ComboVT->showPopup();
        ed->ComboVT->hidePopup();
        EXPECT_TRUE(s.prompt->allAnswered());
        ASSERT_FALSE(s.prompt->shown().isEmpty());
        const QString message = s.prompt->shown().last().text;
        // The driver's text names the missing SYSDATABASES table, so it is kept in the message.
        EXPECT_TRUE(message.contains(QStringLiteral("SYSDATABASES"), Qt::CaseInsensitive))
            << message.toStdString();
        // A failed read, like a failed connect, leaves the tag at 0.
        EXPECT_EQ(ed->databaseListTag(), 0); // the next drop-down tries again
    }
    QSqlDatabase::removeDatabase("mslist-nocatalogue");
}

TEST(JobEditor, MSSQLInstanceListFillsWithoutBlockingTheEditor) {
    // Acts as a local SQL Server browser that answers each request with a reply listing two
    // instances of SRV1.
    QUdpSocket browser;
    ASSERT_TRUE(browser.bind(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&browser, &QUdpSocket::readyRead, &browser, [&] {
        while (browser.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            // The buffer is sized to the pending datagram, and the reply goes back to the sender's
            // address and port.
            QByteArray data(int(browser.pendingDatagramSize()), 0);
            browser.readDatagram(data.data(), data.size(), &from, &port);
            ++requests;
            browser.writeDatagram(makeSqlBrowserReply("ServerName;SRV1;InstanceName;SQLEXPRESS;tcp;1433;;"
                                                      "ServerName;SRV1;InstanceName;MSSQLSERVER;tcp;1434;;"),
                                  from, port);
        }
    });

    Service s;
    s.start();
    auto ed = s.open<TK_MSSQLYedeklemeF>(true);
    // Points the editor's discovery at the local socket instead of the network.
    ed->discovery()->setTarget(QHostAddress::LocalHost, browser.localPort());
    QSignalSpy found(ed->discovery(), &SqlServerDiscovery::serverFound);
    EXPECT_EQ(ed->instanceListTag(), 0);
    // The search starts when the drop-down opens and runs in the background; the tag becomes 1 at
    // once.
    ed->sComboBox1->showPopup();
    // The drop-down returned at once: the search goes on while the editor is usable.
    EXPECT_EQ(ed->instanceListTag(), 1);
    EXPECT_TRUE(ed->discovery()->isRunning());
    // Meanwhile the open list says that it is searching; the line cannot be chosen.
    ASSERT_EQ(ed->sComboBox1->count(), 1);
    // While the search runs, the list holds a single note that cannot be chosen.
    EXPECT_EQ(ed->sComboBox1->itemText(0), QStringLiteral("Sunucular aranıyor..."));
    EXPECT_FALSE(ed->sComboBox1->model()->flags(ed->sComboBox1->model()->index(0, 0)) & Qt::ItemIsEnabled);
    // Two serverFound signals come from the single reply, which lists two instances.
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.count() == 2; }, 10000));
    EXPECT_EQ(ed->sComboBox1->listNote(), QString()); // servers answered: no note
    // The search is stopped before the list is read, so no further answer can change it.
    ed->discovery()->cancel();
    ed->sComboBox1->hidePopup();
    QStringList items;
    for (int i = 0; i < ed->sComboBox1->count(); ++i)
        items << ed->sComboBox1->itemText(i);
    // The named instance appears as "SRV1\SQLEXPRESS", and "(local)" is the second item.
    EXPECT_EQ(items, (QStringList{"SRV1\\SQLEXPRESS", "(local)"}));
    EXPECT_EQ(ed->sComboBox1->currentText(), QString()); // the field is not changed by the list
    // The list does not write the instance field, which is still null.
    EXPECT_TRUE(ed->Yedek_T->fieldByName("INSTANCE")->isNull());

    // The list is not asked for again while the editor is open.
    ed->sComboBox1->showPopup();
    // With the tag already at 1 the second drop-down starts no search.
    ed->sComboBox1->hidePopup();
    EXPECT_FALSE(ed->discovery()->isRunning());
    // Processes pending events so any second datagram would have reached the socket before the
    // count is checked.
    QCoreApplication::processEvents();
    // The browser was asked only once while the editor was open.
    EXPECT_EQ(requests, 1);
}

TEST(JobEditor, ACancelledBrowseOrTheSameFolderLeavesAStoredJobUnchanged) {
    Service s;
    // A second TempHome redirects HOME again; it is destroyed before s, so HOME goes back to the
    // Service's folder and then to the original.
    TempHome home;
    const QString stored = home.path();
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", stored}, {"HEDEF_DIZIN", stored}}});
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "F"}, {"KAYNAK_DOSYA", stored + "/DB.FDB"}}});
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(false);
    ASSERT_TRUE(activate(ed.get()));
    // Focus starts in a data-aware combo, so the dialog takes the focus away and gives it back as
    // it would for a person.
    ed->DBComboBox1->setFocus(); // the focus moves to the dialog and back, as it does for a person
    // A real folder dialog of Qt's own, closed with its Cancel.
    setFolderChooser([](QWidget *parent, const QString &title, const QString &start) {
        QFileDialog dialog(parent, title, start);
        // Qt's own widget dialog is used so that the timer below can close it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        // The dialog is the timer's context, and reject fires 50 ms into exec(), which then
        // returns Rejected and yields an empty path.
        QTimer::singleShot(50, &dialog, &QDialog::reject);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    });
    // A cancelled pick on either folder button leaves the job in Browse with the post action
    // disabled.
    for (TZbDBBtnEdit *edit : {ed->ZbDBBtnEdit1, ed->ZbDBBtnEdit2}) {
        edit->ZbWinButton()->click();
        EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse) << edit->objectName().toStdString();
        EXPECT_FALSE(ed->DataSetPost1->isEnabled());
    }
    // The folder that is already stored, chosen again: no change either.
    setFolderChooser([&](QWidget *, const QString &, const QString &) { return stored; });
    // Picking the folder that is already stored counts as no change and starts no edit.
    ed->ZbDBBtnEdit1->ZbWinButton()->click();
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
    EXPECT_FALSE(ed->DataSetPost1->isEnabled());
    ed->close();
    // The editor closes without asking, since nothing is there to save.
    EXPECT_FALSE(ed->isVisible()); // Esc/close asks nothing: there is nothing to save

    // The database file of a Firebird job: a cancelled pick leaves the job unchanged; the same file
    // picked again is written as any pick is, the job going into edit mode.
    auto fb = s.open<TK_FBYedeklemeF>(false);
    QString answer;
    // The file edit's open dialog calls this chooser, which returns answer; an empty answer stands
    // for a cancelled pick.
    fb->ZbDBFileEdit1->OpenDialog()->setChooser([&](const TZbFileOpDl &, QWidget *) { return answer; });
    fb->ZbDBFileEdit1->ZbWinButton()->click();
    EXPECT_EQ(fb->Yedek_T->state(), TDataSet::State::Browse);
    answer = stored + "/DB.FDB";
    // Unlike the folder buttons, picking the same stored database file still writes it and starts
    // the edit.
    fb->ZbDBFileEdit1->ZbWinButton()->click();
    EXPECT_EQ(fb->Yedek_T->state(), TDataSet::State::Edit);
    EXPECT_EQ(fb->ZbDBFileEdit1->text(), answer);
    // Cancels that edit so the next pick again starts from Browse.
    fb->Yedek_T->cancel();
    answer = stored + "/BASKA.FDB";
    fb->ZbDBFileEdit1->ZbWinButton()->click();
    EXPECT_EQ(fb->Yedek_T->state(), TDataSet::State::Edit);
    EXPECT_EQ(fb->ZbDBFileEdit1->text(), answer);
    // Every side button shows its picture.
    for (TZbDBCustomEdit *edit : fb->findChildren<TZbDBCustomEdit *>()) {
        // Only edits with a side button wider than 1 are checked for an icon.
        if (edit->ButtonWidth() > 1) {
            EXPECT_FALSE(edit->ZbWinButton()->icon().isNull()) << edit->objectName().toStdString();
        }
    }
    fb->Yedek_T->cancel();
    // Restores the default folder chooser for later tests.
    setFolderChooser({});
}

TEST(JobEditor, TheFolderEditorKeepsItsSizeAndPlaceWhileOptionsAreSwitched) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"},
                                 {"KAYNAK_DIZIN", s.source()},
                                 {"HEDEF_DIZIN", s.source()},
                                 {"ZIP_YEDEKLE", "False"},
                                 {"YEDEK_ZAMANI", "1"}}});
    // The job starts with zip off and unit 1.
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(false);
    // Lets the layout settle before the editor's geometry is taken as the reference.
    QApplication::processEvents();
    const QRect before = ed->geometry();
    // No framed box stands empty: every shown group holds something shown.
    const auto noEmptyFrame = [&ed](const char *step) {
        // Every visible group box must have at least one visible direct child.
        for (QGroupBox *box : ed->findChildren<QGroupBox *>()) {
            if (!box->isVisible())
                continue;
            bool holdsSomething = false;
            for (QWidget *w : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                holdsSomething = holdsSomething || w->isVisible();
            EXPECT_TRUE(holdsSomething) << step << ": " << box->objectName().toStdString();
        }
    };
    noEmptyFrame("zip off");
    const auto same = [&](const char *step) {
        // Processes pending layout events before comparing, so a size change would already be
        // applied.
        QApplication::processEvents();

        EXPECT_EQ(ed->geometry(), before) << step;
        noEmptyFrame(step);
    };
    // Turning zip on shows the zip group; the editor keeps its size and place.
    ed->CheckZIP->click();
    ASSERT_TRUE(ed->CheckZIP->isChecked());
    EXPECT_TRUE(ed->GroupZIP->isVisible());
    same("zip on");
    ed->CheckMessenger->click();
    EXPECT_TRUE(ed->PanelMessenger->isVisible());
    same("hand-over on");
    // Indexes 1, 2 and 3 show the time edit and index 0 hides it; the editor's geometry must stay
    // the same throughout.
    for (int unit : {1, 2, 3, 0}) {
        ed->RxDBComboBoxAralik->setCurrentIndex(unit);
        emit ed->RxDBComboBoxAralik->activated(unit);
        EXPECT_EQ(ed->ZbDBTimeEdit1->isVisible(), unit != 0);
        same("schedule unit changed");
    }
    // Clean-up index 2 shows the X number edit.
    ed->RxDBComboBoxOtoSil->setCurrentIndex(2);
    emit ed->RxDBComboBoxOtoSil->activated(2);
    EXPECT_TRUE(ed->DBEditX->isVisible());
    same("cleanup with a number");
    ed->CheckZIP->click();
    EXPECT_FALSE(ed->GroupZIP->isVisible());
    same("zip off again");
    // Cancels the edits so the job is left unchanged.
    ed->Yedek_T->cancel();
}

namespace {
// Where a control of an editor sits: 0 the left column, 1 the right column, 2 the button row.
int columnOf(const TJobEditor &e, const QWidget *w) {
    // Both BtnYeni and GroupBoxOpsiyon must exist in the editor. A control at or below BtnYeni's
    // top edge is in the button row (2). Otherwise it is in the right column (1) when it starts at
    // or right of GroupBoxOpsiyon's left edge, else in the left column (0); all positions are
    // mapped into the editor's coordinates.
    const QWidget *buttons = e.findChild<QWidget *>(QStringLiteral("BtnYeni"));
    const QWidget *right = e.findChild<QWidget *>(QStringLiteral("GroupBoxOpsiyon"));
    const QPoint at = w->mapTo(&e, QPoint(0, 0));
    if (at.y() >= buttons->mapTo(&e, QPoint(0, 0)).y())
        return 2;
    return at.x() >= right->mapTo(&e, QPoint(0, 0)).x() ? 1 : 0;
}

// Opens a new editor, starts at the group combo and presses Tab until the focus returns to it. The
// columns visited must never decrease, both columns must be reached, "Şimdi Yedekle" must be
// reachable, and BtnYeni must be reachable or not as the flag says. A screenshot is saved when
// ZB_SCREENSHOT_DIR is set, and the new record is cancelled at the end.
template <class Editor>
void expectTabsFollowTheColumns(Service &s, const char *shotName, bool recordButtonsReachable = true) {
    auto ed = s.open<Editor>(true);
    ASSERT_TRUE(activate(ed.get()));
    ed->DBComboBox1->setFocus(Qt::TabFocusReason);
    // The starting widget is read back from the focus, because for a combo it is its line edit,
    // not the combo itself.
    QWidget *first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    QStringList visited;
    QList<int> columns;
    // At most 60 steps, so a Tab cycle that never returns ends and fails the ASSERT below instead
    // of looping forever.
    for (int i = 0; i < 60; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (i > 0 && w == first)
            break;
        visited << w->objectName();
        // A combo's edit stands for its combo.
        const QWidget *control = qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget() : w;
        // A line edit inside a combo is placed by its combo's position.
        columns << columnOf(*ed, control);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    // The focus must have come back to the first widget; the visited names are printed if it did
    // not.
    ASSERT_EQ(QApplication::focusWidget(), first) << visited.join(", ").toStdString();
    // Down the left column, down the right one, then along the buttons, without going back.
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end())) << visited.join(", ").toStdString();
    EXPECT_TRUE(columns.contains(0) && columns.contains(1)) << visited.join(", ").toStdString();
    EXPECT_TRUE(visited.contains(QLatin1String("BtnSimdiYedekle"))) << visited.join(", ").toStdString();
    EXPECT_EQ(visited.contains(QLatin1String("BtnYeni")), recordButtonsReachable)
        << visited.join(", ").toStdString();
    if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
        ed->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(shotName));
    // Cancels the new record before the editor is destroyed.
    ed->Yedek_T->cancel();
}
} // namespace

TEST(JobEditor, TabGoesDownTheColumnsAndReachesTheButtons) {
    Service s;
    s.start();
    {
        SCOPED_TRACE("folder");
        // Each editor is checked on the same Service; SCOPED_TRACE names the editor in any
        // failure.
        expectTabsFollowTheColumns<TK_DosyaYedeklemeF>(s, "FolderJobEditor.png");
    }
    {
        SCOPED_TRACE("Firebird");
        // Its record actions follow the focus of the data-aware controls: their buttons take none.
        expectTabsFollowTheColumns<TK_FBYedeklemeF>(s, "FirebirdJobEditor.png", false);
    }
    {
        SCOPED_TRACE("MS SQL");
        // The MS SQL editor keeps its record buttons in the Tab order.
        expectTabsFollowTheColumns<TK_MSSQLYedeklemeF>(s, "MSSQLJobEditor.png");
    }
}

TEST(JobEditor, BackupNowHasAKeyAndKeepsItsCaption) {
    Service s;
    writeJobs(JobKind::Folder,
              {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", s.source()}, {"HEDEF_DIZIN", s.source()}}});
    s.start();
    // Opens the stored job A, which can run.
    auto ed = s.open<TK_DosyaYedeklemeF>(false, "A");
    ASSERT_TRUE(activate(ed.get()));
    auto *button = ed->findChild<QPushButton *>(QStringLiteral("BtnSimdiYedekle"));
    ASSERT_NE(button, nullptr);
    // The button keeps its caption "Şimdi Yedekle" even though the action has a shortcut.
    EXPECT_EQ(button->text(), QStringLiteral("Şimdi Yedekle"));
    ASSERT_FALSE(ed->ActionSimdiYedekle->shortcut().isEmpty());
    // Counts triggers of the action, so the test shows that the shortcut reached it.
    QSignalSpy triggered(ed->ActionSimdiYedekle, &QAction::triggered);
    // While the record is being edited the key reaches the action, which asks to finish it first.
    setField(*ed, "ACIKLAMA", "x");
    // The job has an unstored change, so the action asks to finish the record first.
    s.prompt->expect("Öncelikle kaydı tamamlayınız.");
    ed->EditYEDEKNAME->setFocus();
    // The shortcut is sent from the name edit, showing that a focused edit does not swallow it.
    QTest::keySequence(QApplication::focusWidget(), ed->ActionSimdiYedekle->shortcut());
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(s.prompt->allAnswered());
    // Discards the change so the editor is left without unsaved edits.
    ed->Yedek_T->cancel();
}

TEST(JobEditor, MSSQLInstanceListSaysWhenNoServerAnswered) {
    // A browser port where nobody answers.
    QUdpSocket silent;
    // Bound but never read, so the discovery gets no answer.
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    Service s;
    s.start();
    auto ed = s.open<TK_MSSQLYedeklemeF>(true);
    ed->discovery()->setTarget(QHostAddress::LocalHost, silent.localPort());
    // A short receive timeout of 300 ms lets the search end quickly.
    ed->discovery()->setReceiveTimeout(300);
    QSignalSpy finished(ed->discovery(), &SqlServerDiscovery::finished);
    ed->sComboBox1->showPopup();
    // The search ends with an empty list of servers.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.first().first().toStringList().isEmpty());
    // The open list tells that nobody answered, instead of showing nothing.
    ASSERT_EQ(ed->sComboBox1->count(), 1);
    // While the popup is open, the list shows a single note that cannot be chosen, saying no
    // server answered.
    EXPECT_EQ(ed->sComboBox1->itemText(0), QStringLiteral("Yanıt veren sunucu bulunamadı."));
    EXPECT_FALSE(ed->sComboBox1->model()->flags(ed->sComboBox1->model()->index(0, 0)) & Qt::ItemIsEnabled);
    // The field keeps its empty value.
    EXPECT_EQ(ed->sComboBox1->currentText(), QString()); // the field keeps its value
    if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // Lays out the popup's items before the grab, so the screenshot shows the note.
        ed->sComboBox1->view()->doItemsLayout();
        ed->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/MSSQLInstanceEditor.png"));
        ed->sComboBox1->view()->grab().save(QString::fromLocal8Bit(dir) +
                                            QStringLiteral("/MSSQLInstanceList.png"));
    }
    // Closed, the list holds no such line; a name can still be typed, and the next drop-down says
    // it again without asking the browser again.
    ed->sComboBox1->hidePopup();
    // The note is removed when the popup closes, so it cannot be chosen as an instance.
    EXPECT_EQ(ed->sComboBox1->count(), 0);
    ed->sComboBox1->lineEdit()->setFocus();
    // A name typed into the edit is written to INSTANCE.
    QTest::keyClicks(ed->sComboBox1->lineEdit(), "SRV\\ORNEK");
    EXPECT_EQ(ed->Yedek_T->fieldByName("INSTANCE")->asString(), QStringLiteral("SRV\\ORNEK"));
    ed->sComboBox1->showPopup();
    // The next drop-down shows the same note without a new search; finished is still counted once.
    EXPECT_EQ(ed->sComboBox1->listNote(), QStringLiteral("Yanıt veren sunucu bulunamadı."));
    // The typed text stays shown while the note is displayed.
    EXPECT_EQ(ed->sComboBox1->currentText(), QStringLiteral("SRV\\ORNEK"));
    ed->sComboBox1->hidePopup();
    EXPECT_EQ(finished.count(), 1);
    // Cancels the edit so the editor has no changes left.
    ed->Yedek_T->cancel();
}

// Leaving a field and coming back is no change: an editable combo that confirms its text on
// losing the focus (the group's text matches an item of the group list) must not start an edit,
// or Esc asks to save what nobody changed.
TEST(JobEditor, LeavingAFieldAndComingBackChangesNothing) {
    // Each case is a stored job of one kind whose group "Ofis" is also in the group list;
    // HEDEF_DIZIN is added per Service.
    struct Case {
        const char *what;
        JobKind kind;
        QVariantMap job;
    };
    const Case cases[] = {
        {"folder",
         JobKind::Folder,
         {{"YEDEK_ADI", "Belgeler"}, {"GRUBU", "Ofis"}, {"KAYNAK_DIZIN", "/kaynak"}}},
        {"firebird",
         JobKind::Firebird,
         {{"YEDEK_ADI", "Muhasebe"},
          {"GRUBU", "Ofis"},
          {"USERNAME", "SYSDBA"},
          {"KAYNAK_DOSYA", "/db/muh.fdb"}}},
        {"mssql",
         JobKind::MSSQL,
         {{"YEDEK_ADI", "Satis"}, {"GRUBU", "Ofis"}, {"USERNAME", "sa"}, {"KAYNAK_DOSYA", "SATIS"}}},
    };
    // The focus leaves the group combo either to another window or by Tab, and then comes back.
    enum class Away { OtherWindow, Tab };
    for (const Case &c : cases) {
        for (const Away away : {Away::OtherWindow, Away::Tab}) {
            SCOPED_TRACE(std::string(c.what) + (away == Away::Tab ? " tab" : " other window"));
            Service s;
            QVariantMap job = c.job;
            // The target folder is the Service's own home, which exists.
            job.insert("HEDEF_DIZIN", s.home.path());
            writeJobs(c.kind, {job});
            s.start();
            const QString name = job.value("YEDEK_ADI").toString();
            std::unique_ptr<TJobEditor> ed;
            if (c.kind == JobKind::Folder)
                ed = s.open<TK_DosyaYedeklemeF>(false, name);
            else if (c.kind == JobKind::Firebird)
                ed = s.open<TK_FBYedeklemeF>(false, name);
            else
                ed = s.open<TK_MSSQLYedeklemeF>(false, name);
            ASSERT_TRUE(activate(ed.get()));
            ASSERT_EQ(ed->DBComboBox1->currentText(), QStringLiteral("Ofis"));
            ASSERT_GE(ed->DBComboBox1->findText(QStringLiteral("Ofis")), 0); // the group list holds it
            // Mouse focus on the combo lands in its line edit; the wait confirms that before the
            // focus moves away.
            ed->DBComboBox1->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ed->DBComboBox1->lineEdit()->hasFocus(); }));

            if (away == Away::OtherWindow) {
                // A plain window shown and activated takes activation from the editor, which then
                // gets it back.
                QWidget other; // the tray's menu, another program
                other.show();
                ASSERT_TRUE(activate(&other));
                ASSERT_TRUE(activate(ed.get()));
            } else {
                // Tab moves the focus out of the combo, and Backtab brings it back to the combo or
                // its line edit.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_FALSE(ed->DBComboBox1->isAncestorOf(QApplication::focusWidget()) ||
                             QApplication::focusWidget() == ed->DBComboBox1);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
                ASSERT_TRUE(ed->DBComboBox1->isAncestorOf(QApplication::focusWidget()) ||
                            QApplication::focusWidget() == ed->DBComboBox1);
            }
            // Coming back starts no edit, and the post and cancel actions stay disabled.
            EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
            EXPECT_FALSE(ed->DataSetPost1->isEnabled());
            EXPECT_FALSE(ed->DataSetCancel1->isEnabled());

            // Esc closes at once: nothing to ask about.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Esc closes at once without a prompt, and the file still holds "Ofis".
            EXPECT_FALSE(ed->isVisible());
            EXPECT_TRUE(s.prompt->shown().isEmpty());
            EXPECT_EQ(jobField(c.kind, name, "GRUBU"), QStringLiteral("Ofis"));
        }
    }
}

// Choosing the entry a list already shows is no change either; choosing another one is.
TEST(JobEditor, ChoosingTheShownEntryAgainIsNoChange) {
    Service s;
    // Belgeler has group "Ofis" and unit 2; Resim has group "Ev".
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"},
                                 {"GRUBU", "Ofis"},
                                 {"KAYNAK_DIZIN", s.source()},
                                 {"HEDEF_DIZIN", s.home.path()},
                                 {"YEDEK_ZAMANI", 2}},
                                {{"YEDEK_ADI", "Resim"},
                                 {"GRUBU", "Ev"},
                                 {"KAYNAK_DIZIN", s.source()},
                                 {"HEDEF_DIZIN", s.home.path()}}});
    s.start();
    auto ed = s.open<TK_DosyaYedeklemeF>(false, "Belgeler");
    ASSERT_TRUE(activate(ed.get()));
    // Activating the index the combo already shows starts no edit, for both the group and the unit
    // drop-down.
    for (TJobDBComboBox *combo : {ed->DBComboBox1, ed->RxDBComboBoxAralik}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        const int shown = combo->findText(combo->currentText());
        ASSERT_GE(shown, 0);
        emit combo->activated(shown);
        EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
    }
    // "Ev" comes from the other job, so the group list holds the groups of all jobs, and choosing
    // it starts an edit and writes it.
    emit ed->DBComboBox1->activated(ed->DBComboBox1->findText(QStringLiteral("Ev")));
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Edit);
    EXPECT_EQ(ed->Yedek_T->fieldByName("GRUBU")->asString(), QStringLiteral("Ev"));
    // Cancels so the job is left unchanged.
    ed->Yedek_T->cancel();
}

// The editors' header: 30 high, the title in white bold "MS Sans Serif" 19 pixels high.
TEST(JobEditor, TheHeaderIsThirtyHighWithAWhiteTitle) {
    Service s;
    s.start();
    // The expected look: a 30-pixel header titled in bold white "MS Sans Serif" 19 pixels high.
    const zbtest::HeaderLook look{
        30, QStringLiteral("MS Sans Serif"), 19, true, QColor(Qt::white), QStringLiteral("TOOLBAR")};
    // Each editor is opened only for the check, through a temporary unique_ptr.
    EXPECT_EQ(zbtest::headerLook(s.open<TK_DosyaYedeklemeF>(true).get()), look);
    EXPECT_EQ(zbtest::headerLook(s.open<TK_FBYedeklemeF>(true).get()), look);
    EXPECT_EQ(zbtest::headerLook(s.open<TK_MSSQLYedeklemeF>(true).get()), look);
}

// The schedule's "Her" and the clean-up's "X" take digits (and a sign) only: the thousands and
// decimal separators of any notation are refused, typed or pasted. A text they still cannot take
// is told in the user's language, naming the field as the editor shows it, at every store.
TEST(JobEditor, TheNumberFieldsTakeDigitsOnlyAndAValueTheyCannotTakeIsToldInTurkish) {
    Service s;
    s.start();
    // Creates the default source folder so that a store with valid numbers passes.
    ASSERT_TRUE(QDir().mkpath(s.home.path() + "/ZEMBRAKO"));
    auto ed = s.open<TK_DosyaYedeklemeF>(true);
    ASSERT_TRUE(activate(ed.get()));

    ed->RxDBCalcEdit1->setFocus(Qt::TabFocusReason);
    ed->RxDBCalcEdit1->selectAll();
    // Separators are dropped as they are typed: "1.234,5" becomes "1234", and the final "5" is
    // refused because the field has reached its size or the text is no longer valid.
    QTest::keyClicks(ed->RxDBCalcEdit1, QStringLiteral("1.234,5"));
    EXPECT_EQ(ed->RxDBCalcEdit1->text(), QStringLiteral("1234"));
    EXPECT_EQ(ed->Yedek_T->fieldByName("PERYOT")->asInteger(), 1234);
    // Pasting "1.234" with Ctrl+V also gives "1234".
    QGuiApplication::clipboard()->setText(QStringLiteral("1.234"));
    ed->RxDBCalcEdit1->selectAll();
    QTest::keyClick(ed->RxDBCalcEdit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ed->RxDBCalcEdit1->text(), QStringLiteral("1234"));
    // Text dropped on the field (a drag, or the selection pasted with the middle button) reaches it
    // through its validator alone, which holds it to the same digits: a thousands separator of the
    // user's locale ("1.234" in Turkish) is no digit either.
    for (QLineEdit *edit :
         {static_cast<QLineEdit *>(ed->RxDBCalcEdit1), static_cast<QLineEdit *>(ed->DBEditX)}) {
        // The validator refuses each text as a whole, including a decimal "5,5", for both the Her
        // and the X edit.
        for (QString dropped : {QStringLiteral("1.234"), QStringLiteral("1,234"), QStringLiteral("5,5")}) {
            SCOPED_TRACE((edit->objectName() + u' ' + dropped).toStdString());
            int position = 0;
            ASSERT_NE(edit->validator(), nullptr);
            EXPECT_EQ(edit->validator()->validate(dropped, position), QValidator::Invalid);
        }
    }
    ed->RxDBCalcEdit1->selectAll();
    QTest::keyClicks(ed->RxDBCalcEdit1, QStringLiteral("12"));
    // With "12" typed the store passes and shows no prompt.
    QTest::keyClick(ed.get(), Qt::Key_F2, Qt::AltModifier);
    EXPECT_TRUE(s.prompt->shown().isEmpty()) << s.prompt->shownTexts().join(" | ").toStdString();
    EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
    // The value is written as its own line "PERYOT=12".
    EXPECT_TRUE(QString::fromUtf8(s.bytes(JobKind::Folder)).contains("\r\nPERYOT=12\r\n"));

    // Clean-up rule "1" shows the X edit, which is bound to SILGUN.
    setField(*ed, "YEDEKSIL", "1");
    ASSERT_TRUE(ed->DBEditX->isVisibleTo(ed.get()));
    struct Case {
        TZbDBCustomEdit *edit;
        QString typed;
        QString message;
    };
    // A lone "+" or "-" can be typed, but it is no whole number, so each store refuses it and
    // names the field as the editor shows it, "Her" or "X".
    const Case cases[] = {
        {ed->RxDBCalcEdit1, "+", "\"Her\" alanı için \"+\" geçerli bir tam sayı değil."},
        {ed->DBEditX, "-", "\"X\" alanı için \"-\" geçerli bir tam sayı değil."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Clears the recorded prompts so the count below covers only this case.
        s.prompt->clear();
        c.edit->setFocus(Qt::TabFocusReason);
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.typed);
        ASSERT_EQ(c.edit->text(), c.typed);
        // Told at every store until it is mended, and the job stays unstored.
        for (int click = 0; click < 2; ++click) {
            // The same refusal is shown at each of two stores, and the record stays in edit mode.
            s.prompt->expect(c.message);
            QTest::keyClick(ed.get(), Qt::Key_F2, Qt::AltModifier);
            EXPECT_TRUE(s.prompt->allAnswered());
            ASSERT_FALSE(s.prompt->shown().isEmpty());
            EXPECT_EQ(s.prompt->shown().last().text, c.message);
            EXPECT_TRUE(ed->Yedek_T->isEditing());
        }
        c.edit->selectAll();
        QTest::keyClicks(c.edit, QStringLiteral("3"));
        // After "3" replaces the sign, the store goes through.
        QTest::keyClick(ed.get(), Qt::Key_F2, Qt::AltModifier);
        EXPECT_EQ(ed->Yedek_T->state(), TDataSet::State::Browse);
        // Two refusals were shown and the successful store added none.
        EXPECT_EQ(s.prompt->shown().size(), 2);
    }
    EXPECT_EQ(ed->Yedek_T->fieldByName("PERYOT")->asInteger(), 3);
    // Both numbers ended as 3, the value typed after the refusals.
    EXPECT_EQ(ed->Yedek_T->fieldByName("SILGUN")->asInteger(), 3);
}

// The Firebird editor's record actions work on the focused data-aware control's data set: they
// are there only while such a control has the focus. The other editors keep theirs.
TEST(JobEditor, TheFirebirdEditorsRecordActionsNeedTheFocusInADataAwareControl) {
    // In the Firebird editor the record actions are enabled only while a data-aware control has
    // the focus; the folder editor keeps them enabled.
    Service s;
    s.start();
    auto fb = s.open<TK_FBYedeklemeF>(true);
    ASSERT_TRUE(activate(fb.get()));
    // Collects the enabled state of the insert, delete, post and cancel actions in that order.
    auto states = [](TJobEditor &e) {
        return QList<bool>{e.DataSetInsert1->isEnabled(), e.DataSetDelete1->isEnabled(),
                           e.DataSetPost1->isEnabled(), e.DataSetCancel1->isEnabled()};
    };
    const QList<bool> all{true, true, true, true};
    const QList<bool> none{false, false, false, false};
    // The new Firebird editor puts its first focus on the user edit, so all four actions start out
    // enabled.
    EXPECT_EQ(QApplication::focusWidget(), fb->EditUSER);
    EXPECT_EQ(states(*fb), all);

    auto *backupNow = fb->findChild<QPushButton *>(QStringLiteral("BtnSimdiYedekle"));
    ASSERT_NE(backupNow, nullptr);
    backupNow->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), backupNow);
    // With the focus on the "Şimdi Yedekle" button, all four actions are disabled.
    EXPECT_EQ(states(*fb), none);
    // F3 reaches no action there, so the record stays in Insert.
    QTest::keyClick(backupNow, Qt::Key_F3); // "İptal Et" is not there
    EXPECT_EQ(fb->Yedek_T->state(), TDataSet::State::Insert);

    // Any of its data-aware controls.
    for (QWidget *control : {static_cast<QWidget *>(fb->EditPAS), static_cast<QWidget *>(fb->CheckAKTIF),
                             static_cast<QWidget *>(fb->DBComboBox1)}) {
        // Each data-aware control, whether an edit, a check box or a combo, enables the actions
        // again when it takes the focus.
        SCOPED_TRACE(control->objectName().toStdString());
        backupNow->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(states(*fb), none);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(states(*fb), all);
    }
    // The buttons of the four actions are left out of the Tab order: a button with the focus
    // would turn itself off.
    for (const char *name : {"BtnYeni", "BtnSil", "BtnKaydet", "BtnIptal"})
        EXPECT_EQ(fb->findChild<QPushButton *>(QLatin1String(name))->focusPolicy(), Qt::NoFocus) << name;
    // With the focus back in a data-aware control, F3 cancels the new record and returns to
    // Browse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(fb->Yedek_T->state(), TDataSet::State::Browse);
    // Destroys the Firebird editor before the folder editor is opened.
    fb.reset();

    auto folder = s.open<TK_DosyaYedeklemeF>(true);
    ASSERT_TRUE(activate(folder.get()));
    folder->findChild<QPushButton *>(QStringLiteral("BtnSimdiYedekle"))->setFocus(Qt::TabFocusReason);
    // The folder editor keeps all four actions enabled even while its button has the focus.
    EXPECT_EQ(states(*folder), all);
}
