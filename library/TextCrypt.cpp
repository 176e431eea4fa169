/*
 * Encrypts byte strings with Blowfish, one 8-byte block at a time, with padding and Base64
 * transport, and wraps this for Unicode text. MadSifrele pads the data, runBlocks encrypts it
 * under keyBytes, and Base64Encode makes it text. MadSifreCoz runs the same path backwards and
 * strips the padding only when it is well formed. EnDeCrypt hands its work to TStoredValue.
 */
#include "TextCrypt.h"

#include "TextFile.h"
#include "ZbStorage.h"

#include <cryptopp/blowfish.h>

namespace zb {
namespace {

constexpr int kBlock = 8;
constexpr int kMaxKey = 56;
constexpr int kMinKey = 4;

// The standard Base64 alphabet; alphabetIndex must give each character its position here.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The key bytes the cipher is given for a password: short ones repeated whole (same key schedule),
// long ones cut at the limit.
QByteArray keyBytes(const QByteArray &password) {
    // A short password is repeated whole until it reaches 4 bytes: "ab" becomes "abab" and "abc"
    // becomes "abcabc". A 60-byte password is cut to 56.
    QByteArray key = password;
    while (key.size() < kMinKey)
        key += password;
    return key.left(kMaxKey);
}

QByteArray runBlocks(const QByteArray &data, const QByteArray &password, CryptoPP::CipherDir dir) {
    const QByteArray key = keyBytes(password);
    // A tail shorter than a block is dropped. Padded data, and ciphertext made here, are whole
    // blocks.
    QByteArray out(data.size() - data.size() % kBlock, Qt::Uninitialized);
    // The lambda accepts either direction's temporary cipher object, so one loop serves both.
    auto process = [&](auto &&cipher) {
        cipher.SetKey(reinterpret_cast<const CryptoPP::byte *>(key.constData()), size_t(key.size()));
        for (qsizetype i = 0; i < out.size(); i += kBlock)
            cipher.ProcessBlock(reinterpret_cast<const CryptoPP::byte *>(data.constData() + i),
                                reinterpret_cast<CryptoPP::byte *>(out.data() + i));
    };
    if (dir == CryptoPP::ENCRYPTION)
        process(CryptoPP::Blowfish::Encryption());
    else
        process(CryptoPP::Blowfish::Decryption());
    return out;
}

int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

QString EnDeCrypt(const QString &Value) {
    return TStoredValue::EnDeCrypt(Value);
}

QByteArray Base64Encode(const QByteArray &data) {
    QByteArray out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < data.size(); i += 3) {
        // A group holds 1 to 3 bytes, and a missing byte counts as zero bits with '=' as its
        // output character. For example, "M" gives v = 0x4D0000 and the output "TQ==".
        const int n = int(std::min<qsizetype>(3, data.size() - i));
        quint32 v = quint32(quint8(data[i])) << 16;
        if (n > 1)
            v |= quint32(quint8(data[i + 1])) << 8;
        if (n > 2)
            v |= quint32(quint8(data[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

QByteArray Base64Decode(const QByteArray &text) {
    if (text.size() % 4 != 0)
        return {};
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    quint32 bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = alphabetIndex(c);
        if (v < 0)
            break;
        // Bits are collected six at a time, and each full byte is taken from the top of what
        // remains. Leftover bits fewer than 8 are discarded, and '=' ends decoding because it lies
        // outside the alphabet.
        bits = (bits << 6) | quint32(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

QByteArray MadSifrele(const QByteArray &DataStr, const QByteArray &PasswordStr) {
    if (DataStr.isEmpty() || PasswordStr.isEmpty())
        return {};
    QByteArray padded = DataStr;
    // n runs from 1 to 8: 13 bytes get three bytes of value 3, and 16 bytes get a whole extra
    // block of eight 8s. The last byte therefore always gives the padding length.
    const int n = kBlock - int(DataStr.size() % kBlock);
    padded.append(n, char(n));
    return Base64Encode(runBlocks(padded, PasswordStr, CryptoPP::ENCRYPTION));
}

QByteArray MadSifreCoz(const QByteArray &DataStr, const QByteArray &PasswordStr) {
    if (DataStr.isEmpty() || PasswordStr.isEmpty())
        return {};
    QByteArray plain = runBlocks(Base64Decode(DataStr), PasswordStr, CryptoPP::DECRYPTION);
    if (!plain.isEmpty()) {
        // The padding is removed only when each of the last n bytes equals n; otherwise the
        // decrypted bytes are returned whole.
        const int n = quint8(plain.back());
        if (n >= 1 && n <= kBlock && n <= plain.size()) {
            bool padding = true;
            for (qsizetype i = plain.size() - n; i < plain.size(); ++i)
                padding = padding && quint8(plain[i]) == n;
            if (padding)
                plain.chop(n);
        }
    }
    return plain;
}

QString MadSifrele(const QString &DataStr, const QString &PasswordStr) {
    // Ciphertext is Base64, pure ASCII, so converting it to and from Latin-1 keeps it byte for
    // byte.
    return QString::fromLatin1(MadSifrele(encodeAnsiOrUtf8Bom(DataStr), encodeAnsiOrUtf8Bom(PasswordStr)));
}

QString MadSifreCoz(const QString &DataStr, const QString &PasswordStr) {
    // decodeText is given the decrypted bytes; those without the UTF-8 byte-order mark are read in
    // the ANSI code page.
    return decodeText(MadSifreCoz(DataStr.toLatin1(), encodeAnsiOrUtf8Bom(PasswordStr)), TextFallback::Ansi);
}

} // namespace zb
