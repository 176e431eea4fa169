#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zb {

QString decodeText(const QByteArray &bytes, TextFallback fallback) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    if (fallback == TextFallback::Utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder dec("windows-1254");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec(bytes);
}

bool fitsAnsi(const QString &text) {
    QStringEncoder enc("windows-1254");
    QStringDecoder dec("windows-1254");
    if (!enc.isValid() || !dec.isValid())
        return false;
    QByteArray bytes = enc(text);
    if (enc.hasError())
        return false;
    return QString(dec(bytes)) == text;
}

QByteArray encodeUtf8Bom(const QString &text) {
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray encodeAnsiOrUtf8Bom(const QString &text) {
    if (!fitsAnsi(text))
        return encodeUtf8Bom(text);
    QStringEncoder enc("windows-1254");
    return enc(text);
}

QStringList splitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinLinesCrLf(const QStringList &lines) {
    QString out;
    for (const QString &l : lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

bool readTextFile(const QString &path, TextFallback fallback, QString *text, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *text = decodeText(f.readAll(), fallback);
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error,
                     std::optional<QFileDevice::Permissions> newFilePermissions) {
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const bool isNew = !info.exists();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (isNew && newFilePermissions && !f.setPermissions(*newFilePermissions)) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (f.write(data) != data.size()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zb
