/*
 * Tests the log panel that lists the backup and restore logs in two seven-column lists on two
 * tabs. Each log line is a run of NAME=value pairs joined by "|", and the lists show the lines
 * newest first. Each test starts a main form over a temporary program folder and builds a
 * TLogViewsPanel from the form's services. It then feeds lines either as log files written before
 * start or straight into the form's in-memory copies RichBackup and RichRestore. A list is filled
 * only by Yenile, LoglariGoster, refreshActiveLog or a tab change, so each test calls one of these
 * before checking rows, layout, drawn pixels or the clear buttons' scripted questions.
 */
#include "FileTreeHelpers.h"
#include "Globals.h"
#include "LogViews.h"
#include "MainForm.h"
#include "ProgramFixture.h"
#include "RestoreDialog.h"
#include "RestorePopups.h"
#include "RunLog.h"
#include "ScriptedPrompt.h"
#include "TempProgramDir.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zb;

namespace {

// A started main form over a temporary program folder, with scripted messages and a registry of
// its own.
struct Started : zbtest::ProgramFixture {
    // Logs are written in the Turkish code page.
    void writeLog(const QString &name, const QStringList &lines) {
        // The encoder turns the text into windows-1254 bytes, so the Turkish letters in the sample
        // values are stored as the program's own logs store them. Every line, the last one
        // included, ends in CRLF.
        QStringEncoder ansi("windows-1254");
        dir.writeBytes(name, ansi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
};

// Pairs the i-th value with the i-th field name in order, so {"a","b"} gives "MODUL=a|YEDEKADI=b".
// The names table has seven entries, so callers pass at most seven values.
QString logLine(const QStringList &values) {
    static const char *const names[] = {"MODUL", "YEDEKADI", "TARIH", "SAAT", "KAYNAK", "HEDEF", "DURUMU"};
    QStringList pairs;
    for (int i = 0; i < values.size(); ++i)
        pairs << QString::fromLatin1(names[i]) + u'=' + values[i];
    return pairs.join(u'|');
}

// Returns an empty list when the list has no item at that index. A row comparison then fails as a
// mismatch rather than dereferencing null.
QStringList row(const QTreeWidget *list, int index) {
    QStringList out;
    const QTreeWidgetItem *item = list->topLevelItem(index);
    if (!item)
        return out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << item->text(c);
    return out;
}

// Collects the top-level rows in display order, so element 0 is the row shown at the top.
QList<QStringList> rows(const QTreeWidget *list) {
    QList<QStringList> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << row(list, i);
    return out;
}

const QStringList kFirst{"Otomatik Yedekleme", "Belgeler",        "01.03.2011", "10:00:00",
                         "/home/ali/Belgeler", "/yedek/Belgeler", "Başarılı"};
// The target "/yedek/a=b/Resim" holds an "=", so the listing must keep the whole value rather than
// stop at the second equal sign.
const QStringList kSecond{"Manuel Yedekleme(ZIP)", "Resim",   "01.03.2011", "11:30:00", "/home/ali/Resim",
                          "/yedek/a=b/Resim",      "Başarılı"};
const QStringList kThird{
    "Otomatik FB Yedekleme",  "Muhasebe", "02.03.2011", "09:15:00", "srv:/db/muh.fdb", "/yedek/fb",
    "Başarısız. Bağlantı yok"};

} // namespace

TEST(LogViews, ListsTheLastLineFirstWithValuesThatHoldEqualSignsWhole) {
    Started s;
    // Written oldest to newest. The panel must reverse them, and the restore list stays empty
    // because no restore2.ask exists.
    s.writeLog("backup2.ask", {logLine(kFirst), logLine(kSecond), logLine(kThird)});
    s.start();
    TLogViewsPanel panel(s.form->services());
    panel.Yenile();
    EXPECT_EQ(rows(panel.ListBackup), (QList<QStringList>{kThird, kSecond, kFirst}));
    EXPECT_EQ(panel.ListRestore->topLevelItemCount(), 0);
    // Every cell carries its whole text as a tooltip (a failure's reason, a long path).
    const QTreeWidgetItem *newest = panel.ListBackup->topLevelItem(0);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(newest->toolTip(c), kThird[c]) << c;
}

// LoglariGoster(false) lists the in-memory restore copy, so these lines need no file on disk.
TEST(LogViews, LinesOutsideTheFormatAreStillListed) {
    Started s;
    s.start();
    TLogViewsPanel panel(s.form->services());
    const QStringList withBar{"Manuel Yedekleme",   "Belgeler", "01.03.2011", "10:00:00", "/a", "/b",
                              "Başarısız.disk|dolu"};
    s.form->RichRestore = {
        logLine(withBar),
        QStringLiteral("YEDEKADI=yalnız ad|durumu=küçük harfli ad"), // names match whatever their case
        QString(),
    };
    panel.LoglariGoster(false);
    // A line with none of the field names, such as the empty third line, still becomes a row of
    // seven empty cells. Fields a line does not name stay empty.
    const QStringList empty(7, QString());
    QStringList cut = withBar;
    // "Başarısız.disk|dolu" is listed as "Başarısız.disk". The leftover "dolu" has no "=", so it
    // fills no column.
    cut[6] = QStringLiteral("Başarısız.disk"); // a "|" inside a value ends it
    QStringList noModul = empty;
    noModul[1] = QStringLiteral("yalnız ad");
    noModul[6] = QStringLiteral("küçük harfli ad");
    // Newest first: the empty last line heads the list, then the lowercase-name line, then the cut
    // one.
    EXPECT_EQ(rows(panel.ListRestore), (QList<QStringList>{empty, noModul, cut}));
}

TEST(LogViews, ColumnsPagesAndLook) {
    Started s;
    s.start();
    TLogViewsPanel panel(s.form->services());
    ASSERT_EQ(panel.logTabs()->count(), 2);
    EXPECT_EQ(panel.logTabs()->tabText(0), QStringLiteral("Yedekleme Logları"));
    EXPECT_EQ(panel.logTabs()->tabText(1), QStringLiteral("Geri Yükleme Logları"));
    EXPECT_EQ(panel.logTabs()->currentIndex(), 0);
    EXPECT_EQ(panel.ClearBackupButton->text(), QStringLiteral("Yedekleme Loglarını Temizle"));
    EXPECT_EQ(panel.ClearRestoreButton->text(), QStringLiteral("Geri Yükleme Loglarını Temizle"));
    const QStringList captions{"Yedekleme Modülü", "Yedekleme Adı", "Tarihi", "Saati",
                               "Kaynak",           "Hedef",         "Durumu"};
    const QList<int> widths{150, 100, 75, 75, 200, 200, 150};
    for (QTreeWidget *list : {panel.ListBackup, panel.ListRestore}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(list->columnCount(), 7);
        for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(list->headerItem()->text(c), captions[c]);
            // The designed width, or what the caption needs when that is more.
            EXPECT_EQ(list->columnWidth(c), qMax(widths[c], list->header()->sectionSizeHint(c)));
            // Strictly wider than the caption's text, so no caption is elided in the header.
            EXPECT_GT(list->columnWidth(c), list->header()->fontMetrics().horizontalAdvance(captions[c]));
        }
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_FALSE(list->rootIsDecorated());
        EXPECT_FALSE(list->isSortingEnabled());
    }
    EXPECT_EQ(panel.ListBackup->objectName(), QStringLiteral("ListBackup"));
    EXPECT_EQ(panel.ListRestore->objectName(), QStringLiteral("ListRestore"));
}

namespace {
// The least height a row needs for a line of text in font: the font's line spacing (descenders
// and underscores) and the style's focus-frame margins above and below it.
int leastRowHeight(const QWidget &view, const QFont &font) {
    // With height 17, lineSpacing 18 and a focus-frame margin of 1, the least row height is 18 + 2
    // = 20.
    const QFontMetrics metrics(font);
    return qMax(metrics.height(), metrics.lineSpacing()) +
           2 * view.style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, &view);
}
} // namespace

// A path's underscores show: "/proc/zb_yok" does not read "/proc/zb yok".
TEST(LogViews, RowsAreHighEnoughForTheUnderscoresOfPaths) {
    Started s;
    QStringList underscore = kFirst, blank = kFirst;
    underscore[4] = blank[4] = QStringLiteral("/proc/zb_yok");
    // A cell holding an underscore alone and an empty one: they differ only in the underscore.
    underscore[5] = QStringLiteral("_");
    blank[5] = QString();
    // The blank line is written first, so it is listed second (row 1) and the underscore line
    // comes first (row 0).
    s.writeLog("backup2.ask", {logLine(blank), logLine(underscore)});
    s.start();
    TLogViewsPanel panel(s.form->services());
    panel.resize(1200, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.Yenile();
    QTreeWidget *list = panel.ListBackup;
    // With no current item or selection, both rows are drawn on the same background. A highlight
    // on one row would otherwise count as differing pixels.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    ASSERT_EQ(list->topLevelItemCount(), 2);

    for (const int pointSize : {0, 16}) { // the list's own font, then a larger one set later
        SCOPED_TRACE(pointSize);
        if (pointSize > 0) {
            QFont larger = list->font();
            larger.setPointSize(pointSize);
            list->setFont(larger);
            // Lets the list lay its rows out again for the new font before their rectangles are
            // measured.
            QCoreApplication::processEvents();
        }
        const QRect first = list->visualRect(list->model()->index(0, 5));
        const QRect second = list->visualRect(list->model()->index(1, 5));
        EXPECT_GE(first.height(), leastRowHeight(*list, list->font()));
        // Both grabs must be the same size, because the pixel loop reads both images at the same
        // coordinates.
        ASSERT_EQ(first.size(), second.size());
        if (const QByteArray dir = qgetenv("ZB_SCREENSHOT_DIR"); !dir.isEmpty())
            panel.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/LogView%1.png").arg(pointSize));
        // The underscore is drawn in the text's dark colour, not covered by the grid line below
        // the row.
        const QImage withUnderscore = list->viewport()->grab(first).toImage();
        const QImage withBlank = list->viewport()->grab(second).toImage();
        // Counts pixels where the two rows differ and the underscore row is dark (lightness below
        // 100 on the 0–255 scale). Three or more such pixels mean the underscore is visible.
        int darkUnderscorePixels = 0;
        for (int y = 0; y < withUnderscore.height(); ++y)
            for (int x = 0; x < withUnderscore.width(); ++x)
                if (withUnderscore.pixel(x, y) != withBlank.pixel(x, y) &&
                    QColor(withUnderscore.pixel(x, y)).lightness() < 100)
                    ++darkUnderscorePixels;
        EXPECT_GE(darkUnderscorePixels, 3);
    }
}

TEST(LogViews, TheStatusColumnTakesTheRoomTheOtherColumnsLeave) {
    Started s;
    s.writeLog("backup2.ask", {logLine(kFirst), logLine(kThird)});
    s.start();
    TLogViewsPanel panel(s.form->services());
    panel.Yenile();
    panel.show();
    QTreeWidget *list = panel.ListBackup;
    // Sums the widths of the six columns before the status column.
    const auto othersWidth = [list] {
        int sum = 0;
        for (int c = 0; c < 6; ++c)
            sum += list->columnWidth(c);
        return sum;
    };
    // The status column's least width: 150, or its header hint when that is larger.
    const int designed = qMax(150, list->header()->sectionSizeHint(6));
    // The other columns are designed at 150+100+75+75+200+200 = 800 pixels. At a width of 700
    // there is no room left, so the status column must keep its designed width.
    for (const int panelWidth : {1700, 1300, 700}) {
        SCOPED_TRACE(panelWidth);
        panel.resize(panelWidth, 400);
        // The list lays its header out when its delayed layout runs.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Both conditions show that the layout has caught up with the resize before any width
            // is read.
            return list->header()->viewport()->width() == list->viewport()->width() &&
                   list->width() < panelWidth;
        }));
        QCoreApplication::processEvents();
        // For example, a viewport of 1600 with the others at 800 leaves 800, and the status column
        // is then 800 wide.
        const int room = list->viewport()->width() - othersWidth();
        // Whatever the other columns leave is the status column's; with less room than its
        // designed width it keeps that width and the list scrolls.
        EXPECT_EQ(list->columnWidth(6), qMax(room, designed));
        if (room > designed) {
            EXPECT_GT(list->columnWidth(6), 150);
        }
    }
    panel.resize(1700, 400);
    QCoreApplication::processEvents();
    if (const QByteArray shot = qgetenv("ZB_SCREENSHOT_DIR"); !shot.isEmpty())
        panel.grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/LogViews.png"));
}

TEST(LogViews, ALogIsReReadWhenItsPageBecomesActiveNotWhileItStaysOpen) {
    Started s;
    s.writeLog("backup2.ask", {logLine(kFirst)});
    s.start();
    TLogViewsPanel panel(s.form->services());
    // Fills only the page shown, which is page 0, the backup log.
    panel.refreshActiveLog();
    ASSERT_EQ(panel.ListBackup->topLevelItemCount(), 1);

    // A backup finishes while the backup page is open.
    zb::backup::LogYaz(s.form->RichBackup, s.form->RichRestore, true, kThird[0], kThird[1], kThird[4],
                       kThird[5], kThird[2], kThird[3], kThird[6]);
    zb::backup::LogYaz(s.form->RichBackup, s.form->RichRestore, false, kSecond[0], kSecond[1], kSecond[4],
                       kSecond[5], kSecond[2], kSecond[3], kSecond[6]);
    // Writing lines does not refresh the open page, so it still lists only the first line.
    EXPECT_EQ(rows(panel.ListBackup), (QList<QStringList>{kFirst}));

    // Activating the restore page reads the restore log, while the backup list stays as it was.
    panel.logTabs()->setCurrentIndex(1);
    EXPECT_EQ(rows(panel.ListRestore), (QList<QStringList>{kSecond}));
    EXPECT_EQ(rows(panel.ListBackup), (QList<QStringList>{kFirst}));
    // Coming back to the backup page re-reads it, now with the new line on top.
    panel.logTabs()->setCurrentIndex(0);
    EXPECT_EQ(rows(panel.ListBackup), (QList<QStringList>{kThird, kFirst}));
}

// A restore started from the restore dialog writes its line through the program's log book, dated
// by the program's clock: the restore log's page lists it when it is next shown, with no restart.
TEST(LogViews, ARestoresLineIsListedWithoutARestartDatedByTheProgramsClock) {
    Started s;
    s.start();
    // A fixed clock makes the logged date and time predictable: 12.03.2011 and 14:05:30.
    s.form->scheduler()->clock = [] { return QDateTime(QDate(2011, 3, 12), QTime(14, 5, 30)); };
    QTemporaryDir work;
    const QString source = work.filePath("Yedek_20110312_1405");
    zbtest::writeFile(source + "/a.txt", "alpha");
    const QString target = work.filePath("Geri");

    TLogViewsPanel panel(s.form->services());
    // The restore page is already active, so only leaving it and coming back later can re-read it.
    panel.logTabs()->setCurrentIndex(1);
    ASSERT_EQ(panel.ListRestore->topLevelItemCount(), 0);

    zb::backup::TK_YedekGirF dialog(&s.form->services());
    dialog.DirEditKAYNAK->setText(source);
    dialog.DirEditHEDEF->setText(target);
    zb::backup::TRestoreDosyaF *popup = dialog.KlasorGeriYukleClick();
    ASSERT_NE(popup, nullptr);
    // The popup may delete itself once finished. The QPointer tells whether it is already gone, so
    // the test waits for destroyed only while it still exists.
    QPointer<zb::backup::TRestoreDosyaF> alive(popup);
    QSignalSpy finished(popup, &zb::backup::TRestoreDosyaF::restoreFinished);
    QSignalSpy destroyed(popup, &QObject::destroyed);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(!alive || destroyed.wait(60000));

    // The user comes back to the restore log's page.
    panel.logTabs()->setCurrentIndex(0);
    panel.logTabs()->setCurrentIndex(1);
    // The logged target carries a trailing "/".
    const QStringList line{"Geri YüklemeDosya", "Manuel",  "12.03.2011", "14:05:30", source,
                           target + "/",        "Başarılı"};
    EXPECT_EQ(rows(panel.ListRestore), QList<QStringList>{line});
    EXPECT_EQ(s.form->RichRestore, QStringList{logLine(line)});
    EXPECT_TRUE(s.prompt->shown().isEmpty());
}

TEST(LogViews, ClearingAsksFirstAndThenDeletesTheFileAndEmptiesCopyAndList) {
    struct Case {
        bool backup;
        const char *file;
    };
    // Each log file with each answer makes four runs. Each run has a fresh Started, so files and
    // settings do not carry over between runs.
    for (const Case c : {Case{true, "backup2.ask"}, Case{false, "restore2.ask"}}) {
        for (const int answer : {int(IdNo), int(IdYes)}) {
            SCOPED_TRACE(std::string(c.file) + (answer == IdYes ? " yes" : " no"));
            Started s;
            s.writeLog(c.file, {logLine(kFirst), logLine(kSecond)});
            // The other log gets one line, so the run can check that clearing one log leaves the
            // other untouched.
            s.writeLog(c.backup ? "restore2.ask" : "backup2.ask", {logLine(kThird)}); // the other log
            s.start();
            TLogViewsPanel panel(s.form->services());
            panel.Yenile();
            // A reference to the form's in-memory copy of the log being cleared, compared before
            // and after the answer.
            QStringList &copy = c.backup ? s.form->RichBackup : s.form->RichRestore;
            QTreeWidget *list = c.backup ? panel.ListBackup : panel.ListRestore;
            QTreeWidget *other = c.backup ? panel.ListRestore : panel.ListBackup;
            const QStringList before = copy;
            const QByteArray fileBefore = s.dir.readBytes(c.file);

            s.prompt->expect("Logları silmek istediğinizden emin misiniz?", answer);
            (c.backup ? panel.ClearBackupButton : panel.ClearRestoreButton)->click();
            ASSERT_EQ(s.prompt->shown().size(), 1);
            const PromptRequest &q = s.prompt->shown().front();
            EXPECT_EQ(q.caption, QStringLiteral("Soru"));
            EXPECT_EQ(q.icon, PromptIcon::Question);
            // Yes and No are offered with No as the default, so a plain Enter keeps the logs.
            EXPECT_EQ(q.buttons, (QList<int>{IdYes, IdNo}));
            EXPECT_EQ(q.defaultButton, int(IdNo));

            if (answer == IdNo) {
                EXPECT_EQ(s.dir.readBytes(c.file), fileBefore);
                EXPECT_EQ(copy, before);
                EXPECT_EQ(list->topLevelItemCount(), 2);
            } else {
                // With Yes, the file, the in-memory copy and the list all end up empty.
                EXPECT_FALSE(QFile::exists(s.dir.file(c.file)));
                EXPECT_TRUE(copy.isEmpty());
                EXPECT_EQ(list->topLevelItemCount(), 0);
            }
            EXPECT_EQ(other->topLevelItemCount(), 1); // the other log is left alone
            EXPECT_TRUE(s.prompt->allAnswered());
        }
    }
}

TEST(LogViews, ClearingALogWithoutAFileEmptiesTheViewsAndTheNextLineStartsANewFile) {
    Started s;
    s.start();
    TLogViewsPanel panel(s.form->services());
    // The line is only in memory, and no backup2.ask exists in the folder.
    s.form->RichBackup = {logLine(kFirst)};
    panel.Yenile();
    s.prompt->expect("Logları silmek", IdYes);
    panel.clearLog(true);
    EXPECT_TRUE(s.form->RichBackup.isEmpty());
    EXPECT_EQ(panel.ListBackup->topLevelItemCount(), 0);
    EXPECT_EQ(s.prompt->shown().size(), 1); // no error for a file that was not there
    // After clearing, LogYaz starts from an empty copy, so the copy holds only the new line.
    zb::backup::LogYaz(s.form->RichBackup, s.form->RichRestore, true, kThird[0], kThird[1], kThird[4],
                       kThird[5], kThird[2], kThird[3], kThird[6]);
    EXPECT_EQ(s.form->RichBackup, QStringList{logLine(kThird)});
}

TEST(LogViews, ALogThatCannotBeDeletedIsReportedAndTheViewsKeepTheirLines) {
    Started s;
    s.start();
    // Something that cannot be deleted as a file stands where the log should be.
    ASSERT_TRUE(QDir().mkpath(s.dir.file("backup2.ask/kilitli")));
    s.form->RichBackup = {logLine(kFirst), logLine(kSecond)};
    TLogViewsPanel panel(s.form->services());
    panel.Yenile();
    s.prompt->expect("Logları silmek", IdYes);
    s.prompt->expect("Log dosyası silinemedi.");
    panel.clearLog(true);
    EXPECT_TRUE(s.prompt->allAnswered());
    ASSERT_EQ(s.prompt->shown().size(), 2);
    // The error's text names the path that could not be deleted.
    EXPECT_TRUE(s.prompt->shown()[1].text.contains(s.dir.file("backup2.ask")));
    // On failure the in-memory copy and the list keep their lines, newest first as before.
    EXPECT_EQ(s.form->RichBackup, (QStringList{logLine(kFirst), logLine(kSecond)}));
    EXPECT_EQ(rows(panel.ListBackup), (QList<QStringList>{kSecond, kFirst}));
    EXPECT_TRUE(QDir(s.dir.file("backup2.ask")).exists());
}

TEST(LogViews, TheQuestionIsTranslated) {
    Started s;
    const QByteArray bom("\xEF\xBB\xBF");
    // The BOM-prefixed settings select English. The .lng file then maps both the caption and the
    // question to English.
    s.dir.writeBytes("Ayar.ini", bom + "[ZbStored]\r\nDIL=English\r\nSIMGE=True\r\n");
    s.dir.writeBytes("Language/English.lng",
                     bom +
                         "Soru=Question\r\nLogları silmek istediğinizden emin misiniz?=Delete the logs?\r\n");
    s.start();
    TLogViewsPanel panel(s.form->services());
    s.prompt->expect("Delete the logs?", IdNo);
    // false clears the restore log. The answer is No, so only the translated caption of the
    // question is checked.
    panel.clearLog(false);
    ASSERT_EQ(s.prompt->shown().size(), 1);
    EXPECT_EQ(s.prompt->shown().front().caption, QStringLiteral("Question"));
}
