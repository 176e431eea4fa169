#pragma once

// Text scrambling and encryption: EnDeCrypt inverts every character (keeps short values unreadable at a
// glance, not secret); MadSifrele / MadSifreCoz encrypt 8-bit text under a password with Blowfish, each
// 8-byte block by itself (ECB, as the stored texts were made), padded with n bytes of value n, and carry
// it as Base64 text.
//
// The Blowfish key is the password's bytes. A password of 1 to 3 bytes is used as its bytes repeated
// (Blowfish reads its key cyclically, so "ab" and "abab" are the same key); one over 56 bytes is cut to
// its first 56, the cipher's limit. An empty password encrypts nothing: both routines return empty text.

#include <QByteArray>
#include <QString>

namespace zb {

QString EnDeCrypt(const QString &Value);

QByteArray MadSifrele(const QByteArray &DataStr, const QByteArray &PasswordStr);
// The reverse; a wrong password or damaged text gives wrong bytes, never an error. Text whose length is
// not a multiple of four gives empty text.
QByteArray MadSifreCoz(const QByteArray &DataStr, const QByteArray &PasswordStr);

// The same for Unicode text: the data and the password go as Windows-1254 (the Turkish ANSI code page)
// when every character fits, otherwise as UTF-8 with a byte-order mark, which decryption recognises.
QString MadSifrele(const QString &DataStr, const QString &PasswordStr);
QString MadSifreCoz(const QString &DataStr, const QString &PasswordStr);

// Base64 with the standard alphabet and "=" padding, no line breaks.
QByteArray Base64Encode(const QByteArray &data);
// Empty for a text whose length is not a multiple of four; otherwise decodes up to the first character
// outside the alphabet ("=" included) and keeps the bytes complete up to there.
QByteArray Base64Decode(const QByteArray &text);

} // namespace zb
