/*
 * Tests the management window (TK_YedeklemeF) that the main form opens from its tray: there is
 * only one of it and closing only hides it; its tabs, lists, buttons and menus are laid out and
 * translated; the job lists filter by group, fit their font, and select as a name is typed; jobs
 * are added, opened, deleted and started by hand; missing help files are reported; and Tab moves
 * focus out of a list. Each test writes its job files with writeJobs before start(), then gets the
 * window through Service::window(). Expected prompts are queued on s.prompt in the order they
 * should appear, and modal editors are handed to a runner lambda so the test can fill them in.
 */
#include "BackupRunner.h"
#include "FirebirdJobEditor.h"
#include "FolderJobEditor.h"
#include "FormHeader.h"
#include "FormHeaderProbe.h"
#include "Globals.h"
#include "ImportPanel.h"
#include "JobEditor.h"
#include "JobFiles.h"
#include "JobStore.h"
#include "JobTableFile.h"
#include "JobTables.h"
#include "LogViews.h"
#include "MSSQLJobEditor.h"
#include "MainForm.h"
#include "ManagementWindow.h"
#include "PopupFrame.h"
#include "ProgramFixture.h"
#include "RunnerPopup.h"
#include "Scheduler.h"
#include "SettingsPanel.h"
#include "WidgetProbes.h"
#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbDateTime.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace zb;
using zbtest::comboItems;
using namespace zb::backup;
using namespace zbtest;

namespace {
using Values = QVariantMap;

// A started main form over a temporary program folder, with scripted prompts; the window comes
// from the tray's "Yedekleme".
struct Service : ProgramFixture {
    // Temporary folder whose resolved path becomes the source folder of the folder jobs created in
    // NewJobsAreStoredListedAndSelected.
    QTemporaryDir sourceDir;

    // Asks the main form to show the window, then returns the form's pointer to it; the first test
    // shows that a second call returns the same window.
    TK_YedeklemeF *window() {
        form->YedeklemeGoster();
        return form->K_YedeklemeF();
    }
    // Follows links in the temporary path, so the value written into a job is the resolved path
    // and not the path as it was created.
    QString source() const { return QDir(sourceDir.path()).canonicalPath(); }
};

// Row captions in list order, so a list's contents can be compared as one QStringList.
QStringList captions(const TJobListView *view) {
    QStringList out;
    for (int i = 0; i < view->count(); ++i)
        out << view->caption(i);
    return out;
}

// Separators become "-", so a whole menu layout compares as one list.
QStringList menuTexts(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The ASSERT returns from this helper early when the text is not in the combo. setCurrentIndex
// does not emit activated, because Qt sends that signal only for a user's pick, so it is emitted
// here by hand so the window reacts as it would to a user's choice.
void choose(QComboBox *combo, const QString &text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

// The window does not exist until the tray asks for it; after that it is reused and only hidden on
// close.
TEST(YedeklemeForm, TheTrayOpensOneWindowThatClosingOnlyHides) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"}, {"GRUBU", "Ofis"}}});
    s.start();
    EXPECT_EQ(s.form->K_YedeklemeF(), nullptr);
    TK_YedeklemeF *w = s.window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->windowTitle(), s.form->windowTitle());
    EXPECT_EQ(captions(w->TabDOSYA->view()), QStringList{"Belgeler"});

    // Asking again, from the menu or by a double-click on the tray, opens no second window.
    s.form->YedeklemeGoster();
    // Emits the tray icon's double-click signal directly, as the tray would on a real
    // double-click.
    emit s.form->RxTrayIcon1()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(s.form->K_YedeklemeF(), w);
    EXPECT_EQ(s.form->findChildren<TK_YedeklemeF *>().size(), 1);

    // A group other than "Hepsi" is chosen before closing, so the reopening below can show the
    // filter reset.
    choose(w->TabDOSYA->groupCombo(), "Ofis");
    w->close();
    EXPECT_FALSE(w->isVisible());
    // ASSERT rather than EXPECT, because the rest of the test keeps using w.
    ASSERT_EQ(s.form->K_YedeklemeF(), w); // hidden, not freed

    // Opened again: the same window with its lists rebuilt and the groups back at "Hepsi".
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Belgeler"}, {"GRUBU", "Ofis"}}, {{"YEDEK_ADI", "Resimler"}}});
    // Reloads the main form's folder table from the rewritten file, so the reopened window has a
    // second job to list.
    s.form->DosyaYukle();
    EXPECT_EQ(s.window(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(captions(w->TabDOSYA->view()), (QStringList{"Belgeler", "Resimler"}));
    EXPECT_EQ(w->TabDOSYA->groupCombo()->currentText(), QStringLiteral("Hepsi"));
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(YedeklemeForm, TabsListsButtonsAndMenusAreLaidOutAndTranslated) {
    Service s;
    // DIL=test selects Language/test.lng, which translates only two texts: the notifications tab
    // and the editors' save action. Every other text below stays in Turkish.
    s.dir.writeBytes("Ayar.ini", "[ZbStored]\r\nDIL=test\r\n");
    s.dir.writeBytes("Language/test.lng", "Bildirimler=Notifications\r\nKaydet=Save\r\n");
    s.start();
    TK_YedeklemeF *w = s.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ZBFormHeader1->Title(), QStringLiteral("ZEMBRAKO Yedekleme Servisi"));
    // The header's height, font, size, boldness, colour and style name are compared as one value.
    EXPECT_EQ(zbtest::headerLook(w), (zbtest::HeaderLook{56, QStringLiteral("MS Sans Serif"), 19, true,
                                                         QColor(36, 44, 53), QStringLiteral("TOOLBAR")}));
    QStringList tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs << w->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Dosya Yedekleme", "Firebird Yedekleme", "MSSQL Yedekleme", "Notifications",
                                 "..."}));
    // The fifth tab, captioned "...", is the hidden program tab; the language and upgrade panels
    // sit on it, so they are not visible in the window.
    EXPECT_EQ(w->PageControl1->widget(4), w->TabPROGRAM);
    EXPECT_FALSE(w->PageControl1->isTabVisible(4));
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->LogViews->parentWidget(), w->sTabSheetLog);
    EXPECT_EQ(w->PanelDIL->parentWidget(), w->TabPROGRAM);
    EXPECT_EQ(w->PanelUPGRADE->parentWidget(), w->TabPROGRAM);
    EXPECT_FALSE(w->PanelDIL->isVisibleTo(w));

    struct ListCase {
        TJobListView *view;
        QString source;
    };
    // The three lists share their headers except the source column, which is "Kaynak Dizin" for
    // folders and "Kaynak Dosya" for both database kinds.
    for (const ListCase &c :
         {ListCase{w->TabDOSYA->view(), "Kaynak Dizin"}, ListCase{w->TabFB->view(), "Kaynak Dosya"},
          ListCase{w->TabMS->view(), "Kaynak Dosya"}}) {
        QStringList headers;
        for (int i = 0; i < c.view->model()->columnCount(); ++i)
            headers << c.view->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(headers, (QStringList{"Yedek Adı", "Grup", c.source, "Hedef Dizin", "Otomatik Yedekleme",
                                        "Açıklama"}));
        QTableView *report = c.view->reportView();
        EXPECT_EQ(c.view->viewStyle(), TJobListView::vsReport);
        // The designed widths, widened where a caption needs more ("Otomatik Yedekleme").
        const QList<int> designed{150, 100, 250, 250, 110};
        for (int i = 0; i < designed.size(); ++i) {
            const int needed = report->horizontalHeader()->sectionSizeHint(i);
            EXPECT_EQ(report->columnWidth(i), qMax(designed[i], needed)) << i;
            // Each column must also be strictly wider than its caption's text alone.
            const int text = report->horizontalHeader()->fontMetrics().horizontalAdvance(headers[i]);
            EXPECT_GT(report->columnWidth(i), text) << headers[i].toStdString();
        }
        EXPECT_TRUE(report->horizontalHeader()->stretchLastSection());
        EXPECT_TRUE(report->showGrid());
        EXPECT_EQ(report->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(report->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    EXPECT_EQ(w->BtnYeniKayit->text(), QStringLiteral("Yeni Kayıt"));
    EXPECT_EQ(w->BtnAc->text(), QStringLiteral("Ac"));
    EXPECT_EQ(w->BtnSil->text(), QStringLiteral("Sil"));
    EXPECT_EQ(w->BtnSimdiYedekle->text(), QStringLiteral("Şimdi Yedekle"));
    EXPECT_EQ(menuTexts(w->PopupListe),
              (QStringList{"Yedeklemeyi Başlat", "-", "Ac", "-", "Sil", "-", "Yeni Kayıt"}));
    EXPECT_EQ(menuTexts(w->PopupGorunum), (QStringList{"Liste", "Döşeme", "Simge", "Ayrıntılar"}));
    QStringList menus;
    for (const QAction *a : w->menuBar()->actions())
        menus << TZbGenelCmp::AccellTemizle(a->text()); // the translation drops accelerators
    EXPECT_EQ(menus, (QStringList{"Yedekleme", "Araçlar", "Yardım"}));
    EXPECT_EQ(menuTexts(w->menuBar()->actions().first()->menu()),
              (QStringList{"Yeni Yedek Oluştur", "Yedek Aç", "Yedekleme", "-", "Geri Yükleme"}));

    // The bottom bar goes away on the log tab.
    EXPECT_TRUE(w->sPanelBottom->isVisible());
    // On the log tab there is no active job list, so AktifListe is null; index 2 is the MSSQL tab,
    // whose list becomes the active one.
    w->PageControl1->setCurrentWidget(w->sTabSheetLog);
    EXPECT_FALSE(w->sPanelBottom->isVisible());
    EXPECT_EQ(w->AktifListe(), nullptr);
    w->PageControl1->setCurrentIndex(2);
    EXPECT_TRUE(w->sPanelBottom->isVisible());
    EXPECT_EQ(w->AktifListe(), w->TabMS->view());

    // The editors translate themselves too.
    TK_DosyaYedeklemeF editor(s.form->services());
    EXPECT_EQ(editor.DataSetPost1->text(), QStringLiteral("Save"));
}

TEST(YedeklemeForm, ListsShowTheirFileThroughTheGroupFilter) {
    Service s;
    // A is in "Muhasebe", B has no group and is inactive, C is in lower-case "muhasebe", and D is
    // in "Satış". The filter cases below depend on these groups.
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"},
                                 {"GRUBU", "Muhasebe"},
                                 {"AKTIF", true},
                                 {"KAYNAK_DIZIN", "/k/a"},
                                 {"HEDEF_DIZIN", "/h/a"},
                                 {"ACIKLAMA", "birinci"}},
                                {{"YEDEK_ADI", "B"}, {"AKTIF", false}},
                                {{"YEDEK_ADI", "C"}, {"GRUBU", "muhasebe"}},
                                {{"YEDEK_ADI", "D"}, {"GRUBU", "Satış"}}});
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "X"}, {"KAYNAK_DOSYA", "sunucu:/db/x.fdb"}}});
    writeJobs(JobKind::MSSQL, {{{"YEDEK_ADI", "Y"}, {"KAYNAK_DOSYA", "STOK"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    EXPECT_EQ(captions(w->TabDOSYA->view()), (QStringList{"A", "B", "C", "D"}));
    QStringList row;
    // Columns 0 to 5 of row 0. An AKTIF of true shows as "Aktif", and B's false shows as "Pasif"
    // in column 4.
    for (int c = 0; c < 6; ++c)
        row << w->TabDOSYA->view()->text(0, c);
    EXPECT_EQ(row, (QStringList{"A", "Muhasebe", "/k/a", "/h/a", "Aktif", "birinci"}));
    EXPECT_EQ(w->TabDOSYA->view()->text(1, 4), QStringLiteral("Pasif"));
    EXPECT_EQ(w->TabFB->view()->text(0, 2), QStringLiteral("sunucu:/db/x.fdb"));
    EXPECT_EQ(w->TabMS->view()->text(0, 2), QStringLiteral("STOK"));
    // Equal cache keys mean the first and last rows share one icon.
    EXPECT_EQ(w->TabDOSYA->view()->model()->item(0, 0)->icon().cacheKey(),
              w->TabDOSYA->view()->model()->item(3, 0)->icon().cacheKey()); // one picture for every job
    // Opening the window leaves no row selected.
    EXPECT_EQ(w->TabDOSYA->view()->selectedRow(), -1);

    // The expected combo items come from the same grupListesi call with an identity translation,
    // so the test follows whatever order and extra entries it produces.
    QStringList expectedGroups = grupListesi(*s.form->DosyaKayit_T, true, [](const QString &t) { return t; });
    EXPECT_EQ(comboItems(w->TabDOSYA->groupCombo()), expectedGroups);
    EXPECT_EQ(w->TabDOSYA->groupCombo()->currentText(), QStringLiteral("Hepsi"));
    EXPECT_TRUE(expectedGroups.contains("<Yok>"));

    const struct {
        QString group;
        QStringList jobs;
    } cases[] = {{"<Yok>", {"B"}}, {"Muhasebe", {"A"}}, {"Satış", {"D"}}, {"Hepsi", {"A", "B", "C", "D"}}};
    for (const auto &c : cases) {
        choose(w->TabDOSYA->groupCombo(), c.group);
        EXPECT_EQ(captions(w->TabDOSYA->view()), c.jobs) << c.group.toStdString();
        EXPECT_EQ(w->TabDOSYA->groupCombo()->currentText(), c.group); // the combo is not refilled
    }
}

// The job lists show paths: their rows are high enough for the font's descenders (the
// underscores of "/k/zb_yok"), also when the font changes after the window was made (a language
// font, the desktop's font).
TEST(YedeklemeForm, JobListRowsFitTheirFont) {
    Service s;
    writeJobs(JobKind::Folder,
              {{{"YEDEK_ADI", "A"}, {"KAYNAK_DIZIN", "/k/zb_yok"}, {"HEDEF_DIZIN", "/h/zb_yok"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    for (TJobTab *tab : {w->TabDOSYA, w->TabFB, w->TabMS}) {
        QTableView *table = tab->view()->reportView();
        // A size of 0 keeps the table's own font; 18 enlarges it after the window is built, so the
        // rows must adjust to a later font change.
        for (const int pointSize : {0, 18}) {
            SCOPED_TRACE(tab->objectName().toStdString() + " " + std::to_string(pointSize));
            if (pointSize > 0) {
                QFont larger = table->font();
                larger.setPointSize(pointSize);
                table->setFont(larger);
            }
            const QFontMetrics metrics(table->font());
            // For example, with a line spacing of 16 and a focus-frame margin of 1, every row must
            // be at least 16 + 2 × 1 = 18 pixels high.
            const int least = qMax(metrics.height(), metrics.lineSpacing()) +
                              2 * table->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, table);
            EXPECT_GE(table->verticalHeader()->defaultSectionSize(), least);
            // Only the folder tab has a job here, so on the Firebird and MSSQL tabs only the
            // default row height is checked.
            if (table->model()->rowCount() > 0) {
                EXPECT_GE(table->rowHeight(0), least);
            }
        }
    }
}

// A job whose description is too long for its field (a hand-edited file) is listed and opens like
// any other; the start says which value was left out, and nothing rewrites the file.
TEST(YedeklemeForm, AJobWithAValueTooLongForItsFieldIsListedAndOpens) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}, {"AKTIF", true}, {"KAYNAK_DIZIN", "/k/a"}},
                                {{"YEDEK_ADI", "B"}, {"ACIKLAMA", "ikinci"}}});
    // Writes a 201-character description into A's record in the file, one character over the limit
    // the start message reports.
    setJobFileText(JobKind::Folder, "A", "ACIKLAMA", QString(201, u'x'));
    // The file's bytes are kept so the end of the test can show that nothing rewrote them.
    const QByteArray written = s.dir.readBytes("Data/FileBackup.BSD");
    s.start();
    QStringList shown;
    for (const auto &prompt : s.prompt->shown())
        shown << prompt.text;
    // The start message names the record number, the job, the field, and the value's length
    // against the limit.
    EXPECT_TRUE(shown.join("\n").contains("RecNo1 (A): ACIKLAMA, 201 > 200"))
        << shown.join("\n").toStdString();

    TK_YedeklemeF *w = s.window();
    EXPECT_EQ(captions(w->TabDOSYA->view()), (QStringList{"A", "B"}));
    EXPECT_EQ(w->TabDOSYA->view()->text(0, 2), QStringLiteral("/k/a"));
    // The description that was left out shows as an empty cell in column 5.
    EXPECT_EQ(w->TabDOSYA->view()->text(0, 5), QString());
    QStringList opened;
    // Every dialog the window runs modally is passed to this lambda, which records the name of the
    // job the editor holds.
    setModalRunner([&](QDialog &dialog) {
        auto *editor = qobject_cast<TJobEditor *>(&dialog);
        ASSERT_NE(editor, nullptr);
        opened << editor->Yedek_T->fieldByName("YEDEK_ADI")->asString();
    });
    w->TabDOSYA->view()->selectRow(0);
    w->BtnAc->click();
    EXPECT_EQ(opened, QStringList{"A"});
    EXPECT_EQ(s.dir.readBytes("Data/FileBackup.BSD"), written);
}

TEST(YedeklemeForm, TypingANameSelectsTheFirstJobItBegins) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "Muhasebe"}},
                                {{"YEDEK_ADI", "muhasebe2"}},
                                {{"YEDEK_ADI", "Stok"}},
                                {{"YEDEK_ADI", "Şube"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    const struct {
        QString typed;
        int selected;
    } steps[] = {{"muh", 0}, {"MUHASEBE2", 1}, {"x", 1}, {"st", 2}, {"ş", 2}, {"Ş", 3}, {"", 0}};
    for (const auto &step : steps) {
        w->TabDOSYA->searchEdit()->setText(step.typed);
        EXPECT_EQ(w->TabDOSYA->view()->selectedRow(), step.selected) << step.typed.toStdString();
    }
}

TEST(YedeklemeForm, TheViewMenuSwitchesTheActiveList) {
    Service s;
    s.start();
    TK_YedeklemeF *w = s.window();
    // Index 1 is the Firebird tab; only its list should change style, while the folder list stays
    // in report view.
    w->PageControl1->setCurrentIndex(1);
    const struct {
        const char *item;
        TJobListView::ViewStyle style;
    } cases[] = {{"Liste1", TJobListView::vsList},
                 {"Doseme1", TJobListView::vsSmallIcon},
                 {"Simge1", TJobListView::vsIcon},
                 {"Ayrintilar1", TJobListView::vsReport}};
    for (const auto &c : cases) {
        // findChild finds only actions parented under the menu, so the search falls back to the
        // menu's actions() and matches them by objectName.
        QAction *item = w->PopupGorunum->findChild<QAction *>(c.item);
        if (!item)
            for (QAction *a : w->PopupGorunum->actions())
                if (a->objectName() == QLatin1String(c.item))
                    item = a;
        ASSERT_NE(item, nullptr) << c.item;
        item->trigger();
        EXPECT_EQ(w->TabFB->view()->viewStyle(), c.style) << c.item;
        EXPECT_EQ(w->TabDOSYA->view()->viewStyle(), TJobListView::vsReport) << c.item;
        // Emitted as if the menu were opening, so the window sets the check mark of the current
        // style.
        emit w->PopupGorunum->aboutToShow();
        EXPECT_TRUE(item->isChecked()) << c.item;
    }
}

TEST(YedeklemeForm, NewJobsAreStoredListedAndSelected) {
    Service s;
    s.start();
    TK_YedeklemeF *w = s.window();
    int editors = 0;
    setModalRunner([&](QDialog &dialog) {
        ++editors;
        auto *editor = qobject_cast<TJobEditor *>(&dialog);
        ASSERT_NE(editor, nullptr);
        // The global YeniKayit flag is true only while an editor for a new record is open; the
        // test checks it is false again after each click.
        EXPECT_TRUE(::YeniKayit);
        EXPECT_EQ(editor->Yedek_T->state(), TDataSet::State::Insert);
        // Folder editors need a source folder and the database kinds a source file. The counter
        // names the jobs Yeni1 and Yeni2 in the order the editors open.
        if (editor->kind() == JobKind::Folder)
            editor->Yedek_T->fieldByName("KAYNAK_DIZIN")->setAsString(s.source());
        else
            editor->Yedek_T->fieldByName("KAYNAK_DOSYA")->setAsString("STOK");
        editor->Yedek_T->fieldByName("YEDEK_ADI")->setAsString("Yeni" + QString::number(editors));
        EXPECT_TRUE(editor->Kaydet());
        editor->close();
    });
    w->BtnYeniKayit->click();
    EXPECT_FALSE(::YeniKayit);
    EXPECT_EQ(jobNames(JobKind::Folder), QStringList{"Yeni1"});
    EXPECT_EQ(captions(w->TabDOSYA->view()), QStringList{"Yeni1"});
    EXPECT_EQ(w->TabDOSYA->view()->selectedCaption(), QStringLiteral("Yeni1"));

    w->PageControl1->setCurrentWidget(w->TabMS);
    // On the MSSQL tab the action does the same as the button, and stores the new job in that
    // kind's file and table.
    w->ActionYeniKayit->trigger();
    EXPECT_EQ(jobNames(JobKind::MSSQL), QStringList{"Yeni2"});
    EXPECT_EQ(w->TabMS->view()->selectedCaption(), QStringLiteral("Yeni2"));
    EXPECT_EQ(s.form->MSYedek_T->recordCount(), 1);

    // The log tab has no editor.
    w->PageControl1->setCurrentWidget(w->sTabSheetLog);
    // The log tab has no job kind, so neither call opens an editor and the editor count stays at
    // 2.
    w->KayitFormuAc(true);
    w->KayitFormuAc(false);
    EXPECT_EQ(editors, 2);
    EXPECT_FALSE(::YeniKayit);
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(YedeklemeForm, AListFollowsAStoreAndADeleteOfAnEditorItDidNotOpen) {
    Service s;
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"}, {"KAYNAK_DOSYA", "/db/m.fdb"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    ASSERT_EQ(captions(w->TabFB->view()), QStringList{"Muhasebe"});

    // An editor made elsewhere with the program's services, not by the window.
    QSignalSpy heard(&s.form->services(), &WindowServices::jobStored);
    ::YeniKayit = true;
    // YeniKayit is set only while the editor is built and shown, so it opens as a new record, and
    // is cleared before its fields are filled.
    TK_FBYedeklemeF editor(s.form->services());
    QSignalSpy told(&editor, &TJobEditor::jobStored);
    editor.show();
    ::YeniKayit = false;
    editor.Yedek_T->fieldByName("YEDEK_ADI")->setAsString("Stok");
    editor.Yedek_T->fieldByName("KAYNAK_DOSYA")->setAsString("/db/s.fdb");
    editor.Yedek_T->fieldByName("USERNAME")->setAsString("SYSDBA");
    editor.Yedek_T->fieldByName("USERPWD")->setAsString("masterkey");
    ASSERT_TRUE(editor.Kaydet());
    // The editor's signal carries the job kind and the job name; the services forward the name,
    // and the Firebird list adds "Stok" and selects it.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).value<JobKind>(), JobKind::Firebird);
    EXPECT_EQ(told.at(0).at(1).toString(), QStringLiteral("Stok"));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.at(0).at(1).toString(), QStringLiteral("Stok"));
    EXPECT_EQ(captions(w->TabFB->view()), (QStringList{"Muhasebe", "Stok"}));
    EXPECT_EQ(w->TabFB->view()->selectedCaption(), QStringLiteral("Stok"));
    EXPECT_TRUE(captions(w->TabDOSYA->view()).isEmpty()); // another kind's list is left alone

    s.prompt->expect(QStringLiteral("silmek istediğinizden emin"), IdYes);
    editor.Sil();
    // The delete is announced as a second jobStored, after which the list falls back to selecting
    // the remaining job.
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(jobNames(JobKind::Firebird), QStringList{"Muhasebe"});
    EXPECT_EQ(captions(w->TabFB->view()), QStringList{"Muhasebe"});
    EXPECT_EQ(w->TabFB->view()->selectedCaption(), QStringLiteral("Muhasebe"));
    EXPECT_TRUE(s.prompt->shown().size() == 1);
}

TEST(YedeklemeForm, OpenShowsTheSelectedJobOrTheFirstOne) {
    Service s;
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"}}, {{"YEDEK_ADI", "Stok"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    w->PageControl1->setCurrentWidget(w->TabFB);
    QStringList shown;
    setModalRunner([&](QDialog &dialog) {
        auto *editor = qobject_cast<TJobEditor *>(&dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->kind(), JobKind::Firebird);
        // The editor reads the name to open from AcilacakYedek and empties it, so the value does
        // not carry over to the next opening.
        EXPECT_TRUE(AcilacakYedek.isEmpty()); // used and emptied by the editor
        shown << editor->Yedek_T->fieldByName("YEDEK_ADI")->asString();
    });
    // The Open button, the button after a selection, a double-click or Enter on the list, and
    // Return in the search box each open one editor.
    w->BtnAc->click(); // nothing selected: the first job
    w->TabFB->view()->selectRow(1);
    w->BtnAc->click();
    emit w->TabFB->view()->itemActivated(); // a double click or Enter on the list
    emit w->TabFB->searchEdit()->returnPressed();
    EXPECT_EQ(shown, (QStringList{"Muhasebe", "Stok", "Stok", "Stok"}));
}

TEST(YedeklemeForm, DeleteAsksWithNoAsDefaultAndRemovesOnlyThatJob) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}}, {{"YEDEK_ADI", "B"}}, {{"YEDEK_ADI", "C"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    const QString question = "Bu yedekleme kaydını silmek istediğinizden emin misiniz?";

    // With no row selected, Delete shows no prompt and changes nothing.
    w->BtnSil->click(); // nothing selected: nothing happens
    EXPECT_TRUE(s.prompt->shown().isEmpty());

    w->TabDOSYA->view()->selectRow(0);
    // Answering No keeps all three jobs; the question recorded has No as its default, a question
    // icon and the program's caption.
    s.prompt->expect(question, IdNo);
    w->BtnSil->click();
    EXPECT_EQ(jobNames(JobKind::Folder), (QStringList{"A", "B", "C"}));
    const PromptRequest asked = s.prompt->shown().last();
    EXPECT_EQ(asked.defaultButton, IdNo);
    EXPECT_EQ(asked.icon, PromptIcon::Question);
    EXPECT_EQ(asked.caption, QStringLiteral("ZEMBRAKO Yedekleme Servisi Soru"));

    // B's run ends meanwhile; deleting A (from the log tab, which acts on the folder list) keeps it.
    const QDateTime run(QDate(2011, 3, 12), QTime(14, 0, 0));
    ASSERT_TRUE(storeLastRun(*s.form->DosyaKayit_T, "B", run, jobFilePath(JobKind::Folder)));
    w->PageControl1->setCurrentWidget(w->sTabSheetLog);
    s.prompt->expect(question, IdYes);
    w->Sil();
    EXPECT_EQ(jobNames(JobKind::Folder), (QStringList{"B", "C"}));
    EXPECT_EQ(lastRunInFile(JobKind::Folder, "B"), run);
    EXPECT_EQ(captions(w->TabDOSYA->view()), (QStringList{"B", "C"}));
    EXPECT_EQ(s.form->DosyaKayit_T->recordCount(), 2);

    // A job that is no longer in the main table.
    w->PageControl1->setCurrentWidget(w->TabDOSYA);
    w->TabDOSYA->view()->selectRow(1);
    // C is removed from the main table behind the list's back. After the confirmation the window
    // reports that no record is selected, leaves the file alone, and refreshes the list.
    ASSERT_TRUE(s.form->DosyaKayit_T->locate("YEDEK_ADI", "C"));
    s.form->DosyaKayit_T->remove();
    s.prompt->expect(question, IdYes);
    s.prompt->expect("Lütfen silmek istediğiniz kaydı seçiniz.");
    w->PopupListe->actions().at(4)->trigger(); // "Sil" of the context menu
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(jobNames(JobKind::Folder), (QStringList{"B", "C"}));
    EXPECT_EQ(w->TabDOSYA->view()->selectedRow(), -1); // the list was refreshed
}

TEST(YedeklemeForm, BackupNowNeedsASelectionAndStartsTheJobByHand) {
    Service s;
    writeJobs(JobKind::Firebird, {{{"YEDEK_ADI", "Muhasebe"}}, {{"YEDEK_ADI", "Stok"}}});
    s.start();
    QStringList started;
    // Records each job the scheduler starts, marked as manual or scheduled, and returns a
    // HeldRunner for it.
    s.form->scheduler()->setRunnerFactory(JobKind::Firebird, [&](const RunContext &c) {
        started << c.jobName() + (c.manual ? ":manual" : ":scheduled");
        return std::make_unique<HeldRunner>(c);
    });
    TK_YedeklemeF *w = s.window();
    w->PageControl1->setCurrentWidget(w->TabFB);
    s.prompt->expect("Lütfen yedeklemek istediğiniz kaydı seçiniz.");
    w->BtnSimdiYedekle->click();
    EXPECT_TRUE(s.prompt->allAnswered());
    // Without a selection no Firebird runner popup is created.
    EXPECT_TRUE(OtoYedekFBF.isNull());

    w->TabFB->view()->selectRow(1);
    w->PopupListe->actions().at(0)->trigger(); // "Yedeklemeyi Başlat"
    // OtoYedekFBF points at the Firebird runner popup; ManuelYedekleme marks the run as started by
    // hand.
    auto *popup = qobject_cast<RunnerPopup *>(OtoYedekFBF.data());
    ASSERT_NE(popup, nullptr); // started, and the window did not wait for it
    EXPECT_TRUE(popup->ManuelYedekleme);
    EXPECT_TRUE(w->isVisible());
    // The factory runs after the click returns, so the test polls for up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 10000));
    EXPECT_EQ(started, QStringList{"Stok:manual"});

    // A second start of the kind while it runs is refused by the start routine.
    s.prompt->expect("Şu an yedekleme yapılıyor.");
    w->BtnSimdiYedekle->click();
    EXPECT_TRUE(s.prompt->allAnswered());
}

TEST(YedeklemeForm, HelpFilesThatAreMissingAreReported) {
    Service s;
    s.start();
    TK_YedeklemeF *w = s.window();
    const QString missing = s.dir.file("yardim.chm");
    s.prompt->expect(missing + " dosyası bulunamadı.\r\nYetkili satıcınızla irtibat kurunuz.");
    // With kind 3, a missing file brings the hint to contact the dealer; with kind 2, the hint to
    // check the path.
    w->DosyaAc(3, missing);
    // Writing a file inside "klasor" creates that folder, so the next call is given a folder that
    // exists.
    s.dir.writeBytes("klasor/x", "x");
    s.prompt->expect("Yolun doğruluğunu kontrol edip yeniden deneyiniz.");
    w->DosyaAc(2, s.dir.file("klasor")); // a folder is no file
    w->DosyaAc(4, missing);              // no hint for that kind: nothing shown
    EXPECT_TRUE(s.prompt->allAnswered());
    EXPECT_EQ(s.prompt->shown().size(), 2);
}

TEST(YedeklemeForm, TabLeavesTheJobListAndTheArrowsMoveInIt) {
    Service s;
    writeJobs(JobKind::Folder, {{{"YEDEK_ADI", "A"}}, {{"YEDEK_ADI", "B"}}, {{"YEDEK_ADI", "C"}}});
    s.start();
    TK_YedeklemeF *w = s.window();
    // The window must be active before keyboard focus and key clicks can reach the table.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The report table is found by its object name inside the job list view.
    auto *report = w->TabDOSYA->view()->findChild<QTableView *>(QStringLiteral("ReportView"));
    ASSERT_NE(report, nullptr);
    report->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), report);
    QTest::keyClick(report, Qt::Key_Down);
    QTest::keyClick(report, Qt::Key_Down);
    // After two Down presses the selection is on row 1 or later.
    const int row = w->TabDOSYA->view()->selectedRow();
    EXPECT_GE(row, 1); // the arrows still move between the rows
    // One Tab goes on to the next control; the list does not keep it among its cells.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), report);
    // Leaving with Tab does not change the selected row.
    EXPECT_EQ(w->TabDOSYA->view()->selectedRow(), row);
    // When ZB_SCREENSHOT_DIR is set, the window is saved as a picture in that folder.
    if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/ManagementWindow.png"));
    // And Shift+Tab comes back to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), report);
}
