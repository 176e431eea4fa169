/*
 * Implements the import panel: a folder edit with a chooser button, and a start button.
 * startImport checks the folder, asks for confirmation through the services' general component,
 * then runs importOldJobFiles against the folder, the database and the optional third table and
 * the job files. After that it reloads the tables, raises imported() and reports the count
 * together with the skipped and refused names. A JobImportError ends the run with a message before
 * any reload, so the tables stay as they were.
 */
#include "ImportPanel.h"

#include "JobImport.h"
#include "JobStore.h"
#include "JobTables.h"
#include "PanelFormGoster.h"
#include "Prompt.h"
#include "WindowServices.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace zb;
using namespace zb::backup;

TUpgradePanel::TUpgradePanel(WindowServices &services, QWidget *parent)
    : QWidget(parent), m_services(&services) {
    setObjectName(QStringLiteral("PanelUPGRADE"));
    auto *layout = new QVBoxLayout(this);

    LabelKlasor = new QLabel(QStringLiteral("Yedek Servisi 3 Klasörü"), this);
    LabelKlasor->setObjectName(QStringLiteral("LabelKlasor"));
    layout->addWidget(LabelKlasor);
    EditKlasor = new TZbBtnEdit(this);
    EditKlasor->setObjectName(QStringLiteral("EditKlasor"));
    EditKlasor->setMaxLength(255);
    EditKlasor->Button()->setAutoDefault(false);
    LabelKlasor->setBuddy(EditKlasor);
    layout->addWidget(EditKlasor);

    ButtonAktar = new QPushButton(QStringLiteral("Aktarıma Başla"), this);
    ButtonAktar->setObjectName(QStringLiteral("ButtonAktar"));
    ButtonAktar->setAutoDefault(false);
    layout->addWidget(ButtonAktar, 0, Qt::AlignRight);

    LabelNote = new QLabel(
        QStringLiteral("Bu bölüm ZEMBRAKO Yedek Servisi 3 programından veri transferi için kullanılır."),
        this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setWordWrap(true);
    layout->addWidget(LabelNote);
    layout->addStretch(1);

    connect(EditKlasor, &TZbBtnEdit::OnButtonClick, this, &TUpgradePanel::chooseFolder);
    connect(ButtonAktar, &QPushButton::clicked, this, &TUpgradePanel::startImport);

    // At least 420 by 150 pixels, or larger when the layout needs it.
    resize(sizeHint().expandedTo(QSize(420, 150)));
}

int TUpgradePanel::showDialog() {
    // Without the services or their general component there is no dialog to show, and the caller
    // gets IdCancel as if the user had closed it.
    if (!m_services || !m_services->genelCmp())
        return IdCancel;
    TZbGenelCmp *g = m_services->genelCmp();
    return PanelFormGoster(*g, this, g->_(QStringLiteral("Upgrade")));
}

void TUpgradePanel::chooseFolder() {
    // Starts at the typed folder, trimmed; an empty or blank edit starts at the desktop instead.
    const QString start = EditKlasor->text().trimmed().isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                              : EditKlasor->text().trimmed();
    // A set folderChooser replaces the Qt folder dialog and is not given the label's text; the Qt
    // dialog uses that text as its title.
    const QString folder = folderChooser
                               ? folderChooser(this, start)
                               : QFileDialog::getExistingDirectory(this, LabelKlasor->text(), start);
    if (!folder.isEmpty())
        EditKlasor->setText(folder);
}

void TUpgradePanel::startImport() {
    if (!m_services || !m_services->genelCmp())
        return;
    TZbGenelCmp *g = m_services->genelCmp();
    g->guard([this, g] {
        const QString folder = EditKlasor->text().trimmed();
        // An empty or blank folder is reported with EditKlasor as the control the message points
        // to.
        g->MesajBilgiExit(folder.isEmpty(), g->_(QStringLiteral("Klasörü belirtiniz.")), 0, EditKlasor);
        // The default is the second button, so Enter alone does not start the import; any answer
        // other than IdYes ends here without importing.
        if (g->MesajYESNO(g->_(QStringLiteral("Upgrade işlemine başlanılsın mı?")), MbDefButton2,
                          MbIconQuestion) != IdYes)
            return;

        JobImportResult result;
        // Only JobImportError is caught here; its message is appended to the all-or-nothing
        // notice, and the tables are not reloaded.
        try {
            // The folder and database tables are dereferenced and must exist, while the third
            // table is passed as a pointer that may be null.
            result = importOldJobFiles(folder, *m_services->table(JobKind::Folder),
                                       *m_services->table(JobKind::Firebird), jobFilePath(JobKind::Folder),
                                       jobFilePath(JobKind::Firebird), m_services->table(JobKind::MSSQL));
        } catch (const JobImportError &e) {
            g->MesajBilgi(g->_(QStringLiteral("Aktarım yapılamadı; hiçbir yedekleme kaydı aktarılmadı.")) +
                              QStringLiteral("\r\n") + e.message(),
                          1);
            return;
        }

        // The tables follow the files (this also restarts the scheduler timer).
        m_services->reloadTables();
        // Raised only after the reload, so listeners refresh from tables that already hold the
        // imported jobs.
        emit imported();

        // The translated template keeps a literal %d that is replaced by the count; three imported
        // jobs give "3 adet yedekleme kayıt bilgisi aktarıldı.".
        QString message = g->_(QStringLiteral("%d adet yedekleme kayıt bilgisi aktarıldı."));
        message.replace(QStringLiteral("%d"), QString::number(result.imported.size()));
        // Each section is added only when it is not empty, with one name per CRLF-separated line
        // below its heading.
        if (!result.skipped.isEmpty())
            message +=
                QStringLiteral("\r\n\r\n") +
                g->_(QStringLiteral("Aynı adda bir yedekleme kaydı bulunduğu için aktarılmayan dosyalar:")) +
                QStringLiteral("\r\n") + result.skipped.join(QStringLiteral("\r\n"));
        if (!result.refused.isEmpty())
            message += QStringLiteral("\r\n\r\n") + g->_(kUnsafeJobNameMessage) + QStringLiteral("\r\n") +
                       result.refused.join(QStringLiteral("\r\n"));
        g->MesajBilgi(message, 1);
    });
}
