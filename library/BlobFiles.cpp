/*
 * Moves files and pictures between disk and blob fields. zbCompress and zbDecompress wrap zlib
 * streams, working through the data 1024 bytes at a time, and the picture helpers load a file by
 * its extension and write it out as JPEG. GDBAddEditFile joins them: a bitmap is first converted
 * to a JPEG in a temporary folder, then the bytes are read, compressed when asked, checked against
 * the size limit and written with the name and size fields, and the record is posted or cancelled.
 */
#include "BlobFiles.h"

#include "TextFile.h"

#include <zlib.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace zb {

namespace {

// Size of both the input slice and the output buffer of each zlib call.
constexpr int kChunk = 1024;

QString lowerSuffix(const QString &fileName) {
    // Only the last extension, lower-cased: "A.JPG" gives ".jpg", "x.tar.gz" gives ".gz", and a
    // name without one gives an empty text.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// Null when the data set has no such field; the optional fields below are looked up this way and
// tested before use.
TField *fieldOf(TDataSet &ds, const char *name) {
    return ds.findField(QLatin1String(name));
}

} // namespace

QByteArray zbCompress(const QByteArray &data) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw BlobFileError(QStringLiteral("The compressor could not be started"));
    QByteArray out;
    char buffer[kChunk];
    qsizetype offset = 0;
    int flush;
    // The outer loop runs at least once, so empty data still gives a finished stream; 2500 bytes
    // go in as 1024, 1024 and 452, the last with Z_FINISH.
    do {
        const qsizetype n = std::min<qsizetype>(kChunk, data.size() - offset);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + offset));
        zs.avail_in = uInt(n);
        offset += n;
        flush = offset >= data.size() ? Z_FINISH : Z_NO_FLUSH;
        // deflate is called again while it fills the whole buffer, since more output may be
        // waiting.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = kChunk;
            deflate(&zs, flush);
            out.append(buffer, kChunk - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

QByteArray zbDecompress(const QByteArray &data) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw BlobFileError(QStringLiteral("The decompressor could not be started"));
    QByteArray out;
    char buffer[kChunk];
    qsizetype offset = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // New input is given only when the last slice is used up; with none left the loop ends,
        // and the test after it catches a truncated stream.
        if (zs.avail_in == 0) {
            if (offset >= data.size())
                break;
            const qsizetype n = std::min<qsizetype>(kChunk, data.size() - offset);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + offset));
            zs.avail_in = uInt(n);
            offset += n;
        }
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = kChunk;
        status = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress with these buffers, so it is not treated as damage.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            inflateEnd(&zs);
            throw BlobFileError(QStringLiteral("The stored file is damaged or not compressed"));
        }
        out.append(buffer, kChunk - zs.avail_out);
    }
    inflateEnd(&zs);
    // Bytes after the end of the stream are ignored; input that ends before it throws.
    if (status != Z_STREAM_END)
        throw BlobFileError(QStringLiteral("The stored file is damaged or not compressed"));
    return out;
}

bool FileIsPicture(const QString &FileName) {
    const QString s = lowerSuffix(FileName);
    return s == u".jpg" || s == u".jpeg" || s == u".bmp" || s == u".gif" || s == u".wmf";
}

bool ConvertToJPG(RoutineContext &Genel, const QString &ResYolu, QImage &JPG) {
    if (!QFileInfo(ResYolu).isFile()) {
        Genel.MesajBilgi(Genel._(QStringLiteral("Resim dosyası bulunamadı.")), 1);
        return false;
    }
    const QString s = lowerSuffix(ResYolu);
    // The format follows the extension, so a ".jpg" holding other bytes fails to load; ".wmf"
    // passes FileIsPicture but is refused here.
    const char *format = s == u".bmp"                      ? "BMP"
                         : s == u".gif"                    ? "GIF"
                         : (s == u".jpg" || s == u".jpeg") ? "JPEG"
                                                           : nullptr;
    if (!format) {
        Genel.MesajBilgi(Genel._(QStringLiteral("Tanınmayan resim formatı.")), 1);
        return false;
    }
    QImage image;
    if (!image.load(ResYolu, format)) {
        Genel.MesajBilgi(Genel._(QStringLiteral("Tanınmayan resim formatı.")), 1);
        return false;
    }
    JPG = image.convertToFormat(QImage::Format_RGB32); // JPEG keeps no transparency
    return true;
}

bool ConvertToJPG2(RoutineContext &Genel, const QString &OrgFile, const QString &DestFile) {
    // A missing file returns false without the message ConvertToJPG would give.
    if (!QFileInfo::exists(OrgFile))
        return false;
    QImage jpg;
    if (!ConvertToJPG(Genel, OrgFile, jpg))
        return false;
    // QSaveFile writes to a temporary file and replaces DestFile only on commit, so a failed save
    // leaves the old file in place.
    QSaveFile file(DestFile);
    if (!file.open(QIODevice::WriteOnly) || !jpg.save(&file, "JPEG") || !file.commit())
        throw BlobFileError(QStringLiteral("%1: %2").arg(DestFile, file.errorString()));
    return true;
}

QImage GraphicFromStream(const QByteArray &Stream) {
    // The formats are tried in this order and the first that decodes wins.
    for (const char *format : {"JPEG", "ICO", "GIF", "BMP", "PNG"}) {
        QImage image;
        if (image.loadFromData(Stream, format))
            return image;
    }
    return {};
}

bool blobIsCompressed(const TDataSet &DataSet) {
    const TField *zipped = DataSet.findField(QStringLiteral("ZIPLI_DOSYA"));
    // No ZIPLI_DOSYA field means compressed; OZELKODU "UNZIPPED" overrides even a ZIPLI_DOSYA of
    // 1.
    bool compressed = !zipped || zipped->asInteger() == 1;
    const TField *special = DataSet.findField(QStringLiteral("OZELKODU"));
    if (special && special->asString() == u"UNZIPPED")
        compressed = false;
    return compressed;
}

bool GDBAddEditFile(RoutineContext &Genel, const QString &FileName, const QString &BagKodu, TField &Field,
                    bool AddEdit, int KapasiteSiniri, bool DosyayiZiple) {
    TDataSet &ds = *Field.dataSet();
    QString source = FileName;
    QString storedName = QFileInfo(FileName).fileName();
    // A bitmap is stored as a JPEG made in a private folder, which goes with the routine.
    std::optional<QTemporaryDir> workDir;
    if (lowerSuffix(FileName) == u".bmp") {
        // The folder lives as long as workDir, to the end of this call, and is removed with the
        // JPEG in it.
        workDir.emplace(Genel.TempDizini() + QStringLiteral("zbdosya-XXXXXX"));
        if (!workDir->isValid())
            throw BlobFileError(workDir->errorString());
        source = workDir->filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                   QStringLiteral(".jpg"));
        if (!ConvertToJPG2(Genel, FileName, source))
            return false;
        // completeBaseName keeps all but the last extension: "a.b.BMP" is stored as "a.b.jpg".
        storedName = QFileInfo(FileName).completeBaseName() + QStringLiteral(".jpg");
    }
    // Only a regular file is read, without waiting: a FIFO chosen as the file would hold the form
    // for good.
    QByteArray plain;
    QString error;
    if (!readRegularFile(source, &plain, &error))
        throw BlobFileError(QStringLiteral("%1: %2").arg(source, error));
    const QByteArray stored = DosyayiZiple ? zbCompress(plain) : plain;
    // The limit applies to new records only and to the stored, possibly compressed size in whole
    // KB: 1500 bytes counts as 1 KB. It is tested before the data set is touched, so a refused
    // file changes nothing.
    if (AddEdit && KapasiteSiniri > 0 && stored.size() / 1024 > KapasiteSiniri) {
        Genel.MesajBilgi(Genel._(QStringLiteral("Maksimum %d KB boyutunda dosya ekleyebilirsiniz."))
                             .replace(QStringLiteral("%d"), QString::number(KapasiteSiniri)),
                         1);
        return false;
    }
    if (!ds.active())
        ds.open();
    if (AddEdit)
        ds.append();
    else
        ds.edit();
    try {
        Field.setAsBytes(stored);
        ds.fieldByName(QStringLiteral("DOSYAADI"))->setAsString(storedName);
        if (!BagKodu.isEmpty())
            ds.fieldByName(QStringLiteral("BAGKODU"))->setAsString(BagKodu);
        if (TField *size = fieldOf(ds, "DOSYA_KAPASITE"))
            size->setAsLargeInt(stored.size());
        if (TField *zipped = fieldOf(ds, "ZIPLI_DOSYA"))
            zipped->setAsInteger(DosyayiZiple ? 1 : 0);
        ds.post();
    } catch (...) {
        // A failed field write drops the appended or edited record before the error goes on, so
        // the data set is not left in edit mode.
        ds.cancel();
        throw;
    }
    return true;
}

} // namespace zb
