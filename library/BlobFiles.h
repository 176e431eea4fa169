#pragma once

// Pictures and files kept in blob fields: converting pictures to JPEG, telling picture files by
// their extension, reading a picture whatever its format, showing one in a window of its own, and
// storing a file in a blob field (compressed or plain, with a size limit), loading it back and
// saving it to a file.

#include "DataSet.h"
#include "RoutineContext.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace zb {

// A stored file that cannot be read back (a blob marked compressed that is not, a name that is
// not a file name) or written.
class BlobFileError : public std::runtime_error {
public:
    explicit BlobFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// zlib streams (header and trailer, default level), worked through in 1024-byte chunks.
QByteArray zbCompress(const QByteArray &data);
// Throws BlobFileError when the data is not a whole zlib stream.
QByteArray zbDecompress(const QByteArray &data);

// True when the extension (in lower case) is .jpg, .jpeg, .bmp, .gif or .wmf.
bool FileIsPicture(const QString &FileName);

// Loads a .bmp, .gif, .jpg or .jpeg file into JPG; a missing file or another extension is told
// to the user and leaves JPG as it was. True when loaded.
bool ConvertToJPG(RoutineContext &Genel, const QString &ResYolu, QImage &JPG);
// Converts OrgFile to a JPEG file DestFile (replaced atomically); nothing when OrgFile is missing.
bool ConvertToJPG2(RoutineContext &Genel, const QString &OrgFile, const QString &DestFile);

// The picture in the bytes, whatever its format (JPEG, icon, GIF, bitmap, PNG); a null image when
// no format reads it.
QImage GraphicFromStream(const QByteArray &Stream);

// The stored file's bytes are compressed when the data set has no ZIPLI_DOSYA field or its value
// is 1, and not when an OZELKODU field holds "UNZIPPED".
bool blobIsCompressed(const TDataSet &DataSet);

// Stores the file FileName in Field of a new record (AddEdit) or the current one, compressed
// when DosyayiZiple, and fills DOSYAADI, BAGKODU (when BagKodu is given), DOSYA_KAPASITE and
// ZIPLI_DOSYA where the data set has them; a ".bmp" is stored as a JPEG named ".jpg". A new file
// over KapasiteSiniri KB (when above 0) is refused with a message. True when the record was
// posted. Errors of the file system and the data set are thrown.
bool GDBAddEditFile(RoutineContext &Genel, const QString &FileName, const QString &BagKodu, TField &Field,
                    bool AddEdit, int KapasiteSiniri, bool DosyayiZiple);

} // namespace zb
