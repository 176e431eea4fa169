#pragma once

#include "DataSet.h"
#include "DataSetModel.h"
#include "ZbButtons.h"
#include "ZbTimeEdit.h"

#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>

namespace zb {

// ---------------------------------------------------------------------------------------------
// TZbEditButton

// The side button of the data-aware edits. With GlyphKind gkDefault it shows the program's shared
// open-folder picture; gkCustom leaves whatever Glyph it was given.
class TZbEditButton : public TsBitBtnZB {
    Q_OBJECT
    Q_PROPERTY(TGlyphKind GlyphKind READ GlyphKind WRITE SetGlyphKind)
public:
    enum TGlyphKind { gkDefault, gkCustom };
    Q_ENUM(TGlyphKind)

    explicit TZbEditButton(QWidget *parent = nullptr);
    ~TZbEditButton() override;

    TGlyphKind GlyphKind() const { return FGlyphKind; }
    void SetGlyphKind(TGlyphKind kind);

    // The shared 16 x 16 open-folder picture, made on first request and released whenever an
    // edit button is destroyed.
    static QPixmap GetDefaultGlyph();

private:
    TGlyphKind FGlyphKind = gkCustom;
};

// ---------------------------------------------------------------------------------------------
// Values a field cannot take

// The user's message for a text that a field cannot take: in the program's language, naming the
// field by its display label (what the form calls it) and saying what kind of value it wants.
QString FieldValueRefusal(const TField &field, const QString &text);

// ---------------------------------------------------------------------------------------------
// TZbDBCustomEdit

// A one-line edit bound to a field of a data set, with a side button inside its right edge that
// the text never runs under. It shows the field's text of the current record and follows cursor
// moves; typing (or pasting) puts the data set into Edit and writes the text into the field as it
// changes, so a Post needs no further step. An edit whose field cannot be modified (no field, a
// closed data set, a read-only field, or ReadOnly) refuses changes. A number field takes only the
// characters a number of its kind has: digits and a sign for an integer, also a decimal separator
// and an exponent for a floating number; a key or a paste with any other character is refused. A
// text the field still cannot take ("12-") stays in the edit and is reported in the user's
// language when the edit is left or the record is posted (FieldValueRefusal).
class TZbDBCustomEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(zb::TZbEditButton *ZbWinButton READ ZbWinButton CONSTANT)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(zb::TDataSet *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
public:
    explicit TZbDBCustomEdit(QWidget *parent = nullptr);
    ~TZbDBCustomEdit() override;

    TZbEditButton *ZbWinButton() const { return FButton; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);

    TDataSet *DataSource() const { return FDataLink->dataSet(); }
    void SetDataSource(TDataSet *dataSet);
    QString DataField() const { return FDataLink->fieldName(); }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }

    FieldDataLink *DataLink() const { return FDataLink; }
    TField *Field() const { return FDataLink->field(); }

    // Keeps the text clear of the side button: the right text margin is the button's width
    // (whether or not the button is shown).
    void SetEditRect();

    // The standard edit menu with its paste entry going through the paste request.
    QMenu *createEditContextMenu();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // True when a change may go to the field: puts the data set into Edit when needed.
    bool enterEditing();

private:
    void dataChange();
    void updateReadOnly();
    void pasteRequest();
    bool writeField(bool report, QString *errorOut = nullptr);
    // Before the record is posted: a text the field has not taken yet is written now, or the
    // post stops with the reason.
    void updateRecord();

    TZbEditButton *FButton;
    int FButtonWidth = 21;
    FieldDataLink *FDataLink;
    bool FReadOnly = false;
    bool FAutoSelect = true;
    bool m_writing = false;   // our own write is under way: its notifications are ours
    bool m_unwritten = false; // the text holds a change the field did not take yet
};

// ---------------------------------------------------------------------------------------------
// TZbDBBtnEdit

// A data-aware edit whose side button raises OnBtnClick (the job editors browse for a folder).
class TZbDBBtnEdit : public TZbDBCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
public:
    explicit TZbDBBtnEdit(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.04"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

signals:
    void OnBtnClick(zb::TZbDBBtnEdit *Sender);
};

// ---------------------------------------------------------------------------------------------
// TZbFileOpDl

// The open-file dialog of the file edit. Execute() asks a chooser for a file: by default the
// platform's file dialog; a program-wide default or a per-dialog chooser can stand in for it
// (tests use this, so no real dialog is ever opened there).
class TZbFileOpDl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
public:
    // Returns the chosen file, or an empty text when the user cancelled.
    using Chooser = std::function<QString(const TZbFileOpDl &dialog, QWidget *parent)>;

    explicit TZbFileOpDl(QObject *parent = nullptr);

    QString Title() const { return FTitle; }
    void SetTitle(const QString &v) { FTitle = v; }
    // Qt's notation: "Veritabanı (*.fdb *.gdb);;Tüm dosyalar (*)".
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &v) { FFilter = v; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &v) { FInitialDir = v; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }

    // Shows the dialog; true with FileName set when a file was chosen.
    bool Execute(QWidget *parent = nullptr);

    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // Replaces the chooser of every dialog without one of its own; returns the previous one (an
    // empty chooser means the platform's file dialog).
    static Chooser setDefaultChooser(Chooser chooser);

private:
    QString FTitle;
    QString FFilter;
    QString FInitialDir;
    QString FFileName;
    Chooser m_chooser;
};

// ---------------------------------------------------------------------------------------------
// TZbDBFileEdit

// A data-aware edit whose side button lets the user pick a file and writes its name into the
// field. Nothing happens unless the edit is bound to an open, writable field.
class TZbDBFileEdit : public TZbDBCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(zb::TZbFileOpDl *OpenDialog READ OpenDialog CONSTANT)
public:
    explicit TZbDBFileEdit(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    TZbFileOpDl *OpenDialog() const { return FOpenDialog; }

    // The side button's action.
    void ButtonClick();

private:
    TZbFileOpDl *FOpenDialog;
};

// ---------------------------------------------------------------------------------------------
// TZbDBTimeEdit

// The time edit bound to a field. It is read-only while the data set is not being edited;
// Backspace, Delete, Shift+Insert, Ctrl+V, Ctrl+X and the digits start editing. A null field
// shows blank parts. What is typed goes to the field as soon as it stands for a time (the field
// keeps its date part; an edit without a time clears the field); leaving the edit completes the
// text and writes it, and a time out of range is refused there, never stored.
class TZbDBTimeEdit : public TZbTimeEdit {
    Q_OBJECT
    Q_PROPERTY(zb::TDataSet *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TZbDBTimeEdit(QWidget *parent = nullptr);
    ~TZbDBTimeEdit() override;

    TDataSet *DataSource() const { return FDataLink->dataSet(); }
    void SetDataSource(TDataSet *dataSet);
    QString DataField() const { return FDataLink->fieldName(); }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    FieldDataLink *DataLink() const { return FDataLink; }
    TField *Field() const { return FDataLink->field(); }

    // Field to time, editing state to read-only, time to field.
    void DataChange();
    void EditingChange();
    void UpdateData(); // throws TimeEditError or DataSetError when the field cannot take it

signals:
    // Raised after the edit was left and its value written.
    void OnExit();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void DoExit() override;

private:
    bool enterEditing();
    void userEdited();
    // Before the record is posted: what was typed goes to the field; a time out of range stops
    // the post.
    void updateRecord();

    FieldDataLink *FDataLink;
    bool FReadOnly = false;
    bool m_modified = false; // the text was changed by the user since the field was shown
    bool m_writing = false;
};

} // namespace zb
