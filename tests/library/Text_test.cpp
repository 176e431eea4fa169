/*
 * Checks the text routines. Mobile numbers are brought to one fixed form, Turkish letters are
 * upper-cased or mapped to Latin capitals, and names are split at the last blank. Tagged blocks
 * are read from text or written into a memo field. A block is the lines between a <[NAME]> line
 * and a </[NAME]> line. BlobSetPart edits through the field's own data set, so the tests also
 * check the state that data set is left in.
 */
#include "DataSet.h"
#include "QtPrinters.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zb;

// Each accepted number becomes 90-AAA-NNNNNNN, whatever its blanks, brackets and dashes, and
// whether it starts with 0, +90, 90 or nothing. Anything else becomes twelve question marks.
TEST(MobileNumbers, EveryCommonFormGivesTheFixedForm) {
    struct Case {
        const char *input;
        const char *expected;
    };
    // 0212 numbers are refused while 0532 numbers are accepted. 53212 and a number one digit short
    // are refused, and a 91 prefix is not read as 90.
    const Case cases[] = {
        {"532 123 45 67", "90-532-1234567"},
        {"0532 123 45 67", "90-532-1234567"},
        {"+90 532 123 45 67", "90-532-1234567"},
        {"0(532)1234567", "90-532-1234567"},
        {"905321234567", "90-532-1234567"},
        {"90 (532) 123-45-67", "90-532-1234567"},
        {"0212 123 45 67", "????????????"},
        {"02121234567", "????????????"},
        {"53212", "????????????"},
        {"", "????????????"},
        {"   ", "????????????"},
        {"532 123 45 6", "????????????"},
        {"915321234567", "????????????"},
        {"abc", "????????????"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CepTelKontrol(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
}

TEST(LetterCase, MessagesUpperCaseAndLatinCapitals) {
    EXPECT_EQ(CepTelHarfDuzelt(QString()), QString());
    // CR LF together become one blank, and Turkish letters lose their marks but keep their case.
    EXPECT_EQ(CepTelHarfDuzelt(QStringLiteral("ağaç\r\nÇİĞDEM")), QStringLiteral("agac CIGDEM"));
    // Each of <, >, the double quote, tab and the single quote becomes a blank of its own.
    EXPECT_EQ(CepTelHarfDuzelt(QStringLiteral("<b>\"Şu\"\t'öğün'</b>")),
              QStringLiteral(" b  Su   ogun  /b "));
    // Dotless ı gives i and dotted İ gives I, just as ü gives u.
    EXPECT_EQ(CepTelHarfDuzelt(QStringLiteral("ıIiİüÜ")), QStringLiteral("iIiIuU"));

    EXPECT_EQ(ZbUpperCase(QString()), QString());
    // Upper-casing follows Turkish rules: i becomes İ and ı becomes I.
    EXPECT_EQ(ZbUpperCase(QStringLiteral("istanbul ılık")), QStringLiteral("İSTANBUL ILIK"));
    EXPECT_EQ(ZbUpperCase(QStringLiteral("çğöşü")), QStringLiteral("ÇĞÖŞÜ"));

    // FUPEng upper-cases and also maps Turkish letters to plain Latin capitals.
    EXPECT_EQ(FUPEng(QStringLiteral("çalışma")), QStringLiteral("CALISMA"));
    EXPECT_EQ(FUPEng(QStringLiteral("ÇĞİÖŞÜçğıöşü")), QStringLiteral("CGIOSUCGIOSU"));
    // Characters outside that set, such as é, are left as they are, not even upper-cased.
    EXPECT_EQ(FUPEng(QStringLiteral("a-z 09 é")), QStringLiteral("A-Z 09 é"));
    // A single quote becomes the character of code 0 at its place (stored keys rely on it).
    const QString quoted = FUPEng(QStringLiteral("o'n"));
    ASSERT_EQ(quoted.size(), 3);
    EXPECT_EQ(quoted[1].unicode(), 0);
    // The one-character form maps the same way and leaves other signs alone.
    EXPECT_EQ(CharFUpEng(u'ı'), QChar(u'I'));
    EXPECT_EQ(CharFUpEng(u'?'), QChar(u'?'));
}

TEST(Names, SplitAtTheLastBlank) {
    // Part 1 is everything before the last blank; parts 2 and 0 are the word after it.
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali Veli Demir"), 1), QStringLiteral("Ali Veli"));
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali Veli Demir"), 2), QStringLiteral("Demir"));
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali Veli Demir"), 0), QStringLiteral("Demir"));
    // With no blank, both parts are empty.
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali"), 1), QString());
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali"), 2), QString());
    // A trailing blank is the last blank, so part 1 is the name before it.
    EXPECT_EQ(AdSoyadAyir(QStringLiteral("Ali "), 1), QStringLiteral("Ali"));
}

TEST(TaggedBlocks, ReadFromText) {
    // Block A uses CR LF and block b uses LF. Names match in any case, and a closing tag need not
    // repeat the opening tag's case.
    const QString text = QStringLiteral("giriş\r\n<[A]>\r\na1\r\na2\r\n</[A]>\r\n<[b]>\nb1\n</[B]>\n");
    // The body comes back without its final line break.
    EXPECT_EQ(StringGetPart(text, QStringLiteral("A")), QStringLiteral("a1\r\na2"));
    EXPECT_EQ(StringGetPart(text, QStringLiteral("a")), QStringLiteral("a1\r\na2"));
    EXPECT_EQ(StringGetPart(text, QStringLiteral("B")), QStringLiteral("b1"));
    EXPECT_EQ(StringGetPart(text, QStringLiteral("C")), QString());
    EXPECT_EQ(StringGetPart(QString(), QStringLiteral("A")), QString());
    // A block with no lines between its tags is empty.
    EXPECT_EQ(StringGetPart(QStringLiteral("<[A]>\r\n</[A]>"), QStringLiteral("A")), QString());
    // Without its opening tag a block is not there: nothing of other blocks comes back.
    EXPECT_EQ(StringGetPart(QStringLiteral("<[B]>\r\nb1\r\n</[B]>\r\nx\r\n</[A]>"), QStringLiteral("A")),
              QString());
    EXPECT_EQ(StringGetPart(QStringLiteral(" <[A]>\r\na\r\n</[A]>"), QStringLiteral("A")), QString())
        << "tags are whole lines";
}

TEST(TaggedBlocks, WrittenIntoAMemoField) {
    TDataSet ds;
    ds.addField(QStringLiteral("NOTLAR"), FieldType::String);
    ds.open();
    ds.append();
    TField &memo = *ds.fieldByName(QStringLiteral("NOTLAR"));
    BlobSetPart(memo, QStringLiteral("A"), QStringLiteral("eski"));
    BlobSetPart(memo, QStringLiteral("B"), QStringLiteral("b1\r\nb2"));
    ds.post();
    EXPECT_EQ(ds.state(), TDataSet::State::Browse);

    // Rewriting block A under the name a moves it to the end, in the new spelling, as the stored
    // text below shows. Block B keeps its place.
    BlobSetPart(memo, QStringLiteral("a"), QStringLiteral("yeni"));
    EXPECT_EQ(ds.state(), TDataSet::State::Edit) << "the field's data set is put into edit mode";
    ds.post();
    // Each block is written as its tag line, its body lines and its closing line, every line
    // ending in CR LF.
    EXPECT_EQ(memo.asString(), QStringLiteral("<[B]>\r\nb1\r\nb2\r\n</[B]>\r\n<[a]>\r\nyeni\r\n</[a]>\r\n"));
    EXPECT_EQ(BlobGetPart(memo, QStringLiteral("A")), QStringLiteral("yeni"));
    EXPECT_EQ(BlobGetPart(memo, QStringLiteral("B")), QStringLiteral("b1\r\nb2"));

    // A closing tag without its opening tag: the text is left alone.
    ds.edit();
    memo.setAsString(QStringLiteral("x\r\n</[C]>\r\n"));
    ds.post();
    // The refusal comes as std::out_of_range, and the data set is not left in edit mode.
    EXPECT_THROW(BlobSetPart(memo, QStringLiteral("C"), QStringLiteral("c")), std::out_of_range);
    EXPECT_EQ(memo.asString(), QStringLiteral("x\r\n</[C]>\r\n"));
    EXPECT_EQ(ds.state(), TDataSet::State::Browse);
}
