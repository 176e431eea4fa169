#pragma once

// Texts of business forms: Turkish mobile numbers in one fixed form, text-message-safe texts, upper
// case by the Turkish locale or in plain Latin capitals, splitting a full name, and named blocks of
// text kept in one memo or blob field, each between an opening and a closing tag line.

#include <QChar>
#include <QString>
#include <QStringList>

namespace zb {

class TField;

// "90-5ab-cdefghi" from any common way of writing a Turkish mobile number, or "????????????".
QString CepTelKontrol(const QString &CepTel);
// Turkish letters as their Latin base letters, tabs, quotes and angle brackets as blanks, CR LF as
// one blank.
QString CepTelHarfDuzelt(const QString &AStr);
// Upper case by the Turkish locale (i gives İ, ı gives I).
QString ZbUpperCase(const QString &Value);
// Plain Latin capitals: a-z and the Turkish letters; a single quote becomes the character of code 0
// (stored keys made by it rely on that), every other character stays.
QString FUPEng(const QString &AStr);
QChar CharFUpEng(QChar AStr);
// The first names (DonusTipi 1) or the surname (any other value) of a full name, split at its last
// blank; empty text when there is no blank.
QString AdSoyadAyir(const QString &Str, qint16 DonusTipi);

// The opening and closing tag lines of a block: "<[name]>" and "</[name]>".
QString BlockOpenTag(const QString &BlockName);
QString BlockCloseTag(const QString &BlockName);
// The lines of block BlockName (tags matched as whole lines, letters without regard to case), joined
// with CR LF; empty text when the block is not there (also when only its closing tag is).
QString StringGetPart(const QString &Value, const QString &BlockName);
// The same on the text of a blob or memo field.
QString BlobGetPart(const TField &BlobField, const QString &BlockName);
// Replaces block BlockName of the field's text by Value, now at the end of the text; puts the field's
// data set into edit mode and stores the text (the caller posts). A text that has the block's closing
// tag but not its opening tag is left alone: throws std::out_of_range.
void BlobSetPart(TField &BlobField, const QString &BlockName, const QString &Value);

} // namespace zb
