#pragma once

#include "FirebirdTargetLookup.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zb {
class TZBFormHeader;
class TZbBtnEdit;
} // namespace zb

namespace zb::backup {

class TRestoreDosyaF;
class TRestoreFBF;
class WindowServices;

// The restore dialog ("Geri Yükleme"): copy files back from a backup folder, extract a zip archive
// made by a folder job, or restore a Firebird backup file into a database file. Each tab checks
// its inputs, asks before anything existing is overwritten (No is the default answer) and hands
// the work to a restore popup; the dialog stays open. A second folder or zip restore is refused
// while one runs, and so is a second Firebird restore.
//
// The tray menu creates one non-modal dialog per use; the management window runs one modally.
class TK_YedekGirF : public QDialog {
    Q_OBJECT
public:
    // services: the program's caption and log copies (none: the program's title, the files only).
    explicit TK_YedekGirF(WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~TK_YedekGirF() override;

    // The Firebird target: the folder (a "/" added when missing), the backup file's name without
    // its folder and its extension, a "." and the chosen extension. Empty while any of the three
    // is missing.
    static QString hedefDosyaAdi(const QString &backupFile, const QString &folder, const QString &extension);
    // Recomputes EditHDDOSYA; runs on every change of the backup file, the target folder and the
    // extension, and again (the folder looked at afresh) when the restore is asked for. A file of
    // the folder whose name differs from the computed one only in letter case is the target
    // (fileIgnoringCase); the folder is listed once per change of folder, and a folder that cannot
    // be listed is asked about through the server with the tab's login (FirebirdTargetLookup.h).
    void HedefDosyaHesapla();

    // The three "Geri Yükleme" buttons. Each returns the popup it started, or nullptr when a check
    // refused (the user has been told why) or the overwrite question was answered No.
    TRestoreDosyaF *KlasorGeriYukleClick();
    TRestoreDosyaF *ZipGeriYukleClick();
    TRestoreFBF *FBGeriYukleClick();

    // The file name a file edit holds (surrounding quotes removed).
    static QString fileNameOf(const QLineEdit *edit);

    // How the side buttons of the edits ask for a folder or a file; the file dialogs by default.
    std::function<QString(QWidget *parent, const QString &start)> chooseFolder;
    std::function<QString(QWidget *parent, const QString &start, const QString &filter)> chooseFile;
    // How the Firebird tab lists the files of the target folder: none when it cannot be listed (a
    // folder only the server's group may read, such as the server's own data folder). QDir's list
    // by default.
    std::function<std::optional<QStringList>(const QString &folder)> listFolder;

    zb::TZBFormHeader *ZBFormHeader1 = nullptr;
    QTabWidget *PageControl1 = nullptr; // "Dosya Geri Yükleme", "Firebird Geri Yükleme"
    QTabWidget *PageControl2 = nullptr; // "Klasör Geri Yükleme", "ZIP Geri Yükleme"

    // Folder tab.
    QLineEdit *EditMASK = nullptr;
    zb::TZbBtnEdit *DirEditKAYNAK = nullptr;
    zb::TZbBtnEdit *DirEditHEDEF = nullptr;
    QCheckBox *CheckUZYAZDG = nullptr;
    QCheckBox *CheckALTDIZIN = nullptr;
    QPushButton *BtnKLASOR = nullptr;

    // Zip tab.
    zb::TZbBtnEdit *FileEditKAYNAK = nullptr;
    zb::TZbBtnEdit *DirEditZHEDEF = nullptr;
    QLineEdit *EditZIPPWD = nullptr;
    QCheckBox *CheckZUZYAZZIP = nullptr;
    QPushButton *BtnZIP = nullptr;

    // Firebird tab.
    QLineEdit *EditUSER = nullptr;
    QLineEdit *EditPAS = nullptr;
    zb::TZbBtnEdit *FilenameEdit1 = nullptr;
    zb::TZbBtnEdit *DirectoryEdit1 = nullptr;
    QLineEdit *EditHDDOSYA = nullptr;
    QComboBox *ComboEXT = nullptr;
    QCheckBox *CheckUZYAZ = nullptr;
    QPushButton *BtnFB = nullptr;

    QLabel *LabelNOT = nullptr;

    // A dialog made to go away when closed (as the tray makes them) is deleted however it is
    // closed: by its close box, Esc or a button.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void KlasorGeriYukle(TRestoreDosyaF **started);
    void ZipGeriYukle(TRestoreDosyaF **started);
    void FBGeriYukle(TRestoreFBF **started);
    // Refuses (the handler ends) a target folder the server cannot write into or that cannot be made.
    void refuseFolderTheServerCannotWrite(const QString &targetFolder);
    // The question before an overwrite: Yes and No, No the default; true for Yes.
    bool askOverwrite(const QString &text);
    void browseFolder(QLineEdit *edit);
    void browseFile(QLineEdit *edit, const QString &filter);
    // The Firebird target for the built name: from the folder's list (listed again when the folder
    // changed, or `fresh`), or through the server where it cannot be listed.
    FirebirdTargetFile findTarget(const QString &built, bool fresh);

    QPointer<WindowServices> m_services;
    // The last folder the Firebird tab listed and what it held (none: it cannot be listed), and the
    // last answer the server gave for a built name.
    std::optional<QString> m_listedFolder;
    std::optional<QStringList> m_listed;
    QString m_askedFor;
    FirebirdTargetFile m_asked;
};

} // namespace zb::backup
