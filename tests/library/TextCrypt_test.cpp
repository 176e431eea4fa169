/*
 * Checks the text and byte ciphers. EnDeCrypt flips every UTF-16 code unit and undoes itself.
 * Base64Encode and Base64Decode use the standard alphabet, with their own rules for where decoding
 * stops. MadSifrele and MadSifreCoz seal bytes with Blowfish and return Base64 text. The byte
 * tests pin the cipher down by known answers, padded sizes, round trips and the way the key is
 * read, and the QString overloads are checked to pass text through the Windows-1254 code page.
 */
#include "QtPrinters.h"
#include "TextCrypt.h"

#include <gtest/gtest.h>

using namespace zb;

namespace {
// Turns a hex literal into its bytes, for the keys and plain texts of the vectors.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}
} // namespace

TEST(EnDeCrypt, InvertsEveryCodeUnit) {
    EXPECT_EQ(EnDeCrypt(QString()), QString());
    const QString a = EnDeCrypt(QStringLiteral("A"));
    ASSERT_EQ(a.size(), 1);
    // The code unit of A, 0x0041, with all 16 bits complemented gives 0xFFBE.
    EXPECT_EQ(a[0].unicode(), 0xFFBE);
    const QString text = QStringLiteral("Şifre: ğüİ 123");
    // Applying the function twice gives the text back, Turkish letters included.
    EXPECT_EQ(EnDeCrypt(EnDeCrypt(text)), text);
    EXPECT_NE(EnDeCrypt(text), text);
}

TEST(Base64, EncodesAndDecodesByItsRules) {
    EXPECT_EQ(Base64Encode(""), QByteArray());
    EXPECT_EQ(Base64Encode("A"), QByteArray("QQ=="));
    EXPECT_EQ(Base64Encode("AB"), QByteArray("QUI="));
    EXPECT_EQ(Base64Encode("ABC"), QByteArray("QUJD"));
    // All 256 byte values, so every byte is checked against Qt's own encoder and decoder.
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b += char(i);
        return b;
    }();
    EXPECT_EQ(Base64Encode(all), all.toBase64());
    EXPECT_EQ(Base64Decode(all.toBase64()), all);
    EXPECT_EQ(Base64Decode("QUI="), QByteArray("AB"));
    EXPECT_EQ(Base64Decode("QUJDQ"), QByteArray()) << "length not a multiple of four";
    // QU before the * decodes to the single byte A, and nothing after the stop is read.
    EXPECT_EQ(Base64Decode("QU*DQUJD"), QByteArray("A")) << "stops at a character outside the alphabet";
    // The newline also stops decoding, after the full group QUJD has given ABC.
    EXPECT_EQ(Base64Decode("QUJD\nQUJ"), QByteArray("ABC"));
}

// The published Blowfish test vectors (ECB), checked through the first block of MadSifrele's output.
TEST(MadSifrele, KnownAnswerVectorsHold) {
    struct Vector {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Vector &v : vectors) {
        // The output is Base64 of 16 bytes: the 8-byte block plus the block that padding adds.
        // Only the first 8 bytes are compared with the vector.
        const QByteArray out = Base64Decode(MadSifrele(hex(v.plain), hex(v.key)));
        ASSERT_EQ(out.size(), 16) << v.key;
        EXPECT_EQ(out.left(8).toHex().toUpper(), QByteArray(v.cipher)) << v.key;
    }
}

TEST(MadSifrele, SizesPaddingAndRoundTrips) {
    const QByteArray password = "gizli";
    // Eight bytes grow to 16 with padding, which Base64 writes as 24 characters. Seven bytes pad
    // to 8, which Base64 writes as 12.
    EXPECT_EQ(MadSifrele(QByteArray("12345678"), password).size(), 24);
    EXPECT_EQ(MadSifrele(QByteArray("1234567"), password).size(), 12);
    // Empty input gives empty output, not a lone padding block.
    EXPECT_EQ(MadSifrele(QByteArray(), password), QByteArray());
    // Among the inputs is data made of bytes that look like padding, which must still come back
    // whole.
    for (const QByteArray &x :
         {QByteArray("a"), QByteArray("1234567"), QByteArray("12345678"), QByteArray("\x08\x08\x08\x08", 4),
          QByteArray(1000, '\x01'), QByteArray("\xDE\xFE\xF0 Türkçe", 11)}) {
        const QByteArray sealed = MadSifrele(x, password);
        EXPECT_EQ(MadSifreCoz(sealed, password), x);
        EXPECT_NE(MadSifreCoz(sealed, QByteArray("Gizli")), x) << "another password gives other text";
        // Base64 text is a multiple of four characters long.
        EXPECT_EQ(sealed.size() % 4, 0);
    }
    // Text whose length is not a multiple of four decodes to nothing, so it decrypts to empty
    // bytes.
    EXPECT_EQ(MadSifreCoz(QByteArray("QUJDQ"), password), QByteArray());
    // Damaged text gives wrong text, never an error.
    QByteArray damaged = MadSifrele(QByteArray("ödeme 100 TL"), password);
    // One character is swapped for another letter of the Base64 alphabet, so the text still
    // decodes, only to other bytes.
    damaged[3] = damaged[3] == 'A' ? 'B' : 'A';
    EXPECT_NE(MadSifreCoz(damaged, password), QByteArray("ödeme 100 TL"));
}

TEST(MadSifrele, PasswordLengths) {
    const QByteArray data = "Kasa bakiyesi";
    // Blowfish reads its key cyclically: "a" and "aaaa", "abc" and "abcabc" are the same key.
    EXPECT_EQ(MadSifrele(data, QByteArray("a")), MadSifrele(data, QByteArray("aaaa")));
    EXPECT_EQ(MadSifrele(data, QByteArray("ab")), MadSifrele(data, QByteArray("abababab")));
    EXPECT_EQ(MadSifrele(data, QByteArray("abc")), MadSifrele(data, QByteArray("abcabc")));
    // abca is not a repeat of abc, so it is a different key.
    EXPECT_NE(MadSifrele(data, QByteArray("abc")), MadSifrele(data, QByteArray("abca")));
    EXPECT_EQ(MadSifreCoz(MadSifrele(data, QByteArray("x")), QByteArray("x")), data);
    // Over 56 bytes only the first 56 count.
    const QByteArray longKey(56, 'k');
    EXPECT_EQ(MadSifrele(data, longKey + "tail"), MadSifrele(data, longKey));
    // A 57-byte key still round-trips, because sealing and opening cut it the same way.
    EXPECT_EQ(MadSifreCoz(MadSifrele(data, longKey + "x"), longKey + "x"), data);
    // No password, no encryption.
    EXPECT_EQ(MadSifrele(data, QByteArray()), QByteArray());
    // Opening with an empty password also yields nothing.
    EXPECT_EQ(MadSifreCoz(MadSifrele(data, QByteArray("p")), QByteArray()), QByteArray());
}

TEST(MadSifrele, UnicodeTextGoesThroughTheAnsiCodePage) {
    // Besides code-page letters, the list holds text that does not fit Windows-1254. That text
    // must come back too, and so must a one-letter text.
    for (const QString &x :
         {QStringLiteral("Çağrı Öztürk"), QStringLiteral("€ 5 ve ≠ 6"), QStringLiteral("x")}) {
        const QString sealed = MadSifrele(x, QStringLiteral("şifre"));
        EXPECT_FALSE(sealed.isEmpty());
        EXPECT_EQ(MadSifreCoz(sealed, QStringLiteral("şifre")), x);
    }
    // A text that fits the code page is encrypted as its Windows-1254 bytes.
    EXPECT_EQ(MadSifrele(QStringLiteral("Çağrı"), QStringLiteral("k")),
              QString::fromLatin1(MadSifrele(QByteArray("\xC7\x61\xF0r\xFD"), QByteArray("k"))));
}
