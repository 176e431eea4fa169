#include "BlobFileWindows.h"

#include "GenelCmpContext.h"
#include "ShellFiles.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace zb {

namespace {

void writeAtomic(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw BlobFileError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

// The name a stored file gets on disk: its base name only, never a folder of the stored text.
QString safeBaseName(const QString &stored) {
    QString name = stored;
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    if (name.isEmpty() || name == u"." || name == u"..")
        throw BlobFileError(QStringLiteral("'%1' is not a file name").arg(stored));
    return name;
}

constexpr auto kOpenedPrefix = "zbacik-";
constexpr auto kOpenedLock = ".kilit";

// The folder below the temporary folder that holds the copies this run opened with their
// programs. The desktop's opener returns at once, so a copy must outlive the routine that wrote
// it: the folder lives as long as the application and goes with it. A lock file inside tells a
// later run that the folder is still in use; folders whose lock no living run holds are what an
// earlier run left (it was killed) and are removed when the next run makes its own.
class OpenedFilesFolder : public QObject {
public:
    explicit OpenedFilesFolder(const QString &tempFolder)
        : folder_(tempFolder + QLatin1String(kOpenedPrefix) + QStringLiteral("XXXXXX")),
          lock_(folder_.filePath(QLatin1String(kOpenedLock))) {
        if (!folder_.isValid())
            throw BlobFileError(folder_.errorString());
        lock_.setStaleLockTime(0); // a long run's lock never ages out
        if (!lock_.tryLock(0))
            throw BlobFileError(QStringLiteral("%1: the folder could not be locked").arg(folder_.path()));
        removeLeftovers(tempFolder);
    }

    // A new private folder per opened file, so a second copy of the same name never meets the
    // first one, which its program may still hold.
    QString newFolder() const {
        QTemporaryDir one(folder_.filePath(QStringLiteral("XXXXXX"))); // made 0700
        if (!one.isValid())
            throw BlobFileError(one.errorString());
        one.setAutoRemove(false);
        return one.path();
    }

    static OpenedFilesFolder &of(const QString &tempFolder) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            throw BlobFileError(QStringLiteral("Files can be opened only while the application runs"));
        const QString name = QStringLiteral("zbOpenedFiles:") + tempFolder;
        if (auto *existing = app->findChild<OpenedFilesFolder *>(name, Qt::FindDirectChildrenOnly))
            return *existing;
        auto *made = new OpenedFilesFolder(tempFolder);
        made->setObjectName(name);
        made->setParent(app);
        return *made;
    }

private:
    void removeLeftovers(const QString &tempFolder) const {
        const QDir temp(tempFolder);
        const QString own = QFileInfo(folder_.path()).fileName();
        const QStringList found = temp.entryList({QLatin1String(kOpenedPrefix) + u'*'},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : found) {
            if (name == own)
                continue;
            QDir left(temp.filePath(name));
            QLockFile other(left.filePath(QLatin1String(kOpenedLock)));
            other.setStaleLockTime(0);
            if (!other.tryLock(0))
                continue; // a running program still uses it
            other.unlock();
            if (!left.removeRecursively())
                qWarning("Opened files left by an earlier run could not be removed: %s",
                         qPrintable(left.path()));
        }
    }

    QTemporaryDir folder_;
    QLockFile lock_;
};

} // namespace

void FotoGoster(TZbGenelCmp &, const QImage &Image) {
    QDialog form;
    form.setObjectName(QStringLiteral("FotoGosterF"));
    form.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form.setWindowTitle(TZbGenelCmp::applicationTitle());
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(&form);
    picture->setObjectName(QStringLiteral("Image"));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    // Esc closes the window through its cancel button, too small to be seen.
    auto *cancel = new QPushButton(&form);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setFixedSize(1, 1);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    const QRect area = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
    form.setMinimumSize(300, 300);
    form.setMaximumSize(area.size());
    const QSize size = Image.size().boundedTo(area.size()).expandedTo(QSize(300, 300));
    picture->setPixmap(QPixmap::fromImage(Image).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    form.resize(size);
    form.move(area.left() + (area.width() - size.width()) / 2,
              area.top() + (area.height() - size.height()) / 2);
    form.setFixedSize(size);
    form.exec();
}

QByteArray GDBFileLoad(TZbGenelCmp &Genel, const QString &FileName, QLabel *Image, TField &Field,
                       bool SaveAfterLoad, bool Open, const QString &ShellCommand, const FileOpener &Opener) {
    const bool picture = FileIsPicture(FileName);
    const QByteArray raw = Field.asBytes();
    const QByteArray data = blobIsCompressed(*Field.dataSet()) ? zbDecompress(raw) : raw;
    if (picture && Image) {
        Image->clear();
        const QImage image = GraphicFromStream(data);
        if (!image.isNull())
            Image->setPixmap(QPixmap::fromImage(image));
    }
    if (!Open)
        return data;

    const QString baseName = safeBaseName(FileName);
    const QString path = OpenedFilesFolder::of(Genel.TempDizini()).newFolder() + u'/' + baseName;
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            out.write(data) != data.size() || !out.flush()) {
            throw BlobFileError(QStringLiteral("%1: %2").arg(path, out.errorString()));
        }
    }
    const bool opened =
        Opener ? Opener(path, ShellCommand) : shellHandler().openUrl(QUrl::fromLocalFile(path));
    if (!opened) {
        Genel.MesajBilgi(
            Genel._(QStringLiteral("Bu dosyayı açacak herhangi bir program sisteminizde yüklü değil")), 1);
        return data;
    }
    if (SaveAfterLoad) {
        // The program runs on its own: the user says when the editing is done.
        PromptRequest ask;
        ask.caption = TZbGenelCmp::applicationTitle() + QStringLiteral(" Soru");
        ask.text =
            Genel._(QStringLiteral("Dosyayı düzenlemeyi bitirdiğinizde, değişiklikleri kayda geri almak "
                                   "için Evet'e basınız."));
        ask.icon = PromptIcon::Question;
        ask.buttons = {IdYes, IdNo};
        ask.defaultButton = IdYes;
        if (Genel.prompt().ask(ask) == IdYes) {
            GenelCmpContext context(Genel);
            GDBAddEditFile(context, path, QString(), Field, false, 0, true);
        }
    }
    return data;
}

bool GDBFileSaveAs(TZbGenelCmp &, const QString &FileName, TField &Field, const QString &SaveFileName,
                   const SaveFilePicker &Picker) {
    QString target = SaveFileName;
    if (target.isEmpty()) {
        const QString suffix = QFileInfo(FileName).suffix();
        if (Picker) {
            target = Picker(suffix);
        } else {
            QFileDialog dialog;
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(suffix);
            dialog.selectFile(QFileInfo(FileName).fileName());
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                target = dialog.selectedFiles().first();
        }
        if (target.isEmpty())
            return false;
    }
    const QByteArray raw = Field.asBytes();
    writeAtomic(target, blobIsCompressed(*Field.dataSet()) ? zbDecompress(raw) : raw);
    return true;
}

} // namespace zb
