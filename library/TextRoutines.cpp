/*
 * Formats and cleans Turkish business texts and keeps named blocks inside one memo text. latinBase
 * maps Turkish letters to Latin ones for both CepTelHarfDuzelt and CharFUpEng. The block routines
 * split the text into lines, find the tag lines with indexOfLine and join the lines again with CR
 * LF, so a text stored by BlobSetPart has CR LF line ends throughout.
 */
#include "TextRoutines.h"

#include "DataSet.h"
#include "LibraryCommon.h"
#include "TextFile.h"

#include <stdexcept>

namespace zb {
namespace {

// This is returned for blank input and for any digits that do not form a Turkish mobile number.
const QString kUnknownPhone = QStringLiteral("????????????");

// The Latin base letter of a Turkish letter, keeping its case; the letter itself otherwise.
QChar latinBase(QChar c) {
    switch (c.unicode()) {
    case u'Ç':
        return u'C';
    case u'ç':
        return u'c';
    case u'Ğ':
        return u'G';
    case u'ğ':
        return u'g';
    case u'İ':
        return u'I';
    case u'ı':
        return u'i';
    case u'Ö':
        return u'O';
    case u'ö':
        return u'o';
    case u'Ş':
        return u'S';
    case u'ş':
        return u's';
    case u'Ü':
        return u'U';
    case u'ü':
        return u'u';
    default:
        return c;
    }
}

// Matches whole lines, ignoring letter case, and returns the first match at or after from.
int indexOfLine(const QStringList &lines, const QString &line, int from = 0) {
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString CepTelKontrol(const QString &CepTel) {
    if (CepTel.trimmed().isEmpty())
        return kUnknownPhone;
    QString digits;
    for (QChar c : CepTel)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Only the digits are kept, and a number written without its leading 0 gets one when it has
    // more than five digits. For example, "+90 (532) 123 45 67" gives 905321234567, which has
    // twelve digits starting with 905 and becomes "90-532-1234567".
    if (digits.size() > 5 && digits[0] == u'5')
        digits.prepend(u'0');
    if (digits.size() == 11 && digits.startsWith(QLatin1String("05")))
        return QStringLiteral("90-%1-%2").arg(digits.mid(1, 3), digits.mid(4));
    if (digits.size() == 12 && digits.startsWith(QLatin1String("905")))
        return QStringLiteral("90-%1-%2").arg(digits.mid(2, 3), digits.mid(5));
    return kUnknownPhone;
}

QString CepTelHarfDuzelt(const QString &AStr) {
    if (AStr.isEmpty())
        return {};
    QString out;
    out.reserve(AStr.size());
    for (QChar c : AStr) {
        switch (c.unicode()) {
        case u'\t':
        case u'"':
        case u'\'':
        case u'<':
        case u'>':
            out += u' ';
            break;
        default:
            out += latinBase(c);
        }
    }
    // CR LF pairs are joined into one blank after the loop, while a lone CR or LF stays as it is.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out;
}

QString ZbUpperCase(const QString &Value) {
    if (Value.isEmpty())
        return {};
    return turkishLocale().toUpper(Value);
}

// The quote test comes first, so a quote becomes code 0. a-z move down by 32 to A-Z, and Turkish
// letters go to their Latin base and then upper case (ı gives I, ç gives C). Anything else, such
// as digits or é, is kept.
QChar CharFUpEng(QChar AStr) {
    if (AStr == u'\'')
        return QChar(0);
    if (AStr >= u'a' && AStr <= u'z')
        return QChar(AStr.unicode() - 32);
    const QChar base = latinBase(AStr);
    if (base != AStr)
        return base.toUpper();
    return AStr;
}

QString FUPEng(const QString &AStr) {
    QString out = AStr;
    for (QChar &c : out)
        c = CharFUpEng(c);
    return out;
}

QString AdSoyadAyir(const QString &Str, qint16 DonusTipi) {
    // The split is at the last blank: "x y z" gives "x y" for 1 and "z" otherwise. A trailing
    // blank gives an empty surname.
    const qsizetype blank = Str.lastIndexOf(u' ');
    if (blank < 0)
        return {};
    return DonusTipi == 1 ? Str.left(blank) : Str.mid(blank + 1);
}

QString BlockOpenTag(const QString &BlockName) {
    return QStringLiteral("<[%1]>").arg(BlockName);
}
QString BlockCloseTag(const QString &BlockName) {
    return QStringLiteral("</[%1]>").arg(BlockName);
}

QString StringGetPart(const QString &Value, const QString &BlockName) {
    const QStringList lines = splitLines(Value);
    // Both tags are searched from the top. A missing closing tag (-1), or one above the opening
    // tag, counts as no block.
    const int open = indexOfLine(lines, BlockOpenTag(BlockName));
    if (open < 0)
        return {};
    const int close = indexOfLine(lines, BlockCloseTag(BlockName));
    if (open >= close)
        return {};
    return lines.mid(open + 1, close - open - 1).join(QStringLiteral("\r\n"));
}

QString BlobGetPart(const TField &BlobField, const QString &BlockName) {
    return StringGetPart(BlobField.asString(), BlockName);
}

void BlobSetPart(TField &BlobField, const QString &BlockName, const QString &Value) {
    QStringList lines = splitLines(BlobField.asString());
    const int open = indexOfLine(lines, BlockOpenTag(BlockName));
    const int close = indexOfLine(lines, BlockCloseTag(BlockName));
    if (open < 0 && close >= 0)
        throw std::out_of_range(QStringLiteral("'%1' bloğunun açılış satırı yok; metin değiştirilmedi")
                                    .arg(BlockName)
                                    .toStdString());
    // An existing block is cut out together with both its tag lines, and the block is then
    // appended, so it moves to the end of the text.
    if (open >= 0 && open < close)
        lines.remove(open, close - open + 1);
    lines << BlockOpenTag(BlockName) << Value << BlockCloseTag(BlockName);
    // The data set is put into edit mode before setAsString so that the field takes the value. A
    // field without a data set is written directly.
    TDataSet *ds = BlobField.dataSet();
    if (ds && !ds->isEditing())
        ds->edit();
    BlobField.setAsString(joinLinesCrLf(lines));
}

} // namespace zb
