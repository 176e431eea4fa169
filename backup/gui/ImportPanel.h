#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace zb {
class TZbBtnEdit;
}
namespace zb::backup {
class WindowServices;
}

// The import panel (PanelUPGRADE), shown as a modal dialog through PanelFormGoster: the user names
// the folder of the service's previous major version and "Aktarıma Başla" imports its job files
// into the program's job tables (see JobImport.h). The dialog stays open after an import.
class TUpgradePanel : public QWidget {
    Q_OBJECT
public:
    explicit TUpgradePanel(zb::backup::WindowServices &services, QWidget *parent = nullptr);

    // "Upgrade": shows the panel as a modal dialog under the translation of "Upgrade"; it closes
    // by Esc or its close box. Returns the dialog's result.
    int showDialog();

    // "Aktarıma Başla": asks first, then imports all or nothing; jobs whose name is already taken
    // and files whose name cannot be a job name are skipped and named in the closing message,
    // which counts the jobs imported. After an
    // import the program's job tables are reloaded from the job files and imported() is raised.
    void startImport();

    zb::TZbBtnEdit *EditKlasor = nullptr; // the previous version's folder, at most 255 characters
    QLabel *LabelKlasor = nullptr;
    QPushButton *ButtonAktar = nullptr;
    QLabel *LabelNote = nullptr;

    // How the folder is chosen with the edit's button (a folder dialog that starts at the desktop
    // unless set); an empty answer changes nothing.
    std::function<QString(QWidget *parent, const QString &start)> folderChooser;

signals:
    // The job files were rewritten and the main tables reloaded: the lists need a refresh.
    void imported();

private:
    void chooseFolder();

    QPointer<zb::backup::WindowServices> m_services;
};
