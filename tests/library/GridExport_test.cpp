/*
 * Tests the grid's color names, its three export formats and its layout files. Text exports write
 * a header and one tab-separated line per record in Windows-1254, can encrypt every cell, and take
 * the first free numbered file name. HTML exports escape values and declare their character set.
 * Workbook exports are opened with the unzip tool to read the sheet and shared-string XML, and are
 * checked for numbers, dates, long texts, file rights and independence from the C locale. The last
 * test reads and writes column layouts as INI sections and as the older program's fixed-size
 * binary record.
 */
#include "CLibraryLocale.h"
#include "DataSet.h"
#include "GridColors.h"
#include "GridExport.h"
#include "GridLayoutFile.h"
#include "OldGridLayoutRecord.h"
#include "QtPrinters.h"
#include "TextCrypt.h"
#include "TextFile.h"
#include "ZbDateTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

using namespace zb;

namespace {

// The "<missing>" marker makes a file that could not be opened fail any comparison, even one with
// an empty expectation.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A table of three records: a text with line breaks, a tab and quotes, numbers with zero and
// negative values, a date.
std::unique_ptr<TMemTable> sampleTable() {
    auto t = std::make_unique<TMemTable>();
    t->addField(QStringLiteral("ADI"), FieldType::String, 60);
    t->addField(QStringLiteral("TUTAR"), FieldType::Float);
    t->addField(QStringLiteral("ADET"), FieldType::Integer);
    t->addField(QStringLiteral("TARIH"), FieldType::Date);
    t->open();
    // This display format is what the text and HTML exports show ("1.234,50") and what the
    // workbook turns into its number format.
    t->fieldByName(QStringLiteral("TUTAR"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    const auto add = [&](const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d) {
        t->append();
        t->fieldByName(QStringLiteral("ADI"))->setValue(a);
        t->fieldByName(QStringLiteral("TUTAR"))->setValue(b);
        t->fieldByName(QStringLiteral("ADET"))->setValue(c);
        t->fieldByName(QStringLiteral("TARIH"))->setValue(d);
        t->post();
    };
    // The first row mixes CR LF, a lone CR, a lone LF, a tab and quotes; the date 40610 is
    // 08.03.2011.
    add(QStringLiteral("Ali\r\nVeli\rX\nY\tZ \"q\""), 1234.5, 3, 40610.0);
    // A zero amount, a zero count and a NULL date: the zeros must still be written and the date
    // left empty.
    add(QStringLiteral("<b>&  iki"), 0.0, 0, QVariant());
    add(QStringLiteral("Şükrü"), -12.25, -7, 40611.0);
    return t;
}

// Each column gives the header caption, the field it reads and its alignment, which the HTML
// export turns into a cell class.
QList<ExportColumn> sampleColumns() {
    return {{QStringLiteral("Adı Soyadı"), QStringLiteral("ADI"), Qt::AlignLeft},
            {QStringLiteral("Tutar"), QStringLiteral("TUTAR"), Qt::AlignRight},
            {QStringLiteral("Adet"), QStringLiteral("ADET"), Qt::AlignHCenter},
            {QStringLiteral("Tarih"), QStringLiteral("TARIH"), Qt::AlignLeft}};
}

// When every character fits the ANSI code page the text export writes no byte-order mark, so its
// bytes are decoded with the ANSI fallback.
QString ansi(const QByteArray &bytes) {
    return decodeText(bytes, TextFallback::Ansi);
}

} // namespace

// Named colors map to their names and other values to "$" and eight hex digits, and each text
// parses back to the same value.
TEST(GridColors, NumbersNamesAndTextsMapBothWays) {
    struct Case {
        TColor color;
        QString text;
    };
    const Case cases[] = {
        {clWindow, QStringLiteral("clWindow")},
        {clWindowText, QStringLiteral("clWindowText")},
        {0x0000FF, QStringLiteral("clRed")},
        {0x00FF8000, QStringLiteral("$00FF8000")},
        {15507575, QStringLiteral("$00ECA077")},
        {clNone, QStringLiteral("clNone")},
        {TColor(0xFF0000FFu), QStringLiteral("$FF0000FF")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), std::optional<TColor>(c.color)) << c.text.toStdString();
    }
    // Names match case-insensitively and plain decimal numbers are accepted. Unknown names, more
    // than eight hex digits and an empty text give no color.
    EXPECT_EQ(StringToColor(QStringLiteral("CLWINDOW")), std::optional<TColor>(clWindow));
    EXPECT_EQ(StringToColor(QStringLiteral("16777215")), std::optional<TColor>(clWhite));
    EXPECT_FALSE(StringToColor(QStringLiteral("mavi")).has_value());
    EXPECT_FALSE(StringToColor(QStringLiteral("$123456789")).has_value());
    EXPECT_FALSE(StringToColor(QString()).has_value());
    // BGR: the low byte is red.
    EXPECT_EQ(colorFromWin(0x00FF8000), QColor(0x00, 0x80, 0xFF));
    EXPECT_EQ(winFromColor(QColor(0x00, 0x80, 0xFF)), 0x00FF8000);
    // clNone converts to an invalid QColor.
    EXPECT_FALSE(colorFromWin(clNone).isValid());
}

TEST(GridExportText, CellsNeverBreakTheirRowAndPasswordsEncryptEveryCell) {
    // A CR LF pair becomes one space, each lone CR, LF or tab one space, and double quotes are
    // dropped, so "\r\r\n" gives two spaces.
    EXPECT_EQ(tabExportCell(QStringLiteral("a\r\nb\rc\nd\te\"f")), QStringLiteral("a b c d ef"));
    EXPECT_EQ(tabExportCell(QStringLiteral("\r\r\n")), QStringLiteral("  "));
    // A password of only spaces counts as none, so the header is just the captions.
    EXPECT_EQ(tabExportHeader({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("   ")),
              QStringLiteral("A\tB"));
    // With a password the header gets two more fields: the check word encrypted with it, then the
    // plain marker for an encrypted file.
    const QString header =
        tabExportHeader({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("gizli"));
    const QStringList parts = header.split(u'\t');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[3], kExportEncryptedMarker);
    EXPECT_EQ(MadSifreCoz(parts[2], QStringLiteral("gizli")), kExportCheckWord);
    // Each cell is encrypted whole, its tab included, and the encrypted text carries no tab, so
    // the line still splits into two cells.
    const QStringList cells =
        tabExportRecord({QStringLiteral("x\ty"), QStringLiteral("Çağ")}, QStringLiteral("gizli"))
            .split(u'\t');
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(MadSifreCoz(cells[0], QStringLiteral("gizli")), QStringLiteral("x\ty"));
    EXPECT_EQ(MadSifreCoz(cells[1], QStringLiteral("gizli")), QStringLiteral("Çağ"));
}

TEST(GridExportText, FileHoldsHeaderAndOneLinePerRecordInTheAnsiCodePage) {
    QTemporaryDir dir;
    auto t = sampleTable();
    int scrolls = 0;
    // The hook counts scrolls, which shows it was switched off while the export walked the
    // records.
    t->afterScroll = [&](TDataSet &) { ++scrolls; };
    int steps = 0;
    const QString base = dir.filePath(QStringLiteral("yeni/klasor/Liste"));
    // The export appends "1.txt" to the base, creates the missing folders and calls the step
    // callback once per record, three times here.
    const QString path = exportTabText(*t, sampleColumns(), base, QString(), [&] { ++steps; });
    EXPECT_EQ(path, base + QStringLiteral("1.txt"));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(scrolls, 1); // the hook was off during the walk and runs once after it
    EXPECT_TRUE(bool(t->afterScroll));
    EXPECT_FALSE(t->controlsDisabled());
    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")); // every character fits Windows-1254
    // The captions come first. Each record then gives the cleaned name, the amount in its display
    // format with Turkish separators, the count and the date as dd.MM.yyyy, every line ending in
    // CR LF.
    EXPECT_EQ(ansi(bytes), QStringLiteral("Adı Soyadı\tTutar\tAdet\tTarih\r\n"
                                          "Ali Veli X Y Z q\t1.234,50\t3\t08.03.2011\r\n"
                                          "<b>&  iki\t0,00\t0\t\r\n"
                                          "Şükrü\t-12,25\t-7\t09.03.2011\r\n"));

    // A second export writes over an earlier one no program holds; a lock file of an office
    // program makes a number taken.
    EXPECT_EQ(exportTabText(*t, sampleColumns(), base, QString()), base + QStringLiteral("1.txt"));
    // Number 4 exists, but no lock file names it, so it may be written over. Numbers 1 to 3 are
    // each marked taken by a lock file in one of two naming styles, so the export goes to 4.
    QFile(base + QStringLiteral("4.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("yeni/klasor/.~lock.Liste1.txt#"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("yeni/klasor/~$Liste2.txt"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("yeni/klasor/~$Liste3.txt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(exportTabText(*t, sampleColumns(), base, QString()), base + QStringLiteral("4.txt"));
    EXPECT_EQ(readAll(base + QStringLiteral("4.txt")), bytes);
    // Called with 3 as its third argument while numbers 1 to 3 are all taken,
    // freeNumberedExportFile throws FileError.
    EXPECT_THROW(freeNumberedExportFile(base, QStringLiteral(".txt"), 3), FileError);

    // An empty table gives the header alone; an encrypted export decrypts back.
    TMemTable empty;
    empty.addField(QStringLiteral("ADI"), FieldType::String, 10);
    empty.open();
    // The spaces-only password again means plain text, and an empty table writes just the header
    // line.
    const QString emptyPath = exportTabText(empty, {{QStringLiteral("Ad"), QStringLiteral("ADI")}},
                                            dir.filePath(QStringLiteral("Bos")), QStringLiteral("  "));
    EXPECT_EQ(readAll(emptyPath), QByteArray("Ad\r\n"));
    const QString secret =
        exportTabText(*t, sampleColumns(), dir.filePath(QStringLiteral("Gizli")), QStringLiteral("şifre"));
    // There are four lines although the first record holds line breaks, because those breaks sit
    // inside an encrypted cell.
    const QStringList lines = splitLines(ansi(readAll(secret)));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(u'\t' + kExportEncryptedMarker));
    const QStringList first = lines[1].split(u'\t');
    ASSERT_EQ(first.size(), 4);
    // Encryption works on the raw value, not the cleaned cell, so the name decrypts with its
    // breaks, tab and quotes intact. The amount is encrypted as its formatted text.
    EXPECT_EQ(MadSifreCoz(first[0], QStringLiteral("şifre")), QStringLiteral("Ali\r\nVeli\rX\nY\tZ \"q\""));
    EXPECT_EQ(MadSifreCoz(first[1], QStringLiteral("şifre")), QStringLiteral("1.234,50"));
}

// The grid exports to the same base name every time: the thousandth export still works and the
// folder holds one file.
TEST(GridExportText, ExportsDoNotPileUp) {
    QTemporaryDir dir;
    auto t = sampleTable();
    const QString base = dir.filePath(QStringLiteral("Grid"));
    // No lock file ever names Grid1.txt, so every export reuses it.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(exportTabText(*t, sampleColumns(), base, QString()), base + QStringLiteral("1.txt")) << i;
    // Hidden files are listed too, so a leftover lock or temporary file would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Grid1.txt")});
}

// The page declares the character set its bytes are written in, so a browser shows "Işık".
TEST(GridExportHtml, ThePageDeclaresItsCharacterSet) {
    struct Case {
        QString value;
        QByteArray charset;
        const char *decoder;
        bool bom;
    };
    // Text that fits Windows-1254 is written in it without a byte-order mark. Text with characters
    // outside it is written as UTF-8 with one, and the page declares whichever set it used.
    const Case cases[] = {{QStringLiteral("Işık Şükrü"), "windows-1254", "windows-1254", false},
                          {QStringLiteral("Işık 日本"), "utf-8", "UTF-8", true}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TMemTable table;
        table.addField(QStringLiteral("ADI"), FieldType::String, 40);
        table.open();
        table.append();
        table.fieldByName(QStringLiteral("ADI"))->setAsString(c.value);
        table.post();
        const QString path = exportHtml(table, {{QStringLiteral("Ad"), QStringLiteral("ADI")}},
                                        dir.filePath(QStringLiteral("Sayfa")));
        const QByteArray bytes = readAll(path);
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.bom);
        // What a browser reads: the declared set, found in the first bytes of the page.
        const qsizetype at = bytes.indexOf("charset=");
        ASSERT_GT(at, 0);
        ASSERT_LT(at, 1024);
        EXPECT_EQ(bytes.mid(at + 8, c.charset.size()), c.charset);
        QStringDecoder decoder(c.decoder);
        // The byte-order mark's three bytes are skipped before decoding.
        const QString shown = decoder.decode(bytes.mid(c.bom ? 3 : 0));
        // Spaces in a value come out as "&nbsp", so the expected text is changed the same way.
        EXPECT_TRUE(shown.contains(QString(c.value).replace(u' ', QStringLiteral("&nbsp"))))
            << shown.toStdString();
    }
}

TEST(GridExportHtml, MarkupInValuesIsShownAsText) {
    // Less-than, greater-than and ampersand become entities, and each space becomes "&nbsp"
    // written without a semicolon.
    EXPECT_EQ(htmlExportText(QStringLiteral("<b>&  x")), QStringLiteral("&lt;b&gt;&amp;&nbsp&nbspx"));
    // A blank or empty cell becomes "&nbsp", right-aligned and centered cells get a class, and
    // double quotes are dropped.
    EXPECT_EQ(
        htmlExportRecordRow({QStringLiteral(" "), QString(), QStringLiteral("5"), QStringLiteral("o\"k")},
                            {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}),
        QStringLiteral("<TR><TD>&nbsp</TD><TD>&nbsp</TD><TD class=ALIGNRIGHT>5</TD>"
                       "<TD class=ALIGNCENTER>ok</TD></TR>"));
    QTemporaryDir dir;
    auto t = sampleTable();
    // The HTML export writes the base plus ".html", with no number.
    const QString path = exportHtml(*t, sampleColumns(), dir.filePath(QStringLiteral("Rapor")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("Rapor.html")));
    const QStringList lines = splitLines(ansi(readAll(path)));
    // At least seven lines before the table, then the header row, three record rows and the
    // closing line.
    ASSERT_GE(lines.size(), 7 + 1 + 3 + 1);
    EXPECT_EQ(lines.filter(QStringLiteral("<TR>")).size(), 3);
    EXPECT_TRUE(
        lines.contains(QStringLiteral("<TR><TD>&lt;b&gt;&amp;&nbsp&nbspiki</TD><TD class=ALIGNRIGHT>0,00</TD>"
                                      "<TD class=ALIGNCENTER>0</TD><TD>&nbsp</TD></TR>")));
    EXPECT_EQ(lines[0], QStringLiteral("<HTML>"));
    EXPECT_EQ(lines[1], QStringLiteral("<HTML>"));
    EXPECT_EQ(lines[3], QStringLiteral("<title>Rapor</title>"));
    EXPECT_EQ(
        lines[4],
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1254\">"));
    // The header row carries the silver style and bold captions, with the space in "Adı Soyadı"
    // turned into "&nbsp".
    EXPECT_EQ(lines[7],
              QStringLiteral("<TR style=\"BACKGROUND=silver; color:black\"><TD><strong>Adı&nbspSoyadı"
                             "</strong></TD><TD><strong>Tutar</strong></TD><TD><strong>Adet</strong></TD>"
                             "<TD><strong>Tarih</strong></TD></TR>"));
    EXPECT_EQ(lines.last(), QStringLiteral("</TABLE> </BODY> </HTML>"));
}

TEST(GridExportWorkbook, NumberFormatsFollowTheDisplayFormat) {
    struct Case {
        const char *display;
        const char *format;
    };
    // Grouping and the negative section are dropped and a literal suffix such as " TL" is cut.
    // Decimal places stop at ten, and a format with no decimals, or no format at all, gives an
    // empty format.
    const Case cases[] = {{"#,##0.00", "0.00"},
                          {"#,##0.00;-#,##0.00", "0.00"},
                          {"0.###", "0.###"},
                          {"#,##0", ""},
                          {"", ""},
                          {"0.00 TL", "0.00"},
                          {"0.00000000000000", "0.0000000000"}};
    for (const Case &c : cases)
        EXPECT_EQ(workbookNumberFormat(QString::fromLatin1(c.display)), QString::fromLatin1(c.format))
            << c.display;
}

TEST(GridExportWorkbook, SheetHoldsEveryNumberZeroAndNegativeIncluded) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    auto t = sampleTable();
    // More than 26 columns: the workbook has no column limit.
    QList<ExportColumn> columns = sampleColumns();
    // Thirty more columns make 34, so the last column is the two-letter AH.
    for (int i = 0; i < 30; ++i)
        columns << ExportColumn{QStringLiteral("K%1").arg(i), QStringLiteral("ADET")};
    const QString base = dir.filePath(QStringLiteral("Kitap"));
    // A file already at number 0 holds other bytes; the workbook is numbered from 0 and replaces
    // it.
    QFile old(base + QStringLiteral("0.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();
    const QString path = exportWorkbook(*t, columns, base);
    EXPECT_EQ(path, base + QStringLiteral("0.xlsx"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>-12.25</v>"))) << sheet.left(2000).toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>-7</v>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B3\"")));  // the zero amount has its cell
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>40610</v>"))); // a date as a date value
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"AH4\""))); // column 34, row 4
    EXPECT_FALSE(sheet.contains(QStringLiteral("<c r=\"D3\""))); // a NULL date: no cell
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(QStringLiteral("Şükrü")));
    // Shared strings are XML-escaped but keep their spaces, unlike the HTML page.
    EXPECT_TRUE(strings.contains(QStringLiteral("&lt;b&gt;&amp;  iki")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Adı Soyadı")));
    // Nothing of the work is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Kitap0.xlsx")});
}

namespace {

// If unzip does not finish within 20 seconds the result is empty, which the callers assert
// against.
QString unzipped(const QString &archive, const QString &member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(20000))
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The inside of the sheet's cell at ref ("A2"), with its attributes: `t="s" ...>` + content.
QString sheetCell(const QString &sheet, const QString &ref) {
    // The lazy match stops at the first closing tag, so only the cell named by ref is taken.
    const QRegularExpression cell(QStringLiteral("<c r=\"%1\"([^>]*)>(.*?)</c>").arg(ref));
    const QRegularExpressionMatch m = cell.match(sheet);
    return m.hasMatch() ? m.captured(1) + u'>' + m.captured(2) : QString();
}

// The owner's, group's and others' rights (not those of the user running the test).
QFileDevice::Permissions rightsOf(const QString &path) {
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

// Without unzip the test is skipped; on a CI machine it is also marked failed, so the check does
// not vanish quietly.
bool unzipMissing() {
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        return false;
    if (qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << "unzip is not installed";
    return true;
}

} // namespace

// A workbook gets the rights of the text exports beside it: a new one those of a new file of the
// user, a replaced one its own.
// On a Turkish desktop the C library writes numbers with ",": the sheet's values and column widths
// must still be the numbers spreadsheet programs read, and the locale is the caller's again after.
TEST(GridExportWorkbook, NumbersInTheSheetIgnoreTheCLibraryLocale) {
    if (unzipMissing())
        GTEST_SKIP() << "unzip is not installed";
    // The C library locale is Turkish for the whole test, so a number printed through it uses a
    // comma.
    zbtest::CLibraryLocale turkish(LC_ALL, zbtest::kTurkishLocale);
    REQUIRE_C_LIBRARY_LOCALE(turkish, zbtest::kTurkishLocale);
    QTemporaryDir dir;
    auto t = sampleTable();
    const QString path = exportWorkbook(*t, sampleColumns(), dir.filePath(QStringLiteral("Kitap")));
    const QString sheet = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>-12.25</v>"))) << sheet.left(2000).toStdString();
    // No value may carry a comma decimal and no width may start with digits and a comma; widths
    // must use a dot.
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("<v>-?[0-9]+,[0-9]+</v>"))))
        << sheet.left(2000).toStdString();
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("width=\"[0-9]+,"))))
        << sheet.left(2000).toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("width=\"[0-9]+\\.[0-9]+\""))));
    // Still under the Turkish locale, printing 1.5 must give "1,5", which shows the export put
    // back the locale it found.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5") << "the thread's locale is the caller's again";
}

TEST(GridExportWorkbook, HasTheRightsOfTheTextExports) {
    QTemporaryDir dir;
    auto t = sampleTable();
    const QString base = dir.filePath(QStringLiteral("Liste"));
    const QString text = exportTabText(*t, sampleColumns(), base, {});
    const QString html = exportHtml(*t, sampleColumns(), base);
    const QString book = exportWorkbook(*t, sampleColumns(), base);
    // A new workbook gets the same rights as a new text file and a new page.
    EXPECT_EQ(rightsOf(book), rightsOf(text));
    EXPECT_EQ(rightsOf(book), rightsOf(html));
    // A replaced workbook keeps the rights its owner gave it, as a replaced page does.
    for (const QFileDevice::Permissions given :
         {QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup),
          QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::WriteGroup | QFileDevice::ReadOther)}) {
        // Both files get the owner's chosen rights before each export, and the export that
        // replaces them must keep those rights.
        ASSERT_TRUE(QFile::setPermissions(book, given));
        ASSERT_TRUE(QFile::setPermissions(html, given));
        exportWorkbook(*t, sampleColumns(), base);
        exportHtml(*t, sampleColumns(), base);
        EXPECT_EQ(rightsOf(book), given);
        EXPECT_EQ(rightsOf(html), given);
    }
}

// Dates are written as the serials spreadsheet programs read (their 1900 counts a 29 February);
// a date before 01.01.1900, which no serial shows, is written as its text.
TEST(GridExportWorkbook, DatesReadAsTheSameDatesInSpreadsheetPrograms) {
    if (unzipMissing())
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    TMemTable table;
    table.addField(QStringLiteral("TARIH"), FieldType::Date);
    table.addField(QStringLiteral("ZAMAN"), FieldType::DateTime);
    table.addField(QStringLiteral("SAAT"), FieldType::Time);
    table.open();
    struct Case {
        double value;
        const char *dateCell; // the serial, or the text
        const char *dateTimeCell;
    };
    // 1900-01-01 is serial 1 and 28 February is 59. 1 March is 61 because 60 is the 29 February
    // the spreadsheet calendar counts. Value 0 and earlier dates have no serial and go out as
    // text. The date-time column adds .5 for noon.
    const Case cases[] = {
        {dateToValue(QDate(1900, 1, 1)), "1", "1.5"},
        {dateToValue(QDate(1900, 2, 28)), "59", "59.5"},
        {dateToValue(QDate(1900, 3, 1)), "61", "61.5"},
        {dateToValue(QDate(2011, 3, 8)), "40610", "40610.5"},
        {0, "30.12.1899", "30.12.1899 12:00:00"},
        {dateToValue(QDate(1899, 12, 31)), "31.12.1899", "31.12.1899 12:00:00"},
        {dateToValue(QDate(1850, 6, 15)), "15.06.1850", "15.06.1850 12:00:00"},
    };
    for (const Case &c : cases) {
        table.append();
        table.fieldByName(QStringLiteral("TARIH"))->setAsDateTime(c.value);
        table.fieldByName(QStringLiteral("ZAMAN"))
            ->setAsDateTime(dateTimeToValue(valueToDate(c.value), QTime(12, 0)));
        // 0.75 is 18:00, a time with no date.
        table.fieldByName(QStringLiteral("SAAT"))->setAsDateTime(0.75);
        table.post();
    }
    const QString path = exportWorkbook(table,
                                        {{QStringLiteral("Tarih"), QStringLiteral("TARIH")},
                                         {QStringLiteral("Zaman"), QStringLiteral("ZAMAN")},
                                         {QStringLiteral("Saat"), QStringLiteral("SAAT")}},
                                        dir.filePath(QStringLiteral("Tarihler")));
    const QString sheet = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString strings = unzipped(path, QStringLiteral("xl/sharedStrings.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // Row 1 holds the captions, so records start at row 2.
    int row = 2;
    for (const Case &c : cases) {
        const QString expected[] = {QString::fromLatin1(c.dateCell), QString::fromLatin1(c.dateTimeCell)};
        for (int col = 0; col < 2; ++col) {
            const QString cell = sheetCell(sheet, QStringLiteral("%1%2").arg(QChar(u'A' + col)).arg(row));
            // Only the text expectations contain a dot and have at least ten characters
            // ("30.12.1899"); serials such as "40610.5" are shorter.
            if (expected[col].contains(u'.') && expected[col].size() >= 10) {
                // Text: a shared string holding it.
                EXPECT_TRUE(cell.contains(QStringLiteral("t=\"s\""))) << cell.toStdString();
                EXPECT_TRUE(strings.contains(u'>' + expected[col] + u'<')) << expected[col].toStdString();
            } else {
                EXPECT_TRUE(cell.endsWith(QStringLiteral("<v>") + expected[col] + QStringLiteral("</v>")))
                    << row << " " << cell.toStdString() << " expected " << expected[col].toStdString();
            }
        }
        // A time of day stays a time.
        EXPECT_TRUE(sheetCell(sheet, QStringLiteral("C%1").arg(row)).endsWith(QStringLiteral("<v>0.75</v>")));
        ++row;
    }
    EXPECT_EQ(workbookDateSerial(dateToValue(QDate(1900, 1, 1))), 1.0);
    // 1.99 falls late on 31.12.1899, before the first serial, so there is none.
    EXPECT_EQ(workbookDateSerial(1.99), std::nullopt);
}

// A text longer than a workbook cell holds is cut at the cell's limit; the export does not fail.
TEST(GridExportWorkbook, TextLongerThanACellIsCut) {
    // Without unzip this test fails on a CI machine and is skipped elsewhere.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "unzip is not installed";
        GTEST_SKIP() << "unzip is not installed";
    }
    QTemporaryDir dir;
    TMemTable table;
    table.addField(QStringLiteral("NOT"), FieldType::Memo);
    table.open();
    table.append();
    // 32767 characters fill the cell, so the four extra letters must be cut.
    table.fieldByName(QStringLiteral("NOT"))->setAsString(QString(32767, u'a') + QStringLiteral("bbbb"));
    table.post();
    table.append();
    // 32766 characters plus one emoji of two UTF-16 units make 32768. Cutting at 32767 would split
    // the pair, so the whole pair goes and 32766 remain.
    table.fieldByName(QStringLiteral("NOT"))
        ->setAsString(QString(32766, u'c') + QStringLiteral("\U0001F600"));
    table.post();
    const QString path = exportWorkbook(table, {{QStringLiteral("Not"), QStringLiteral("NOT")}},
                                        dir.filePath(QStringLiteral("Uzun")));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(u'>' + QString(32767, u'a') + u'<'));
    EXPECT_FALSE(strings.contains(u'b'));
    EXPECT_TRUE(strings.contains(u'>' + QString(32766, u'c') + u'<')); // the pair is not split
}

TEST(GridLayoutRecords, NamesSectionsAndOldRecords) {
    // layoutAgrPath replaces the file name's extension with ".agr" whatever its case, and appends
    // ".agr" when only a folder name has a dot.
    EXPECT_EQ(layoutAgrPath(QStringLiteral("/a/b.c/TForm_Grid1.ini")),
              QStringLiteral("/a/b.c/TForm_Grid1.agr"));
    EXPECT_EQ(layoutAgrPath(QStringLiteral("/a/TForm_Grid1_o.INI")), QStringLiteral("/a/TForm_Grid1_o.agr"));
    EXPECT_EQ(layoutAgrPath(QStringLiteral("/a.b/Liste")), QStringLiteral("/a.b/Liste.agr"));
    // hasOldLayoutExtension accepts only a lower-case ".ini" on the file name itself.
    EXPECT_TRUE(hasOldLayoutExtension(QStringLiteral("/a/x.ini")));
    EXPECT_FALSE(hasOldLayoutExtension(QStringLiteral("/a/x.INI")));
    EXPECT_FALSE(hasOldLayoutExtension(QStringLiteral("/a.ini/x")));

    IniFile ini;
    // Section ADI is empty, TUTAR sets values, and BOZUK has a color that does not parse.
    ini.setText(
        QStringLiteral("[ADI]\r\n[TUTAR]\r\nVISIBLE=2\r\nCOLOR=$00FF8000\r\nFONT_BOLD=1\r\nFONT_ITALIC=2\r\n"
                       "[BOZUK]\r\nCOLOR=yesil\r\n"));
    // The third and fourth arguments give the column's index and its width when the section has
    // none. An empty section gets clWindow colors, visible, and "MS Sans Serif" at size 8.
    const auto empty = readColumnSection(ini, QStringLiteral("ADI"), 0, 77);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->index, 0);
    EXPECT_EQ(empty->color, clWindow);
    EXPECT_TRUE(empty->visible);
    EXPECT_EQ(empty->width, 77);
    EXPECT_EQ(empty->fontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(empty->fontSize, 8);
    EXPECT_EQ(empty->fontColor, clWindow);
    const auto tutar = readColumnSection(ini, QStringLiteral("TUTAR"), 1, 50);
    ASSERT_TRUE(tutar.has_value());
    EXPECT_EQ(tutar->index, 1);
    // VISIBLE=2 still reads as visible.
    EXPECT_TRUE(tutar->visible);
    EXPECT_EQ(tutar->color, 0x00FF8000);
    EXPECT_TRUE(tutar->bold);
    EXPECT_FALSE(tutar->italic); // only 1 sets a style
    // A single value that does not parse rejects the whole section.
    EXPECT_FALSE(readColumnSection(ini, QStringLiteral("BOZUK"), 2, 50).has_value());

    IniFile out;
    GridColumnLayout c;
    c.fieldName = QStringLiteral("ADI");
    c.index = 3;
    c.visible = false;
    c.width = 120;
    c.fontName = QStringLiteral("Tahoma");
    c.italic = true;
    // Every key is written, in this fixed order, even those left at their defaults; the unset
    // color comes out as "clWindow".
    writeColumnSection(out, c);
    EXPECT_EQ(out.keys(QStringLiteral("ADI")),
              (QStringList{"INDEX", "COLOR", "VISIBLE", "WIDTH", "FONT_NAME", "FONT_COLOR", "FONT_SIZE",
                           "FONT_BOLD", "FONT_ITALIC", "FONT_UNDERLINE", "FONT_STRIKEOUT"}));
    EXPECT_EQ(out.readString(QStringLiteral("ADI"), QStringLiteral("VISIBLE")), QStringLiteral("0"));
    EXPECT_EQ(out.readString(QStringLiteral("ADI"), QStringLiteral("COLOR")), QStringLiteral("clWindow"));
    EXPECT_EQ(out.readString(QStringLiteral("ADI"), QStringLiteral("FONT_ITALIC")), QStringLiteral("1"));

    // A record the older program wrote, built by hand at its offsets (padding and pick-list area
    // filled with rubbish): the reader takes every field from its place.
    zbtest::OldGridColumn c2;
    c2.titleFontName = QStringLiteral("Tahoma");
    c2.titleFontSize = 9;
    c2.titleFontStyle = 1 | 8;
    c2.titleFontColor = 0x00102030;
    c2.titleColor = 0x00405060;
    c2.titleCaption = QStringLiteral("Müşteri Adı");
    c2.columnFontName = QStringLiteral("Arial");
    c2.columnFontSize = 10;
    c2.columnFontColor = 0x00708090;
    c2.columnFontStyle = 2 | 4;
    c2.columnColor = 0x00C0FFFF;
    c2.columnWidth = 0x01020304;
    c2.columnVisible = false;
    c2.columnFieldName = QStringLiteral("MUSTERI_ADI");
    c2.readOnly = true;
    c2.buttonStyle = 2;
    // Every byte outside the fields is filled with 0x5A, so a reader that took anything from the
    // padding or pick-list area would show it.
    const QByteArray handMade = zbtest::oldGridLayoutRecord(c2, '\x5A');
    ASSERT_EQ(handMade.size(), TZbGridFile::kSize);
    const TZbGridFile back = TZbGridFile::fromBytes(handMade);
    EXPECT_EQ(back.TitleFontName, c2.titleFontName);
    EXPECT_EQ(back.TitleFontSize, 9);
    // Style bits pass through unchanged: 1|8 reads back as 9 and 2|4 as 6.
    EXPECT_EQ(back.TitleFontStyle, 9);
    EXPECT_EQ(back.TitleFontColor, c2.titleFontColor);
    EXPECT_EQ(back.TitleColor, c2.titleColor);
    EXPECT_EQ(back.TitleCaption, c2.titleCaption);
    EXPECT_EQ(back.ColumnFontName, c2.columnFontName);
    EXPECT_EQ(back.ColumnFontSize, 10);
    EXPECT_EQ(back.ColumnFontColor, c2.columnFontColor);
    EXPECT_EQ(back.ColumnFontStyle, 6);
    EXPECT_EQ(back.ColumnColor, c2.columnColor);
    EXPECT_EQ(back.ColumnWidth, 0x01020304);
    EXPECT_FALSE(back.ColumnVisible);
    EXPECT_EQ(back.ColumnFieldName, c2.columnFieldName);
    EXPECT_TRUE(back.ReadOnly);
    EXPECT_EQ(back.ButtonStyle, 2);

    // What the code writes is that same record, its padding and pick-list area left empty.
    TZbGridFile r;
    r.TitleFontName = c2.titleFontName;
    r.TitleFontSize = c2.titleFontSize;
    r.TitleFontStyle = c2.titleFontStyle;
    r.TitleFontColor = c2.titleFontColor;
    r.TitleColor = c2.titleColor;
    r.TitleCaption = c2.titleCaption;
    r.ColumnFontName = c2.columnFontName;
    r.ColumnFontSize = c2.columnFontSize;
    r.ColumnFontColor = c2.columnFontColor;
    r.ColumnFontStyle = c2.columnFontStyle;
    r.ColumnColor = c2.columnColor;
    r.ColumnWidth = c2.columnWidth;
    r.ColumnVisible = c2.columnVisible;
    r.ColumnFieldName = c2.columnFieldName;
    r.ReadOnly = c2.readOnly;
    r.ButtonStyle = c2.buttonStyle;
    // The written record has the 492 bytes asserted for the hand-built one, with zeros where that
    // one had filler.
    const QByteArray bytes = r.toBytes();
    ASSERT_EQ(bytes.size(), 492);
    EXPECT_EQ(bytes, zbtest::oldGridLayoutRecord(c2, '\0'));
    EXPECT_EQ(quint8(bytes[64]), 11);       // the caption's length byte
    EXPECT_EQ(quint8(bytes[65 + 1]), 0xFC); // "ü" in Windows-1254
    EXPECT_EQ(quint8(bytes[180]), 0x04);    // the width, little-endian
}
