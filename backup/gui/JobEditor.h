#pragma once

#include "DataSet.h"
#include "DataSetModel.h"
#include "JobTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QFormLayout;
class QHBoxLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace zb {
class TZBFormHeader;
class TZbDBCustomEdit;
class TZbDBBtnEdit;
class TZbDBTimeEdit;
} // namespace zb

namespace zb::backup {

class WindowServices;

// ---- modal dialogs and the folder dialog ----

// Shows a dialog modally and returns its result. Tests install a runner that drives the shown
// dialog instead of a person: it is called with the dialog already shown, and the dialog is hidden
// when the runner returns. Without a runner the dialog runs its own modal loop.
using ModalRunner = std::function<void(QDialog &)>;
ModalRunner setModalRunner(ModalRunner runner); // returns the previous one
int runModal(QDialog &dialog);

// Asks the user for a folder: the chosen folder, or "" when cancelled. Tests install a chooser of
// their own; the default is the platform's folder dialog (folders can be created in it).
using FolderChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &startFolder)>;
FolderChooser setFolderChooser(FolderChooser chooser); // returns the previous one
QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder);

// ---- data-aware controls of the job editors ----

// A check box bound to a field. A Boolean field holds the state; a text field holds "True" or
// "False" (read back as true when it begins with T, t, Y or y, as the runners read it). A click
// puts the data set into Edit and writes the field; showing another record sets the state, which
// raises toggled() as a click does.
class TJobDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TJobDBCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(TDataSet *dataSet, const QString &fieldName);
    FieldDataLink *DataLink() const { return m_link; }
    void dataChange();

private:
    void userClicked(bool checked);

    FieldDataLink *m_link;
    bool m_writing = false;
};

// A combo box bound to a field, in one of two forms: an editable drop-down whose text is the
// field's text (typing or picking an item writes it), or a drop-down list of fixed items that each
// stand for a value (picking one writes its value; a value that no item stands for selects none).
// Only the user's own changes write the field: filling the items never does, and the edit keeps
// showing the field's value while items come and go. dropDown() is raised just before the list
// opens, so the list can be filled on demand.
class TJobDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TJobDBComboBox(bool editable, QWidget *parent = nullptr);
    void bind(TDataSet *dataSet, const QString &fieldName);
    FieldDataLink *DataLink() const { return m_link; }

    // The fixed items of a drop-down list and the value each stands for.
    void setValueItems(const QStringList &texts, const QStringList &values);
    QStringList values() const { return m_values; }

    // Items of an editable drop-down; the shown text stays the field's.
    void setItemsKeepingText(const QStringList &items);
    void addItemKeepingText(const QString &item);

    // Shows the field's value again.
    void dataChange();

    void showPopup() override;
    void hidePopup() override;

    // A line of the open list that tells something about it (a search that runs, or found
    // nothing): shown greyed, never chosen, never the field's value. An empty text removes it.
    void setListNote(const QString &text);
    QString listNote() const;

signals:
    void dropDown();
    void closedUp();

private:
    void writeText(const QString &text);

    FieldDataLink *m_link;
    bool m_valueList;
    QStringList m_values;
    bool m_writing = false;
};

// ---- the editor frame ----

// What the three job editors share: a private copy of the kind's job table (Yedek_T) that every
// data-aware control edits, the defaults of a new job, the checks before a store, the schedule,
// clean-up and hand-over rules, the folder buttons, the record actions and "Şimdi Yedekle", and
// the question when the editor is closed with unsaved changes.
//
// A store or a delete writes only that one job into the kind's job file as the file is at that
// moment (the runs of other jobs may have stored their last-run times meanwhile), then the
// program's job tables are reloaded and jobStored is raised, here and on the window services, so
// the lists of the kind follow.
//
// A kind's editor builds its own controls in its constructor (addFolderRow, addTargetEdits, the
// options box) and calls finishCreation() last.
class TJobEditor : public QDialog {
    Q_OBJECT
public:
    TJobEditor(JobKind kind, WindowServices &services, QWidget *parent = nullptr);
    ~TJobEditor() override;

    JobKind kind() const { return m_kind; }
    QString jobFilePath() const;
    TMemTable *mainTable() const; // the program's table of the kind
    WindowServices &services() const { return m_services; }

    // The editor's copy of the job table (Yedek_S is the table itself here).
    TMemTable *Yedek_T = nullptr;
    // The job's name when its edit began; used by the rename check and to find the job in its file.
    QString EskiYedekAdi;

    // Common controls.
    TZBFormHeader *ZBFormHeader1 = nullptr;
    TJobDBComboBox *DBComboBox1 = nullptr; // GRUBU
    TZbDBCustomEdit *EditYEDEKNAME = nullptr;
    TZbDBCustomEdit *EditACIKLAMA = nullptr;
    TJobDBCheckBox *CheckAKTIF = nullptr;
    TJobDBCheckBox *CheckUZYZ = nullptr;      // UZERINE_YAZ
    TZbDBBtnEdit *HedefEdit = nullptr;        // HEDEF_DIZIN
    TZbDBBtnEdit *Hedef2Edit = nullptr;       // HEDEFDIZIN2
    TZbDBCustomEdit *RxDBCalcEdit1 = nullptr; // PERYOT
    TJobDBComboBox *RxDBComboBoxAralik = nullptr;
    TZbDBTimeEdit *ZbDBTimeEdit1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label6 = nullptr;
    QGroupBox *sGroupBoxOtoSil = nullptr;
    TJobDBComboBox *RxDBComboBoxOtoSil = nullptr;
    QLabel *LabelX = nullptr;
    TZbDBCustomEdit *DBEditX = nullptr;
    TJobDBCheckBox *CheckMessenger = nullptr; // PLKMYEDEK
    QWidget *PanelMessenger = nullptr;
    TZbDBCustomEdit *EditMSNIP = nullptr;
    TZbDBCustomEdit *EditPLKMSIFRE = nullptr;
    TJobDBCheckBox *CheckMSNFILEDELETE = nullptr;

    QAction *DataSetInsert1 = nullptr; // "Yeni Kayıt", Ctrl+F2
    QAction *DataSetDelete1 = nullptr; // "Sil", Ctrl+F3
    QAction *DataSetPost1 = nullptr;   // "Kaydet", Alt+F2
    QAction *DataSetCancel1 = nullptr; // "İptal Et", F3
    QAction *ActionSimdiYedekle = nullptr;

    // The record actions, each at the edge of the user interface (a refusal ends it quietly).
    bool Kaydet();
    void YeniKayitEkle();
    void Sil();
    void IptalEt();
    void SimdiYedekle();

    // Reloads the main tables when Reload is set, then refills the group list from the kind's
    // main table (without the "Hepsi" entry).
    void ListeAktar(bool Reload);

    // The rules of the visible controls: the schedule sentence, the clean-up number, the hand-over
    // panel.
    void applyScheduleRule();
    void applyCleanupRule();
    virtual void applyChatRule();

    // The folder button of a folder edit: browses from the edit's folder and stores the choice.
    void browseFolder(TZbDBBtnEdit *edit, const QString &title);

    // Runs a handler of this editor: a refusal ends it quietly, any other error is shown.
    bool guarded(const std::function<void()> &handler);

signals:
    // A job of the kind was written into its file or removed from it; name is the job the lists
    // select (empty: none).
    void jobStored(zb::backup::JobKind kind, const QString &name);

protected:
    // Building blocks for the kinds' constructors.
    void addFolderRow(const QString &label, QWidget *field);
    void addTargetEdits(const QString &targetName, const QString &target2Name);
    QVBoxLayout *optionsLayout() const { return m_optionsLayout; }
    QGroupBox *optionsBox() const { return m_optionsBox; }
    TZbDBCustomEdit *makeEdit(const QString &objectName, const QString &field, bool password = false);
    TJobDBCheckBox *makeCheck(const QString &objectName, const QString &field, const QString &text);
    void finishCreation(const QString &title);
    // Puts the Tab order in column order: left column, right column, buttons.
    void orderTabStops();

    // The four record actions act on the data set of the focused data-aware control: available
    // only while one of this editor's data-aware controls has the focus (set by a kind whose
    // actions name no data set of their own).
    void setRecordActionsFollowFocus(bool follow);

    // Called after the defaults of a new record are set.
    virtual void newRecordStarted() {}
    // The control that gets the focus when the editor is shown (none by default).
    virtual QWidget *focusOnShow() const { return nullptr; }

    QString tr_(const QString &text) const;

    void showEvent(QShowEvent *event) override;

public:
    void reject() override;

private:
    void FormShow();
    void installHooks();
    void updateActions();
    bool dataControlHasFocus() const;
    QString currentStoredName() const;

    JobKind m_kind;
    WindowServices &m_services;
    bool m_shown = false;
    bool m_actionsFollowFocus = false;
    QFormLayout *m_folderForm = nullptr;
    QGroupBox *m_optionsBox = nullptr;
    QVBoxLayout *m_optionsLayout = nullptr;
    QVBoxLayout *m_leftColumn = nullptr;
    QVBoxLayout *m_rightColumn = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;

    // What the store under way writes: the job's name in the file (empty for a new job).
    QString m_storePreviousName;
    // The job a delete under way removes from the file.
    QString m_deleteName;
    bool m_deletePending = false;
};

} // namespace zb::backup
