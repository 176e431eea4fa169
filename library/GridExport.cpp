/*
 * Writes a data set's records to a tab-separated text file, an HTML table or an .xlsx workbook,
 * and holds the line and cell builders those exports use. Each export builds its header first,
 * then calls walkRecords, which visits every record from the first with the scroll hook and
 * controls off. For each record, the columns' display texts, or for the workbook the fields' typed
 * values, become one line or row. Text and HTML lines are gathered in memory and written in one
 * call; the workbook is written to a temporary file beside its target and renamed over it. Any
 * failure is thrown as FileError.
 */
#include "GridExport.h"

#include "SystemErrorText.h"
#include "TextCrypt.h"
#include "TextFile.h"
#include "ZbDateTime.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <exception>
#include <filesystem>

#include <locale.h>
#include <sys/stat.h>

namespace zb {

// ---------------------------------------------------------------------------------------------
// Tab-separated text

QString tabExportCell(const QString &text) {
    QString out = text;
    // CR LF is replaced before the single characters, so the pair becomes one blank, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    out.replace(u'\t', u' ');
    out.remove(u'"');
    return out;
}

namespace {

// A password made only of blanks counts as none, so header and records agree on whether to
// encrypt.
bool hasPassword(const QString &password) {
    return !password.trimmed().isEmpty();
}

// Creates every missing folder on the way to the file's folder, and throws FileError when that
// fails.
void makeFolderOf(const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Klasör oluşturulamadı: %1").arg(QDir::toNativeSeparators(folder)));
}

// Turns writeFileAtomic's false result into a FileError that carries the path and the error text
// it filled in.
void writeWhole(const QString &path, const QByteArray &bytes) {
    QString error;
    if (!writeFileAtomic(path, bytes, &error))
        throw FileError(
            QStringLiteral("Dosya yazılamadı: %1\r\n%2").arg(QDir::toNativeSeparators(path), error));
}

} // namespace

QString tabExportHeader(const QStringList &titles, const QString &password) {
    QStringList cells;
    for (const QString &t : titles)
        cells << tabExportCell(t);
    QString line = cells.join(u'\t');
    // Under a password the header grows two cells past the titles: the check word encrypted under
    // the password, then the marker in plain text.
    if (hasPassword(password))
        line += u'\t' + MadSifrele(kExportCheckWord, password) + u'\t' + kExportEncryptedMarker;
    return line;
}

QString tabExportRecord(const QStringList &cells, const QString &password) {
    QStringList out;
    const bool encrypt = hasPassword(password);
    // Each cell is encrypted first and cleaned after, so the cleaning also covers the encrypted
    // text.
    for (const QString &c : cells)
        out << (encrypt ? tabExportCell(MadSifrele(c, password)) : tabExportCell(c));
    return out.join(u'\t');
}

// ---------------------------------------------------------------------------------------------
// HTML

QString htmlExportText(const QString &text) {
    QString out = text;
    // "&" is escaped before "<" and ">"; otherwise the "&" of "&lt;" would be escaped again.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    // Blanks are replaced after the escapes, so the "&" of "&nbsp" is left as it is.
    out.replace(u' ', QStringLiteral("&nbsp"));
    return out;
}

// Only the charset line varies; exportHtml puts these lines in front of the rows once it has
// chosen the charset.
QStringList htmlExportHead(const QString &charset) {
    return {
        QStringLiteral("<HTML>"),
        QStringLiteral("<HTML>"),
        QStringLiteral(
            "<STYLE TYPE=\"TEXT/CSS\"> TD {HEIGHT:12PX;FONT-FAMILY:TAHOMA;FONT-SIZE:12PX;BORDER-RIGHT:"
            "#000000 1px Solid;BORDER-BOTTOM:#000000 1px Solid}  .ALIGNRIGHT {TEXT-ALIGN : RIGHT} "
            ".ALIGNCENTER {TEXT-ALIGN:CENTER} </STYLE>"),
        QStringLiteral("<title>Rapor</title>"),
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=%1\">").arg(charset),
        QStringLiteral("<BODY>"),
        QStringLiteral(
            "<TABLE BORDER= \"0\" CELLSPACING=\"0\" CELLPADDING=\"3\" style=\"BORDER-LEFT:#000000 1px "
            "Solid;BORDER-TOP:#000000 1px Solid\">"),
    };
}

QString htmlExportHeaderRow(const QStringList &titles) {
    QString line = QStringLiteral("<TR style=\"BACKGROUND=silver; color:black\">");
    for (const QString &t : titles)
        line += QStringLiteral("<TD><strong>") + htmlExportText(t) + QStringLiteral("</strong></TD>");
    return line + QStringLiteral("</TR>");
}

QString htmlExportRecordRow(const QStringList &cells, const QList<Qt::Alignment> &alignments) {
    QString line = QStringLiteral("<TR>");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString &text = cells[i];
        // An empty or one-blank cell is written as "&nbsp" with no alignment class.
        if (text.isEmpty() || text == u" ") {
            line += QStringLiteral("<TD>&nbsp</TD>");
            continue;
        }
        // A column with no alignment entry is left-aligned, and right wins over centre when both
        // bits are set.
        const Qt::Alignment a = alignments.value(i, Qt::AlignLeft);
        if (a & Qt::AlignRight)
            line += QStringLiteral("<TD class=ALIGNRIGHT>");
        else if (a & Qt::AlignHCenter)
            line += QStringLiteral("<TD class=ALIGNCENTER>");
        else
            line += QStringLiteral("<TD>");
        line += htmlExportText(text) + QStringLiteral("</TD>");
    }
    // Every double quote in the finished row is dropped, including any inside the cell texts.
    line.remove(u'"');
    return line + QStringLiteral("</TR>");
}

QString htmlExportTail() {
    return QStringLiteral("</TABLE> </BODY> </HTML>");
}

// ---------------------------------------------------------------------------------------------
// Workbook number format

QString workbookNumberFormat(const QString &displayFormat) {
    const qsizetype dot = displayFormat.indexOf(u'.');
    if (dot < 0)
        return {};
    // At most ten characters after the first dot are looked at, and only the part before the first
    // ";" counts.
    QString decimals = displayFormat.mid(dot + 1, 10);
    decimals = decimals.section(u';', 0, 0);
    // Only the digit places; a unit or sign behind them is no part of the number format.
    qsizetype keep = 0;
    // For "#,##0.00 TL", the decimals "00 TL" keep 2 characters, and the result is "0.00".
    while (keep < decimals.size() && (decimals[keep] == u'0' || decimals[keep] == u'#'))
        ++keep;
    decimals.truncate(keep);
    if (decimals.isEmpty())
        return {};
    return QStringLiteral("0.") + decimals;
}

// ---------------------------------------------------------------------------------------------
// Free file names

bool exportFileLocked(const QString &path) {
    // Looks only for the lock files beside the path; the path itself need not exist.
    const QFileInfo info(path);
    const QDir dir = info.dir();
    const QString name = info.fileName();
    return QFileInfo::exists(dir.filePath(QStringLiteral("~$") + name)) ||
           QFileInfo::exists(dir.filePath(QStringLiteral(".~lock.") + name + u'#'));
}

QString freeNumberedExportFile(const QString &base, const QString &extension, int maxTries) {
    // An earlier export that no program holds is written over, so exports never pile up.
    for (int n = 1; n <= maxTries; ++n) {
        const QString path = base + QString::number(n) + extension;
        const QFileInfo info(path);
        // A directory of that name is passed over, and so is a file with a lock beside it; for
        // example base "/tmp/r" and extension ".txt" try /tmp/r1.txt, /tmp/r2.txt and so on, up to
        // maxTries.
        if ((!info.exists() || info.isFile()) && !exportFileLocked(path))
            return path;
    }
    // The message shows the name pattern with a literal "n" where the number goes.
    throw FileError(QStringLiteral("Dışa aktarma için boş dosya adı bulunamadı: %1 (1-%2 hepsi kullanımda)")
                        .arg(QDir::toNativeSeparators(base + u'n' + extension))
                        .arg(maxTries));
}

// ---------------------------------------------------------------------------------------------
// The record walk

void walkRecords(TDataSet &dataSet, const std::function<void()> &perRecord) {
    // Puts the data set back in its destructor, so the same steps run when the walk ends normally
    // and when perRecord or the data set throws.
    struct Restore {
        TDataSet &ds;
        TDataSet::Hook hook;
        ~Restore() {
            ds.enableControls();
            ds.afterScroll = hook;
            if (!hook)
                return;
            // During unwinding, a second exception leaving a destructor would end the program, so
            // the hook's own exception is swallowed there.
            if (std::uncaught_exceptions() > 0) {
                try {
                    hook(ds);
                } catch (...) {
                    // The walk's own error is the one the caller must see.
                }
            } else {
                hook(ds);
            }
        }
    } restore{dataSet, dataSet.afterScroll};
    // With the hook cleared, first() and next() do not run it for each record; it runs once, from
    // the destructor, on the position where the walk stopped.
    dataSet.afterScroll = nullptr;
    dataSet.disableControls();
    dataSet.first();
    // An empty data set is at eof at once, so perRecord never runs, but the hook still runs once
    // on exit.
    while (!dataSet.eof()) {
        perRecord();
        dataSet.next();
    }
}

namespace {

// A column whose field is not found gives an empty cell, so every line keeps one cell per column.
QStringList displayTexts(TDataSet &dataSet, const QList<ExportColumn> &columns) {
    QStringList cells;
    for (const ExportColumn &c : columns) {
        const TField *f = dataSet.findField(c.fieldName);
        cells << (f ? f->displayText() : QString());
    }
    return cells;
}

QStringList titlesOf(const QList<ExportColumn> &columns) {
    QStringList titles;
    for (const ExportColumn &c : columns)
        titles << c.title;
    return titles;
}

} // namespace

QString exportTabText(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                      const QString &password, const ExportProgress &progress) {
    // The header is the first line; it is built before the walk, which then appends one line per
    // record.
    QStringList lines{tabExportHeader(titlesOf(columns), password)};
    walkRecords(dataSet, [&] {
        lines << tabExportRecord(displayTexts(dataSet, columns), password);
        if (progress)
            progress();
    });
    // The folder comes from the name of try 1, since every numbered try shares it.
    makeFolderOf(DosyaAdi + QStringLiteral("1.txt"));
    // The free name is chosen only after the walk, just before the single write.
    const QString path = freeNumberedExportFile(DosyaAdi, QStringLiteral(".txt"));
    writeWhole(path, encodeAnsiOrUtf8Bom(joinLinesCrLf(lines)));
    return path;
}

QString exportHtml(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                   const ExportProgress &progress) {
    // The HTML file has a fixed name, with no number, so each export writes over the one before.
    const QString path = DosyaAdi + QStringLiteral(".html");
    makeFolderOf(path);
    // The head is left out for now because its charset depends on the texts of every row.
    QStringList lines{htmlExportHeaderRow(titlesOf(columns))};
    QList<Qt::Alignment> alignments;
    for (const ExportColumn &c : columns)
        alignments << c.alignment;
    walkRecords(dataSet, [&] {
        lines << htmlExportRecordRow(displayTexts(dataSet, columns), alignments);
        if (progress)
            progress();
    });
    lines << htmlExportTail();
    // The page says which encoding its bytes are in; a browser would guess another one.
    const QString charset =
        fitsAnsi(lines.join(QString())) ? QStringLiteral("windows-1254") : QStringLiteral("utf-8");
    // The head goes in front only once the charset is known, so the declared charset matches the
    // bytes encodeAnsiOrUtf8Bom writes.
    lines = htmlExportHead(charset) + lines;
    writeWhole(path, encodeAnsiOrUtf8Bom(joinLinesCrLf(lines)));
    return path;
}

// ---------------------------------------------------------------------------------------------
// Workbook

std::optional<double> workbookDateSerial(double value) {
    constexpr double kFirstOf1900 = 2;   // 01.01.1900
    constexpr double kFirstOfMarch = 61; // 01.03.1900, the first day after the one that never was
    // The negated test also turns away NaN, which fails every comparison.
    if (!(value >= kFirstOf1900))
        return std::nullopt;
    // Worked values: 2 gives 1 (01.01.1900), 60 gives 59 (28.02.1900), and 61 stays 61
    // (01.03.1900).
    return value < kFirstOfMarch ? value - 1 : value;
}

namespace {

// Owns the lxw_workbook handle. Closing is the step that writes the file, so close() hands the
// handle over and returns the library's error. The destructor closes a book that is still held,
// which happens when the export leaves early.
class Workbook {
public:
    // workbook_new returns null when it cannot start a book; exportWorkbook checks get() at once.
    explicit Workbook(const QByteArray &path) : m_book(workbook_new(path.constData())) {}
    ~Workbook() {
        if (m_book)
            workbook_close(m_book); // an unfinished book is closed (and written) before it goes
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    lxw_workbook *get() const { return m_book; }
    lxw_error close() {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book;
};

// A workbook cell holds at most 32,767 characters; a longer text is cut there (a surrogate pair is
// never split).
QByteArray cellText(const QString &text) {
    constexpr qsizetype kCellMax = 32767;
    if (text.size() <= kCellMax)
        return text.toUtf8();
    qsizetype keep = kCellMax;
    // If the character at position 32,767 is the first half of a surrogate pair, only 32,766
    // characters are kept.
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep).toUtf8();
}

// The workbook library writes the sheet's numbers (cell values, column widths) with the C
// library's printf, which follows the locale: under a comma locale the sheet would hold 1,5, which
// no spreadsheet program reads. The thread writes the book with the C locale's numbers and gets its
// own locale back afterwards; other threads are not touched.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread() {
        // The current thread locale is duplicated, and newlocale swaps only its numeric category
        // for C. If either step fails, m_c stays null and the thread keeps its locale.
        if (const locale_t current = duplocale(uselocale(locale_t(0))))
            m_c = newlocale(LC_NUMERIC_MASK, "C", current);
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumbersOnThisThread() {
        if (!m_c)
            return;
        // The previous locale is put back before the C one is freed, since a locale still in use
        // must not be freed.
        uselocale(m_previous);
        freelocale(m_c);
    }
    CNumbersOnThisThread(const CNumbersOnThisThread &) = delete;
    CNumbersOnThisThread &operator=(const CNumbersOnThisThread &) = delete;

private:
    locale_t m_c = locale_t(0);
    locale_t m_previous = locale_t(0);
};

// Turns any library error into a FileError naming the target path, not the temporary file.
void check(lxw_error error, const QString &path) {
    if (error != LXW_NO_ERROR)
        throw FileError(QStringLiteral("Çalışma kitabı yazılamadı: %1\r\n%2")
                            .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

QString exportWorkbook(TDataSet &dataSet, const QList<ExportColumn> &columns, const QString &DosyaAdi,
                       const ExportProgress &progress) {
    // The workbook's name ends in 0 and is not searched for a free number, so an existing file of
    // that name is replaced.
    const QString path = DosyaAdi + QStringLiteral("0.xlsx");
    makeFolderOf(path);
    // The book is made beside its final name and renamed over it once whole, so an export that
    // fails leaves an earlier workbook of the same name as it was.
    QString temporary;
    {
        // The temporary file lies in the target folder, so the final rename stays within one file
        // system.
        QTemporaryFile reserve(QFileInfo(path).absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
        // The file is kept when reserve closes at the end of the block; the workbook library then
        // writes to that name.
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw FileError(QStringLiteral("Dosya yazılamadı: %1").arg(QDir::toNativeSeparators(path)));
        temporary = reserve.fileName();
    }
    // Removes the temporary file on every early exit, including throws from check.
    struct RemoveTemporary {
        QString path;
        ~RemoveTemporary() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temporary};

    const CNumbersOnThisThread cNumbers; // outlives the book, which writes when it is closed
    Workbook book(QFile::encodeName(temporary));
    if (!book.get())
        throw FileError(QStringLiteral("Çalışma kitabı açılamadı: %1").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
    lxw_format *title = workbook_add_format(book.get());
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format *dateFormat = workbook_add_format(book.get());
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book.get());
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm:ss");
    lxw_format *timeFormat = workbook_add_format(book.get());
    format_set_num_format(timeFormat, "hh:mm:ss");

    // widths starts at each title's length; numberFormats holds null, the general format, for a
    // column that gets no format of its own.
    QList<int> widths;
    QList<lxw_format *> numberFormats;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QByteArray text = cellText(columns[c].title);
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), title), path);
        widths << int(columns[c].title.size());
        lxw_format *numberFormat = nullptr;
        // Only numeric fields whose display format gives decimals get a number format.
        if (const TField *f = dataSet.findField(columns[c].fieldName)) {
            if (isFloatType(f->dataType()) || isIntegerType(f->dataType())) {
                const QString code = workbookNumberFormat(f->displayFormat());
                if (!code.isEmpty()) {
                    numberFormat = workbook_add_format(book.get());
                    format_set_num_format(numberFormat, code.toUtf8().constData());
                }
            }
        }
        numberFormats << numberFormat;
    }

    // Row 0 holds the titles, so records start at row 1.
    lxw_row_t row = 1;
    walkRecords(dataSet, [&] {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const TField *f = dataSet.findField(columns[c].fieldName);
            // A null or missing field leaves the cell empty and does not widen the column.
            if (!f || f->isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            const FieldType type = f->dataType();
            widths[c] = qMax(widths[c], int(f->displayText().size()));
            if (isFloatType(type) || isIntegerType(type)) {
                const double v = isIntegerType(type) ? double(f->asLargeInt()) : f->asFloat();
                check(worksheet_write_number(sheet, row, col, v, numberFormats[c]), path);
            } else if (type == FieldType::Boolean) {
                check(worksheet_write_boolean(sheet, row, col, f->asBoolean(), nullptr), path);
            } else if (type == FieldType::Time) {
                check(worksheet_write_number(sheet, row, col, f->asDateTime(), timeFormat), path);
            } else if (isDateTimeType(type)) {
                const double value = f->asDateTime();
                if (const std::optional<double> serial = workbookDateSerial(value)) {
                    lxw_format *fmt = type == FieldType::Date ? dateFormat : dateTimeFormat;
                    check(worksheet_write_number(sheet, row, col, *serial, fmt), path);
                } else {
                    // No serial shows a date before 1900: the date is written as its text.
                    const QDateTime moment = valueToDateTime(value);
                    const QString text = type == FieldType::Date
                                             ? moment.date().toString(QStringLiteral("dd.MM.yyyy"))
                                             : moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
                    check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr), path);
                }
            } else if (type == FieldType::Blob) {
                // Blob cells stay empty, though their display text has already widened the column
                // above.
                continue;
            } else {
                const QByteArray text = cellText(f->asString());
                check(worksheet_write_string(sheet, row, col, text.constData(), nullptr), path);
            }
        }
        ++row;
        if (progress)
            progress();
    });
    for (qsizetype c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(8, widths[c] + 2, 80), nullptr);
    // Closing is what writes the book; close() has let go of the handle, so the Workbook
    // destructor does nothing more.
    check(book.close(), path);

    // The temporary file was made readable by the user alone; the export gets the rights the text
    // exports get.
    if (::chmod(QFile::encodeName(temporary).constData(), mode_t(replacementFileMode(path))) != 0)
        throw FileError(QStringLiteral("Dosya yazılamadı: %1\r\n%2")
                            .arg(QDir::toNativeSeparators(path), systemErrorText(errno)));

    // The error_code form of rename reports a failure without throwing, so its message can go into
    // a FileError.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(),
                            ec);
    if (ec)
        throw FileError(QStringLiteral("Dosya yazılamadı: %1\r\n%2")
                            .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
    // After the rename the temporary name no longer exists, so cleanup is told there is nothing to
    // remove.
    cleanup.path.clear();
    return path;
}

} // namespace zb
