#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace zb {

// Collects the sub-folders of a folder, or those of its files that match a name mask, attribute
// options, a size or date limit and a text they must contain, optionally walking all sub-folders.
//
// The attribute options keep their Windows bit values. Here a file carries foReadOnly when its
// owner may not write it (its mode has no owner write bit) and foHidden when its name begins with "."; the
// system, volume and archive bits do not exist on this platform and no file carries them. A candidate file is
// taken when every bit it carries is among the options, so [foReadOnly] takes writable and read-only files
// that are not hidden, and leaves hidden ones out.
//
// Symbolic links to folders are never walked into (a link loop cannot trap a scan); a link to a
// file counts as that file. Only regular files (and links to them) are read for the content test;
// a named pipe or device is never opened for it, so nothing can block a scan. The scans let the application
// handle its pending events once per folder and once per file read for the content test; a scan asked for
// while one runs is refused.
class TZbFindFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CurDirectory READ CurDirectory WRITE SetCurDirectory)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(TFileOpt FileOptions READ FileOptions WRITE SetFileOptions)
    Q_PROPERTY(int FileSize READ FileSize WRITE SetFileSize)
    Q_PROPERTY(QString FileContents READ FileContents WRITE SetFileContents)
    Q_PROPERTY(TFileSt FileState READ FileState WRITE SetFileState)
    Q_PROPERTY(double FileDate READ FileDate WRITE SetFileDate)
    Q_PROPERTY(bool SubFiles READ SubFiles WRITE SetSubFiles)
    Q_PROPERTY(QStringList Files READ Files)
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    // The attribute options, with the platform's attribute bits as values.
    enum TFileOp {
        foReadOnly = 0x01,
        foHidden = 0x02,
        foSysFile = 0x04,
        foVolumeID = 0x08,
        foDirectory = 0x10,
        foArchive = 0x20,
        foAnyFile = 0x1FF
    };
    Q_DECLARE_FLAGS(TFileOpt, TFileOp)
    Q_FLAG(TFileOpt)
    // How the size and date limits compare: fsMax makes them lower limits, fsMin upper limits.
    enum TFileSt { fsMax, fsMin, fsEqual };
    Q_ENUM(TFileSt)

    explicit TZbFindFile(QObject *parent = nullptr);
    ~TZbFindFile() override;

    QString CurDirectory() const { return FCurDirectroy; }
    void SetCurDirectory(const QString &value) { FCurDirectroy = value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    TFileOpt FileOptions() const { return FFileOptions; }
    void SetFileOptions(TFileOpt value) { FFileOptions = value; }
    // Size limit in kilobytes; 0 means no size test.
    int FileSize() const { return FFileSize; }
    void SetFileSize(int value) { FFileSize = value; }
    // A text some line of the file must contain (A-Z compared case-blind); empty: no content test.
    QString FileContents() const { return FFileContents; }
    void SetFileContents(const QString &value) { FFileContents = value; }
    TFileSt FileState() const { return FFileState; }
    void SetFileState(TFileSt value) { FFileState = value; }
    // Date limit as a date-time value (days since 30.12.1899); 0 or less means no date test.
    double FileDate() const { return FFileDate; }
    void SetFileDate(double value) { FFileDate = value; }
    bool SubFiles() const { return FSubFiles; }
    void SetSubFiles(bool value) { FSubFiles = value; }

    // The result of the last scan.
    QStringList Files() const { return FFiles; }

    QString About() const { return QStringLiteral("s1.04"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    // Fills Files with folders: names alone with DirectoryOnly, else full paths; each folder is
    // followed by its own sub-folders when SubFiles is on. False when refused (a scan is running).
    Q_INVOKABLE bool ScanDirectories(bool DirectoryOnly, bool Sorted);
    // Fills Files with the files that pass every test switched on: names alone with FileNameOnly,
    // else full paths. False when refused (a scan is running).
    Q_INVOKABLE bool ScanFiles(bool FileNameOnly, bool Sorted);

    bool isScanning() const { return m_scanning; }

    // Whether some line of the file contains text, A-Z compared case-blind. The file is read in
    // chunks (by its byte-order mark, else as Windows-1254); one that cannot be read, or that is
    // not a regular file (a named pipe, a device), gives false without waiting.
    static bool fileContainsText(const QString &path, const QString &text,
                                 const std::shared_ptr<bool> &alive = {});

private:
    QString FCurDirectroy;
    QString FFileName = QStringLiteral("*.*");
    TFileOpt FFileOptions = foAnyFile;
    int FFileSize = 0;
    QString FFileContents;
    TFileSt FFileState = fsMax;
    double FFileDate = 0;
    bool FSubFiles = false;
    QStringList FFiles;

    bool m_scanning = false;
    // Cleared when the finder goes away, so a scan pumping events learns it must stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TZbFindFile::TFileOpt)

} // namespace zb
