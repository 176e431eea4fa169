/*
 * Drives the data grid through Qt key events and scripted dialogs, along with its layout files,
 * text, HTML and workbook exports, the column chooser, the selected-output dialog, the grid helper
 * routines and the navigator. Most tests use GridForm, a form named TK_ListeF holding grid
 * RxDBGrid1 over five records in a memory table. Modal dialogs are answered by callbacks
 * registered with onModal under a ModalWatchdog, and messages a step should raise are queued on
 * the general component's prompt beforehand. FakeShell takes the place of the desktop handler, so
 * exports record the URLs they would open. The Firebird tests run only when a server is available.
 */
#include "BoundedCall.h"
#include "DBNavigator.h"
#include "FileTreeHelpers.h"
#include "FirebirdFixture.h"
#include "GridCustomize.h"
#include "GridLayoutFile.h"
#include "GridRoutines.h"
#include "ModalDriver.h"
#include "OldGridLayoutRecord.h"
#include "QtPrinters.h"
#include "ScriptedGenel.h"
#include "SelectedOutput.h"
#include "ShellFiles.h"
#include "TempProgramDir.h"
#include "TextCrypt.h"
#include "TextFile.h"
#include "ZBRXDBGrid.h"
#include "ZbAdQuery.h"
#include "ZbProgress.h"
#include "ZbStorage.h"
#include "ZbWinButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include <sys/stat.h>

using namespace zb;

namespace {

// Installs itself as the shell handler for its lifetime and records each URL it is asked to open
// instead of starting anything. The other calls report success or return empty strings.
class FakeShell : public ShellHandler {
public:
    FakeShell() { setShellHandler(this); }
    ~FakeShell() override { setShellHandler(nullptr); }
    bool openUrl(const QUrl &url) override {
        urls << url;
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return true; }
    QString findExecutable(const QString &) override { return {}; }
    QString defaultApplication(const QString &) override { return {}; }
    // Each URL passed to openUrl, in call order, so tests can count the opens and compare the
    // paths.
    QList<QUrl> urls;
};

// A form holding a grid over a memory table of four fields.
class GridForm : public QWidget {
public:
    GridForm() {
        setObjectName(QStringLiteral("TK_ListeF"));
        table.addField(QStringLiteral("ID"), FieldType::Integer);
        table.addField(QStringLiteral("ADI"), FieldType::String, 30);
        table.addField(QStringLiteral("TARIH"), FieldType::Date);
        table.addField(QStringLiteral("AKTIF"), FieldType::Boolean);
        table.addField(QStringLiteral("DURUM"), FieldType::Integer);
        table.open();
        // Five records: ID 1 to 5, ADI "Kayıt n", TARIH one day apart, and AKTIF and DURUM set
        // from i % 2, so odd records are true and 1.
        for (int i = 1; i <= 5; ++i) {
            table.append();
            table.fieldByName(QStringLiteral("ID"))->setAsInteger(i);
            table.fieldByName(QStringLiteral("ADI"))->setAsString(QStringLiteral("Kayıt %1").arg(i));
            table.fieldByName(QStringLiteral("TARIH"))->setAsDateTime(40610 + i);
            table.fieldByName(QStringLiteral("AKTIF"))->setAsBoolean(i % 2);
            table.fieldByName(QStringLiteral("DURUM"))->setAsInteger(i % 2);
            table.post();
        }
        // Back to the first record, so every test starts at recNo 1.
        table.first();
        grid = new TZBRXDBGrid(this);
        grid->setObjectName(QStringLiteral("RxDBGrid1"));
        grid->SetDataSource(&table);
        resize(700, 400);
        // The grid fills the form, so its cells are on screen once the form is shown.
        grid->setGeometry(0, 0, 700, 400);
    }
    TMemTable table;
    TZBRXDBGrid *grid;
};

// Field names of the grid's columns in display order, used to compare layouts after moves, loads
// and the chooser.
QStringList fieldOrder(const TZBRXDBGrid &g) {
    QStringList out;
    for (const TColumn &c : g.Columns())
        out << c.FieldName;
    return out;
}

// Sends the key press straight to w with sendEvent, so it is handled before the call returns and
// whatever widget has focus is bypassed; text is what printable keys carry.
void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = {}) {
    QKeyEvent e(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(DataGrid, CtrlEndMovesToTheLastRecordUnlessKeyVK_ENDIsOff) {
    GridForm f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    EXPECT_EQ(f.table.recNo(), 1);
    // With the option off Ctrl+End is ignored and the record stays at 1; switched on, it jumps to
    // record 5.
    f.grid->SetKeyVK_END(false);
    key(f.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.table.recNo(), 1);
    f.grid->SetKeyVK_END(true);
    key(f.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.table.recNo(), 5);
    // The cursor of the data set moves the grid too.
    f.table.setRecNo(2);
    // recNo counts from 1 and grid rows from 0, so record 2 is row 1.
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
}

TEST(DataGrid, InCellEditorsFollowTheFieldTypeAndAReadOnlyGridShowsNone) {
    GridForm f;
    // The lower-case "aktif" still marks the AKTIF column for the check box, as select(3) shows,
    // and DURUM is marked too.
    f.grid->BoolControlsList() << QStringLiteral("aktif") << QStringLiteral("DURUM");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.grid->setFocus();
    const auto select = [&](int column) { f.grid->setCurrentIndex(f.grid->model()->index(0, column)); };
    select(2);
    EXPECT_TRUE(f.grid->DGDateEdit()->isVisible());
    EXPECT_EQ(f.grid->DGDateEdit()->DataField(), QStringLiteral("TARIH"));
    select(3);
    EXPECT_FALSE(f.grid->DGDateEdit()->isVisible()); // leaving the column hides it
    EXPECT_TRUE(f.grid->DGCheckBox()->isVisible());
    // For a Boolean field the check box uses the texts True and False; for the integer DURUM
    // column below it uses 1 and 0. Record 1 has AKTIF true, so the box is checked.
    EXPECT_EQ(f.grid->DGCheckBox()->ValueChecked, QStringLiteral("True"));
    EXPECT_TRUE(f.grid->DGCheckBox()->isChecked());
    select(4);
    EXPECT_EQ(f.grid->DGCheckBox()->ValueChecked, QStringLiteral("1"));
    EXPECT_EQ(f.grid->DGCheckBox()->ValueUnchecked, QStringLiteral("0"));
    // Space on the check-box cell clicks it: the integer field gets "0".
    key(f.grid, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(f.table.state(), TDataSet::State::Edit);
    EXPECT_EQ(f.table.fieldByName(QStringLiteral("DURUM"))->asInteger(), 0);
    f.table.post();

    // Caption2: the first text when checked, the second (all after the first ";") when not.
    f.grid->DGCheckBox()->SetCaption2(QStringLiteral("Açık;Kapalı;X"));
    f.grid->DGCheckBox()->setChecked(true);
    EXPECT_EQ(f.grid->DGCheckBox()->text(), QStringLiteral("Açık"));
    f.grid->DGCheckBox()->setChecked(false);
    EXPECT_EQ(f.grid->DGCheckBox()->text(), QStringLiteral("Kapalı;X"));

    // A read-only grid shows no in-cell date editor, and typing a digit does not start an edit.
    f.grid->SetReadOnly(true);
    select(2);
    EXPECT_FALSE(f.grid->DGDateEdit()->isVisible());
    key(f.grid, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    EXPECT_EQ(f.table.state(), TDataSet::State::Browse);
}

TEST(DataGrid, TypingADigitOnADateColumnEditsTheDateInItsEditor) {
    GridForm f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::setActiveWindow(&f);
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.grid->model()->index(1, 2));
    // Each key goes to whatever widget has focus, because the first digit moves focus from the
    // grid into the date editor. The eight digits read as day, month and year.
    for (const QChar c : QStringLiteral("17042012"))
        key(QApplication::focusWidget() ? QApplication::focusWidget() : f.grid, Qt::Key(c.unicode()),
            Qt::NoModifier, QString(c));
    EXPECT_EQ(QApplication::focusWidget(), f.grid->DGDateEdit());
    // Return commits the date to the field and moves to the next column.
    key(f.grid->DGDateEdit(), Qt::Key_Return);
    EXPECT_EQ(f.table.state(), TDataSet::State::Edit);
    EXPECT_EQ(f.table.fieldByName(QStringLiteral("TARIH"))->asString(), QStringLiteral("17.04.2012"));
    EXPECT_EQ(f.grid->currentIndex().column(), 3); // Enter moves on as Tab does
    f.table.post();
    // After posting, the model shows the new value in the same day.month.year form.
    EXPECT_EQ(f.grid->model()->index(1, 2).data().toString(), QStringLiteral("17.04.2012"));
}

TEST(DataGrid, TimeStampFieldsListedForTheDialogOpenItOnF2) {
    zbtest::ScriptedGenel genel;
    zbtest::ModalWatchdog watchdog;
    TMemTable t;
    t.addField(QStringLiteral("KAYIT_ZAMANI"), FieldType::TimeStamp);
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("KAYIT_ZAMANI"))->setAsDateTime(40610.5);
    t.post();
    QWidget form;
    TZBRXDBGrid grid(&form);
    grid.ZbGenel1 = &genel.cmp;
    // Listing the field as a timestamp keeps the in-cell date editor away; F2 opens the date
    // dialog instead.
    grid.SetTStampControlsList({QStringLiteral("KAYIT_ZAMANI")});
    grid.SetDataSource(&t);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    EXPECT_FALSE(grid.DGDateEdit()->isVisible());
    QString title;
    QString groupTitle;
    // Collects every Title property in the dialog and the caption of the group box named
    // GroupDATE, then rejects the dialog so the modal call returns.
    zbtest::onModal([&](QDialog *d) {
        for (QObject *o : d->findChildren<QObject *>())
            if (o->property("Title").isValid())
                title += o->property("Title").toString();
        if (auto *g = d->findChild<QGroupBox *>(QStringLiteral("GroupDATE")))
            groupTitle = g->title();
        d->reject();
    });
    key(&grid, Qt::Key_F2);
    EXPECT_TRUE(title.contains(QStringLiteral("Tarihi Girişi"))) << title.toStdString();
    EXPECT_EQ(groupTitle, QStringLiteral("KAYIT_ZAMANI"));
}

TEST(DataGridLayout, SavedLayoutComesBackInANewGridAndUnknownSectionsStay) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    // The layout name is the form name, an underscore and the grid name; layoutAgrPath turns this
    // .ini path into the .agr file that is actually written and read.
    const QString file = genel.cmp.GridDizini() + QStringLiteral("TK_ListeF_RxDBGrid1.ini");
    {
        GridForm f;
        f.grid->ZbGenel1 = &genel.cmp;
        EXPECT_EQ(f.grid->LayoutBaseName(), QStringLiteral("TK_ListeF_RxDBGrid1"));
        // Before any change, RaporGridSakla writes the present layout as the _o file, as the
        // existence check shows.
        f.grid->RaporGridSakla();
        EXPECT_TRUE(QFile::exists(genel.cmp.GridDizini() + QStringLiteral("TK_ListeF_RxDBGrid1_o.agr")));
        // A section for a field the grid lacks, written before Save, must survive the save.
        zbtest::writeFile(layoutAgrPath(file),
                          encodeUtf8Bom(QStringLiteral("[ESKI_ALAN]\r\nWIDTH=5\r\n\r\n")));
        // DURUM goes to the front, one column is hidden, and width, colour and bold font change,
        // with two columns frozen; ColumnsChanged applies all of this before Save.
        f.grid->MoveColumn(4, 0);
        f.grid->Column(2).Visible = false;
        f.grid->Column(1).Width = 133;
        f.grid->Column(3).Color = 0x00C0FFFF;
        f.grid->Column(3).Font.setBold(true);
        f.grid->SetFixedCols(2);
        f.grid->ColumnsChanged();
        f.grid->Save(file);
    }
    const QString text = decodeText(zbtest::readFile(layoutAgrPath(file)), TextFallback::Utf8);
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(zbtest::readFile(layoutAgrPath(file)).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.contains(QStringLiteral("[ESKI_ALAN]\r\nWIDTH=5\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[SELFGRID]\r\nFIXEDCOLS=2\r\n")));

    GridForm again; // the program started again
    again.grid->ZbGenel1 = &genel.cmp;
    again.show();
    // On the fresh grid RaporGridSakla also applies the saved layout, as the order, visibility,
    // width, colour, font and frozen columns checked below show.
    again.grid->RaporGridSakla();
    EXPECT_EQ(fieldOrder(*again.grid), (QStringList{"DURUM", "ID", "ADI", "TARIH", "AKTIF"}));
    EXPECT_FALSE(again.grid->Columns()[2].Visible);
    EXPECT_TRUE(again.grid->isColumnHidden(2));
    EXPECT_EQ(again.grid->Columns()[1].Width, 133);
    EXPECT_EQ(again.grid->columnWidth(1), 133);
    EXPECT_EQ(again.grid->Columns()[3].Color, 0x00C0FFFF);
    EXPECT_TRUE(again.grid->Columns()[3].Font.bold());
    EXPECT_EQ(again.grid->FixedCols(), 2);
    EXPECT_TRUE(again.grid->FrozenView()->isVisible());
    EXPECT_FALSE(again.grid->FrozenView()->isColumnHidden(0));
    EXPECT_FALSE(again.grid->FrozenView()->isColumnHidden(1));
    // The frozen view shows only the two fixed columns and hides the rest.
    EXPECT_TRUE(again.grid->FrozenView()->isColumnHidden(3));
    // The original layout is still there to go back to.
    again.grid->Load(genel.cmp.GridDizini() + QStringLiteral("TK_ListeF_RxDBGrid1_o.ini"));
    EXPECT_EQ(fieldOrder(*again.grid), (QStringList{"ID", "ADI", "TARIH", "AKTIF", "DURUM"}));
    EXPECT_EQ(again.grid->FixedCols(), 0);
}

TEST(DataGridLayout, OldBinaryLayoutsAreConvertedOnceAndWrongSizedOnesReplaced) {
    QTemporaryDir dir;
    GridForm f;
    QByteArray old;
    const QStringList order{"AKTIF", "ID", "ADI", "TARIH", "DURUM"};
    // Records as the older program wrote them, built by hand at their offsets.
    for (int i = 0; i < 5; ++i) {
        zbtest::OldGridColumn c;
        c.titleCaption = QStringLiteral("Başlık %1").arg(i);
        c.columnFieldName = order[i];
        c.columnWidth = 50 + i;
        c.columnVisible = i != 2;
        c.columnColor = quint32(clWindow);
        c.columnFontColor = quint32(clWindowText);
        c.columnFontName = QStringLiteral("Arial");
        c.columnFontSize = 9;
        // Font style 2 on the second record comes back as italic.
        c.columnFontStyle = i == 1 ? 2 : 0;
        old += zbtest::oldGridLayoutRecord(c, char(0x20 + i));
    }
    const QString ini = dir.filePath(QStringLiteral("Liste.ini"));
    zbtest::writeFile(ini, old);
    // Loading the binary file converts it: the .ini is deleted and Liste.agr is written beside it.
    f.grid->Load(ini);
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Liste.agr"))));
    EXPECT_EQ(fieldOrder(*f.grid), order);
    EXPECT_EQ(f.grid->Columns()[0].Title.Caption, QStringLiteral("Başlık 0"));
    EXPECT_FALSE(f.grid->Columns()[2].Visible);
    EXPECT_TRUE(f.grid->Columns()[1].Font.italic());
    // The last record was written with width 50 + 4.
    EXPECT_EQ(f.grid->Columns()[4].Width, 54);

    // Fewer records than columns: deleted unread, the present layout written as ".agr".
    GridForm g;
    const QString small = dir.filePath(QStringLiteral("Kisa.ini"));
    // Only two records for a grid of five columns.
    zbtest::writeFile(small, old.left(2 * TZbGridFile::kSize));
    g.grid->Load(small);
    EXPECT_FALSE(QFile::exists(small));
    EXPECT_EQ(fieldOrder(*g.grid), (QStringList{"ID", "ADI", "TARIH", "AKTIF", "DURUM"}));
    EXPECT_TRUE(zbtest::readFile(dir.filePath(QStringLiteral("Kisa.agr"))).contains("[AKTIF]"));

    // Capitals: the ".INI" file is not the older layout and stays.
    const QString caps = dir.filePath(QStringLiteral("Buyuk.INI"));
    zbtest::writeFile(caps, "x");
    // Saving under an upper-case .INI name still writes Buyuk.agr and leaves the .INI in place.
    g.grid->Save(caps);
    EXPECT_TRUE(QFile::exists(caps));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Buyuk.agr"))));

    // A layout that cannot be written keeps the older file.
    QDir().mkpath(dir.filePath(QStringLiteral("Kilitli.agr"))); // a folder where the file should go
    const QString locked = dir.filePath(QStringLiteral("Kilitli.ini"));
    zbtest::writeFile(locked, old);
    g.grid->Load(locked);
    // When the .agr cannot be written, the old binary file is not deleted.
    EXPECT_TRUE(QFile::exists(locked));
}

// A FIFO under the older layout's name held the form for good in its open; then it was deleted
// unread. Loading the layout, by itself or as the form sets up its grid, now names it at once
// through the general component, leaves it as it is and applies the ".agr" layout as ever.
TEST(DataGridLayout, AnOlderLayoutThatIsAFifoIsReportedAndNeverWaitedFor) {
    zbtest::TempProgramDir dir;
    zbtest::ScriptedGenel genel;
    GridForm f;
    f.grid->ZbGenel1 = &genel.cmp;
    const QString base = genel.cmp.GridDizini() + f.grid->LayoutBaseName();
    ASSERT_TRUE(QDir().mkpath(genel.cmp.GridDizini()));
    const QString fifo = base + QStringLiteral(".ini");
    // A FIFO at the .ini path; opening it for reading would block while no writer exists.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    zbtest::writeFile(base + QStringLiteral(".agr"),
                      encodeUtf8Bom(QStringLiteral("[ADI]\r\nINDEX=0\r\nWIDTH=77\r\n\r\n")));
    // The two entry points that read the layout, run in turn with the same checks.
    const struct {
        const char *what;
        std::function<void()> call;
    } calls[] = {{"Load", [&] { f.grid->Load(fifo); }},
                 {"RaporGridSakla", [&] { f.grid->RaporGridSakla(); }}};
    for (const auto &c : calls) {
        SCOPED_TRACE(c.what);
        // Clearing the prompt keeps each call's message apart from the previous one.
        genel.prompt->clear();
        genel.prompt->expect(QStringLiteral("Tablo düzeni dosyası okunamadı"));
        // Fails instead of hanging when the call blocks on the FIFO.
        ASSERT_TRUE(zbtest::finishesInTimeHere(c.call, {fifo}));
        EXPECT_TRUE(genel.prompt->allAnswered());
        const QString said = genel.prompt->shownTexts().join(u'\n');
        EXPECT_TRUE(said.contains(fifo)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Normal bir dosya değil"))) << said.toStdString();
        struct stat st {};
        // lstat shows the FIFO is still there and still a FIFO.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // The .agr layout was still applied: ADI first with width 77.
        EXPECT_EQ(f.grid->Columns()[0].FieldName, QStringLiteral("ADI"));
        EXPECT_EQ(f.grid->Columns()[0].Width, 77);
    }
}

TEST(DataGridExport, ExportsOpenThroughTheDesktopAndShowProgressOnTheStatusBar) {
    QTemporaryDir dir;
    FakeShell shell;
    GridForm f;
    QStatusBar bar(&f);
    bar.resize(600, 22);
    f.grid->SetStatusBar(&bar);
    f.grid->Column(1).Title.Caption = QStringLiteral("Adı");
    f.grid->Column(3).Visible = false;
    f.grid->ColumnsChanged();
    // With 0, 1 and a password the result is tab-separated text whose cells are encrypted with
    // that password, as the MadSifreCoz check on row 1 shows. The returned path is opened through
    // the shell.
    const QString text =
        f.grid->ExcelAktar(dir.filePath(QStringLiteral("Liste")), 0, 1, QStringLiteral("parola"));
    ASSERT_EQ(shell.urls.size(), 1);
    EXPECT_EQ(shell.urls[0], QUrl::fromLocalFile(text));
    const QStringList lines = splitLines(decodeText(zbtest::readFile(text), TextFallback::Ansi));
    // A header line and five record lines.
    ASSERT_EQ(lines.size(), 6);
    // The hidden AKTIF column is left out, and ADI is headed by its caption.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ID\tAdı\tTARIH\tDURUM\t")));
    EXPECT_EQ(MadSifreCoz(lines[1].split(u'\t')[1], QStringLiteral("parola")), QStringLiteral("Kayıt 1"));
    EXPECT_EQ(bar.findChildren<TZBProgress *>().size(), 0); // the progress bar is gone again
    const QString html = f.grid->HTMLAktar(dir.filePath(QStringLiteral("Liste")));
    EXPECT_EQ(shell.urls.size(), 2);
    // The HTML holds one cell per value, with the space written as &nbsp.
    EXPECT_TRUE(zbtest::readFile(html).contains("<TD>Kay\xFDt&nbsp"
                                                "3</TD>"));
    // A closed data set exports nothing.
    f.table.close();
    EXPECT_EQ(f.grid->ExcelAktar(dir.filePath(QStringLiteral("Bos")), 0, 1, QString()), QString());
    EXPECT_EQ(shell.urls.size(), 2);
}

TEST(ColumnChooser, OkAppliesCancelKeepsAndNothingCheckedStaysOpen) {
    zbtest::ScriptedGenel genel;
    zbtest::ModalWatchdog watchdog;
    GridForm f;
    f.grid->ZbGenel1 = &genel.cmp;
    int customized = 0;
    f.grid->OnCustomize = [&](TZBRXDBGrid *) { ++customized; };
    f.grid->Column(1).Title.Caption = QStringLiteral("Ad-Soyad"); // a "-" in the title
    f.grid->ColumnsChanged();

    // "Vazgeç" after moves and a colour change leaves the grid as it was.
    TCustomizeForm::colorChooser = [](const QColor &, QWidget *) {
        return std::optional<QColor>(QColor(255, 0, 0));
    };
    // Selects row 1, presses BitBtn6 and BitBtn3 and closes with BitBtn2; the grid keeps its order
    // and colour, and OnCustomize is not called.
    zbtest::onModal([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
        list->setCurrentRow(1);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn6"))->click();
        d->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    });
    f.grid->Customize();
    EXPECT_EQ(customized, 0);
    EXPECT_EQ(fieldOrder(*f.grid), (QStringList{"ID", "ADI", "TARIH", "AKTIF", "DURUM"}));
    EXPECT_EQ(f.grid->Columns()[1].Color, clWindow);

    // Unchecking all and "Tamam": the message, and the dialog stays; then OK with a move.
    QStringList captions;
    bool stayedOpen = false;
    zbtest::onModal([&](QDialog *d) {
        auto *all = d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        all->click();
        captions << all->text();
        genel.prompt->expect(QStringLiteral("En az bir tane alan seçmelisiniz"));
        // With nothing checked BitBtn1 shows the message and the dialog stays open.
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        stayedOpen = d->isVisible();
        all->click();
        captions << all->text();
        auto *list = d->findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
        list->setCurrentRow(0);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click(); // first item: nothing
        list->setCurrentRow(1);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click(); // "Ad-Soyad" down
        d->findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click();
        list->setCurrentRow(4);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click(); // last item: nothing
        list->item(0)->setCheckState(Qt::Unchecked);
        // Sets the number of fixed columns to 1, as the check after Customize shows.
        d->findChild<QSpinBox *>(QStringLiteral("RxCalcEdit1"))->setValue(1);
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    f.grid->Customize();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(genel.prompt->allAnswered());
    ASSERT_EQ(genel.prompt->shown().size(), 1);
    EXPECT_EQ(genel.prompt->shown()[0].caption, QStringLiteral("Bilgi"));
    EXPECT_EQ(captions, (QStringList{"Hepsini İşaretle", "Hepsini Kaldır"}));
    EXPECT_EQ(customized, 1);
    // ADI moved down two places past TARIH and AKTIF and kept its caption; ID, unchecked, is
    // hidden.
    EXPECT_EQ(fieldOrder(*f.grid), (QStringList{"ID", "TARIH", "AKTIF", "ADI", "DURUM"}));
    EXPECT_EQ(f.grid->Columns()[3].Title.Caption, QStringLiteral("Ad-Soyad"));
    EXPECT_FALSE(f.grid->Columns()[0].Visible);
    EXPECT_EQ(f.grid->FixedCols(), 1);
    // Restores the default chooser so later tests get the real colour dialog.
    TCustomizeForm::colorChooser = {};
}

TEST(SelectedOutput, ChosenFieldsArePrintedAsAListReport) {
    zbtest::ScriptedGenel genel;
    zbtest::ModalWatchdog watchdog;
    QTemporaryDir dir;
    GridForm f;
    f.grid->ZbGenel1 = &genel.cmp;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    // Instead of a preview, the report is printed to a PDF so its text can be read back with
    // pdftotext.
    TZb_SecCiktiF::previewHandler = [&](const ListReport &report, QWidget *) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        report.print(&printer);
    };
    QStringList sorted;
    zbtest::onModal([&](QDialog *d) {
        auto *src = d->findChild<QListWidget *>(QStringLiteral("SrcList"));
        auto *dst = d->findChild<QListWidget *>(QStringLiteral("DstList"));
        // BitBtn2 with no field chosen shows this message.
        genel.prompt->expect(QStringLiteral("Seçili çıktı için en az 1 alan seçilmelidir"));
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        // Moves every field across, then sends back all but ID and TARIH.
        d->findChild<QPushButton *>(QStringLiteral("IncAllBtn"))->click();
        dst->clearSelection();
        for (int i = 0; i < dst->count(); ++i)
            dst->item(i)->setSelected(dst->item(i)->text() != u"ID" && dst->item(i)->text() != u"TARIH");
        d->findChild<QPushButton *>(QStringLiteral("ExcludeBtn"))->click();
        for (int i = 0; i < src->count(); ++i)
            sorted << src->item(i)->text();
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    f.grid->SeciliCikti();
    TZb_SecCiktiF::previewHandler = {};
    EXPECT_TRUE(genel.prompt->allAnswered());
    EXPECT_EQ(sorted, (QStringList{"ADI", "AKTIF", "DURUM"})); // moved back into their sorted places
    ASSERT_TRUE(QFile::exists(pdf));
    // Without pdftotext the report's text cannot be checked, so the rest is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Liste")));
    EXPECT_TRUE(text.contains(QStringLiteral("TARIH"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12.03.2011")));
    // ADI was not chosen, so its values do not appear in the report.
    EXPECT_FALSE(text.contains(QStringLiteral("Kayıt 1")));
}

namespace {
// A text exactly width pixels wide in the widget's font, made of two repeated characters; empty
// when none of the tried ones gives it.
QString textOfWidth(const QWidget *widget, int width) {
    // Tries each ordered pair of these characters with 0 to 60 copies of each and returns the
    // first combination that measures exactly width pixels.
    const QString chars = QStringLiteral("0.il1|!:-x");
    for (const QChar a : chars)
        for (const QChar b : chars)
            for (int n = 0; n <= 60; ++n)
                for (int m = 0; m <= 60; ++m) {
                    const QString text = QString(n, a) + QString(m, b);
                    if (!text.isEmpty() && GetTextWidth(widget, text) == width)
                        return text;
                }
    return {};
}
} // namespace

TEST(GridRoutines, ColumnsByFieldNameHeightsAndDropDownWidths) {
    GridForm f;
    f.grid->Column(2).FieldName = QStringLiteral("ADI");
    f.grid->Column(1).Visible = false;
    f.grid->ColumnsChanged();
    // Two columns now name ADI, the hidden column 1 and column 2, and the flag switches the answer
    // between them; a lower-case name finds nothing.
    EXPECT_EQ(GriddeAlanBulIndex(f.grid, QStringLiteral("ADI"), false), 1);
    EXPECT_EQ(GriddeAlanBulIndex(f.grid, QStringLiteral("ADI"), true), 2);
    EXPECT_EQ(GriddeAlanBulIndex(f.grid, QStringLiteral("adi"), false), -1);
    // The flag is the visibility to set: ADI shown brings column 1 back, while ID and DURUM are
    // hidden.
    GriddeAlanSakla(f.grid, QStringLiteral("ADI"), true);
    GriddeAlanSaklaA(f.grid, {QStringLiteral("ID"), QStringLiteral("DURUM")}, false);
    EXPECT_TRUE(f.grid->isColumnHidden(0));
    EXPECT_FALSE(f.grid->isColumnHidden(1));
    EXPECT_EQ(GriddeAlanBulCol(f.grid, QStringLiteral("YOK")), nullptr);

    const int rh = f.grid->verticalHeader()->defaultSectionSize();
    // With five records the height is (row height + 1) × 6 plus the extra 10 and 15, and the grid
    // is resized to it; a non-zero last argument is returned as it is.
    EXPECT_EQ(GridParentYukseklikAyarla(f.grid, false, 10, 0), (rh + 1) * 6 + 10 + 15);
    EXPECT_EQ(f.grid->height(), (rh + 1) * 6 + 25);
    EXPECT_EQ(GridParentYukseklikAyarla(f.grid, false, 10, 50), 50);
    f.table.emptyTable();
    // With no records the factor drops to 2.
    EXPECT_EQ(GridParentYukseklikAyarla(f.grid, false, 0, 0), (rh + 1) * 2 + 15);

    // The drop-down width: the first text wider than the width so far sets it to its measure +
    // 25. Texts 100 and 124 pixels wide give 125 (124 is not wider than 125); 100 and 130 give 155.
    const QString w100 = textOfWidth(&f, 100);
    const QString w124 = textOfWidth(&f, 124);
    const QString w130 = textOfWidth(&f, 130);
    ASSERT_FALSE(w100.isEmpty() || w124.isEmpty() || w130.isEmpty())
        << "no texts of exact widths in this font";
    struct DropDownCase {
        QStringList items;
        int width;
    };
    const DropDownCase dropDownCases[] = {
        {{w100, w124}, 125}, {{w100, w130}, 155}, {{w130, w100}, 155}, {{}, 0}};
    for (const DropDownCase &c : dropDownCases) {
        QComboBox combo(&f);
        combo.addItems(c.items);
        EXPECT_EQ(ComboBoxAutoDropDownWidht(&combo), c.width) << c.items.size();
        EXPECT_EQ(combo.view()->minimumWidth(), c.width);
    }

    QComboBox on(&f), off(&f);
    off.setEnabled(false);
    // Enabled combos become non-editable and disabled ones editable.
    DBComboStyleAyarla({&on, &off});
    EXPECT_FALSE(on.isEditable());
    EXPECT_TRUE(off.isEditable());
    // A day number of 0 gives an invalid value; any other passes through as a double.
    EXPECT_FALSE(DBDateValueAktar(0).isValid());
    EXPECT_EQ(DBDateValueAktar(40610.0).toDouble(), 40610.0);
}

TEST(NavigatorAndButtons, ModelLookCaptionsBySizeAndButtonColoursFromSettings) {
    zbtest::ScriptedGenel genel;
    ImageList images(16, 16);
    // Twelve 16 × 16 images, each a different red shade.
    for (int i = 0; i < 12; ++i) {
        QPixmap p(16, 16);
        p.fill(QColor(i * 20, 0, 0));
        images.Add(p);
    }
    TsDBNavigator model16;
    model16.SetImages(&images);
    model16.SetFirstImageIndex(2);
    model16.SetHints({QStringLiteral("Baş")});
    // Captions of the model that differ from the navigator's own, so their copy shows.
    for (int i = 0; i < model16.Buttons().size(); ++i)
        model16.Button(i)->Caption = QStringLiteral("Model%1").arg(i);
    model16.SetCaption(QStringLiteral("Model gezgini"));
    genel.cmp.setDBNavigator16(&model16);

    QWidget form;
    TsDBNavigator nav(&form);
    nav.setGeometry(0, 0, 400, 32);
    NavigatorResimAktar(genel.cmp, &nav); // exactly 32: unchanged
    EXPECT_EQ(nav.Images(), nullptr);
    nav.setGeometry(0, 0, 400, 25);
    // At height 25 the model's images, first image index and hints are copied to the navigator.
    NavigatorResimAktar(genel.cmp, &nav);
    EXPECT_EQ(nav.Images(), &images);
    EXPECT_EQ(nav.FirstImageIndex(), 2);
    EXPECT_EQ(nav.Button(0)->toolTip(), QStringLiteral("Baş"));
    form.show();
    // At 80 pixels per button the captions are hidden; at 100 per button the copied captions show.
    nav.resize(10 * 80, 25);
    QApplication::processEvents();
    EXPECT_LE(nav.Button(0)->width(), 84);
    EXPECT_TRUE(nav.Button(0)->text().isEmpty());
    nav.resize(10 * 100, 25);
    QApplication::processEvents();
    EXPECT_GT(nav.Button(0)->width(), 84);
    EXPECT_EQ(nav.Button(0)->text(), QStringLiteral("Model0"));
    EXPECT_EQ(nav.Button(9)->Caption, QStringLiteral("Model9"));
    EXPECT_EQ(nav.Caption(), QStringLiteral("Model gezgini"));

    zbtest::TempProgramDir dir;
    TZbStorage store;
    store.setFileName(dir.file(QStringLiteral("Ayar.ini")));
    TZbWinButton button;
    // A new settings file gives the defaults checked below.
    AssignZbWinButton(&button, &store);
    EXPECT_EQ(button.FontColor(), QColor(0, 0, 0));
    EXPECT_EQ(button.OverCol(), QColor(128, 0, 0));
    EXPECT_EQ(button.Gradient(), TZbWinButton::grTopToBottom);
    EXPECT_EQ(button.GradStartCl(), QColor(255, 255, 255));
    EXPECT_EQ(button.GradEndCl(), QColor(0x77, 0xA0, 0xEC));
    EXPECT_EQ(button.Color(), QColor(0x77, 0xA0, 0xEC));
    // A numeric end colour is read as a colour value, and 255 gives red; a font colour that cannot
    // be read leaves black.
    store.SetValue(QStringLiteral("BUTON_ENDCOLOR"), QStringLiteral("255"));
    store.SetValue(QStringLiteral("BUTON_FONTCOLOR"), QStringLiteral("mavi"));
    AssignZbWinButton(&button, &store);
    EXPECT_EQ(button.Color(), QColor(255, 0, 0));
    EXPECT_EQ(button.FontColor(), QColor(0, 0, 0));
}

// The navigator's Refresh reads the query's rows again (a row another connection added shows)
// and keeps the position.
TEST(NavigatorOnFirebird, RefreshReadsTheRowsAgain) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = folder.path(QStringLiteral("Nav.fdb"));
    ASSERT_EQ(zbtest::createDatabase(path), QString());
    zbtest::Connection connection(path);
    ASSERT_EQ(connection.error(), QString());
    QSqlDatabase db = connection.db();
    for (const char *sql : {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(20))",
                            "INSERT INTO T VALUES (1, 'bir')", "INSERT INTO T VALUES (2, 'iki')"}) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        // Each statement is committed on its own, so the query below sees the table and both rows.
        db.commit();
    }
    TZbAdQuery query(db, TZbConnectionKind::Firebird);
    query.setSQL(QStringLiteral("SELECT ID, ADI FROM T ORDER BY ID"));
    query.Open();
    ASSERT_EQ(query.recordCount(), 2);
    // The query is left on record 2, so the test can check that Refresh keeps the position.
    query.last();
    QWidget form;
    TsDBNavigator nav(&form);
    nav.SetDataSource(&query);
    form.show();
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T VALUES (3, 'uc')")));
        db.commit();
    }
    ASSERT_TRUE(nav.Button(nbRefresh)->isEnabled());
    nav.Button(nbRefresh)->click();
    EXPECT_EQ(query.recordCount(), 3);
    // After the reread there are three rows, and the cursor is still on record 2 with ID 2.
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_EQ(query.fieldByName(QStringLiteral("ID"))->asInteger(), 2);
}

TEST(DataGridOnFirebird, InCellDateAndCheckBoxEditsReachTheTable) {
    SKIP_WITHOUT_FIREBIRD();
    zbtest::ServerFolder folder;
    const QString path = folder.path(QStringLiteral("Grid.fdb"));
    ASSERT_EQ(zbtest::createDatabase(path), QString());
    zbtest::Connection connection(path);
    ASSERT_EQ(connection.error(), QString());
    QSqlDatabase db = connection.db();
    for (const char *sql :
         {"CREATE TABLE CARI (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40), TARIH DATE, "
          "AKTIF SMALLINT, TUTAR NUMERIC(15,2))",
          "INSERT INTO CARI VALUES (1, '<b>&', '2011-03-08', 1, -12.25)",
          "INSERT INTO CARI VALUES (2, 'Veli', '2011-03-09', 0, 0)"}) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        db.commit();
    }
    TZbAdQuery query(db, TZbConnectionKind::Firebird);
    query.setSQL(QStringLiteral("SELECT ID, ADI, TARIH, AKTIF, TUTAR FROM CARI ORDER BY ID"));
    query.Open();
    // The update table name, the ID key flag and cached updates let ApplyUpdates write the edits
    // to CARI.
    query.UpdateTableName = QStringLiteral("CARI");
    query.fieldByName(QStringLiteral("ID"))->setInKey(true);
    query.setCachedUpdates(true);

    QWidget form;
    form.setObjectName(QStringLiteral("TK_CariF"));
    TZBRXDBGrid grid(&form);
    grid.setObjectName(QStringLiteral("RxDBGrid1"));
    grid.resize(600, 300);
    grid.BoolControlsList() << QStringLiteral("AKTIF");
    grid.SetDataSource(&query);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    grid.setFocus();
    const int dateColumn = GriddeAlanBulIndex(&grid, QStringLiteral("TARIH"), true);
    const int checkColumn = GriddeAlanBulIndex(&grid, QStringLiteral("AKTIF"), true);
    ASSERT_GE(dateColumn, 0);
    ASSERT_GE(checkColumn, 0);

    grid.setCurrentIndex(grid.model()->index(1, dateColumn));
    ASSERT_TRUE(grid.DGDateEdit()->isVisible());
    // The digits read as day, month and year; the database check below finds 1 February 2012.
    for (const QChar c : QStringLiteral("01022012"))
        key(QApplication::focusWidget(), Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
    key(grid.DGDateEdit(), Qt::Key_Return);
    // Return moves on to the check-box column, which starts unchecked because AKTIF is 0 for ID 2.
    ASSERT_EQ(grid.currentIndex().column(), checkColumn);
    ASSERT_TRUE(grid.DGCheckBox()->isVisible());
    EXPECT_FALSE(grid.DGCheckBox()->isChecked());
    key(&grid, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(grid.DGCheckBox()->isChecked());
    key(&grid, Qt::Key_Up); // moving to another record posts the edit
    EXPECT_EQ(query.state(), TDataSet::State::Browse);
    EXPECT_EQ(query.recNo(), 1);

    ASSERT_TRUE(db.transaction());
    // ApplyUpdates runs inside an explicit transaction that is committed afterwards; CommitUpdates
    // then clears the cache.
    EXPECT_EQ(query.ApplyUpdates(), 0);
    ASSERT_TRUE(db.commit());
    query.CommitUpdates();

    QSqlQuery check(db);
    ASSERT_TRUE(check.exec(QStringLiteral("SELECT TARIH, AKTIF FROM CARI WHERE ID = 2")));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toDate(), QDate(2012, 2, 1));
    EXPECT_EQ(check.value(1).toInt(), 1);

    // The same rows exported: the text file, the HTML and the workbook.
    QTemporaryDir dir;
    FakeShell shell;
    const QString text = grid.ExcelAktar(dir.filePath(QStringLiteral("Cari")), 0, 1, QString());
    // The text export keeps the characters as they are, while the HTML below escapes them.
    EXPECT_TRUE(decodeText(zbtest::readFile(text), TextFallback::Ansi).contains(QStringLiteral("<b>&\t")));
    const QString html = grid.HTMLAktar(dir.filePath(QStringLiteral("Cari")));
    EXPECT_TRUE(zbtest::readFile(html).contains("<TD>&lt;b&gt;&amp;</TD>"));
    // Format 0 writes a workbook named Cari0.xlsx; when unzip is available, its first sheet is
    // checked for the numeric value.
    const QString book = grid.ExcelAktar(dir.filePath(QStringLiteral("Cari")), 0, 0, QString());
    EXPECT_TRUE(book.endsWith(QStringLiteral("Cari0.xlsx")));
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
        ASSERT_TRUE(unzip.waitForFinished(20000));
        EXPECT_TRUE(unzip.readAllStandardOutput().contains("<v>-12.25</v>"));
    }
}

// A column with a pick list is edited in a drop-down list of its values; the routine that opens
// the pick list from the keyboard opens it, and the value picked reaches the field.
TEST(DataGrid, APickListColumnIsEditedInItsDropDownList) {
    GridForm form;
    form.grid->Column(1).PickList = QStringList{QStringLiteral("Ankara"), QStringLiteral("İzmir")};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    form.grid->setFocus();
    form.grid->setCurrentIndex(form.grid->model()->index(0, 1));
    // Opens the pick list for the focused grid cell, reached from the form.
    GridPickListAutoPopup(&form);
    auto *combo = form.grid->findChild<QComboBox *>(QStringLiteral("PickListEditor"));
    ASSERT_TRUE(combo) << "the pick-list column opens its drop-down editor";
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Kayıt 1")) << "the editor starts from the value";
    // The popup is closed before picking, so Return reaches the combo itself.
    combo->hidePopup();
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    // The view commits and closes its editor once the key has been handled.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.table.fieldByName(QStringLiteral("ADI"))->asString(), QStringLiteral("İzmir"));

    // A column without a pick list keeps the plain text editor.
    form.grid->setCurrentIndex(form.grid->model()->index(0, 0));
    // Opening the editor on the ID column, which has no pick list, creates no PickListEditor
    // combo.
    form.grid->edit(form.grid->currentIndex());
    EXPECT_FALSE(form.grid->findChild<QComboBox *>(QStringLiteral("PickListEditor")));
}
