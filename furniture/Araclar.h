#pragma once

#include "FormHeader.h" // ImageList
#include "Prompt.h"

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <QMenu>

namespace zb {

class TZBFormHeader;
class TZbGenelCmp;

// One entry of the tools menu: a program with its menu text, hint, image and shortcut.
struct TAraclarItem {
    QString Caption;
    QString Hint;
    int ImageIndex = -1;
    QString ShortCut; // the shortcut's text ("Shift+Ctrl+A"); empty for none
    QString FileName;

    // The caption, or "Item <index>" without one.
    QString displayName(int index) const;
    bool operator==(const TAraclarItem &) const = default;
};

// The entries of one kind, in their order.
class TAraclarItems {
public:
    TAraclarItem &AddItem();
    void ClearItems() { m_items.clear(); }
    TAraclarItem &GetItem(int index) { return m_items[index]; }
    const TAraclarItem &GetItem(int index) const { return m_items.at(index); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    void removeAt(int index) { m_items.removeAt(index); }
    const QList<TAraclarItem> &items() const { return m_items; }

private:
    QList<TAraclarItem> m_items;
};

// ---------------------------------------------------------------------------------------------
// The record files: 380-byte records one after the other, no header. Texts are a length byte and
// up to the field's size of characters in the Turkish code page.

namespace toolrecord {
constexpr int kSize = 380;
constexpr int kCaptionOffset = 0, kCaptionMax = 100;
constexpr int kHintOffset = 101, kHintMax = 100;
constexpr int kImageIndexOffset = 204;
constexpr int kShortCutOffset = 208, kShortCutMax = 20;
constexpr int kFileNameOffset = 229, kFileNameMax = 150;

// Why a text cannot go into its field: empty when it fits; otherwise the message.
QString fieldProblem(const QString &text, int maxChars);
// One record; nothing (and the reason) when a text does not fit its field or the code page.
std::optional<QByteArray> encode(const TAraclarItem &item, QString *error = nullptr);
// The entry of a record of kSize bytes; a length byte beyond its field is read as the field's
// size, and damaged is then set.
TAraclarItem decode(const char *record, bool *damaged = nullptr);
} // namespace toolrecord

// ---------------------------------------------------------------------------------------------

// A menu item of the tools menu: ItemNo is the index of its entry.
class TAraclarMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(int ItemNo READ ItemNo WRITE setItemNo)
public:
    using QAction::QAction;
    int ItemNo() const { return FItemNo; }
    void setItemNo(int v) { FItemNo = v; }
    bool fixedEntry = false; // an entry of Sabitler (else of Tanimlar)

private:
    int FItemNo = 0;
};

// The tools menu of external programs under a menu of the host: fixed entries declared by the
// host (their captions and hints translated; the user may change only the program and the
// shortcut) and user entries, both kept in record files.
class TZbAraclar : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SbtFileName READ SbtFileName WRITE setSbtFileName)
    Q_PROPERTY(QString TnmFileName READ TnmFileName WRITE setTnmFileName)
public:
    using ClickEvent = std::function<void(TAraclarMenuItem *item)>;

    explicit TZbAraclar(QObject *owner = nullptr);
    ~TZbAraclar() override;

    QString SbtFileName() const { return FSbtFileName; }
    void setSbtFileName(const QString &v) { FSbtFileName = v; }
    QString TnmFileName() const { return FTnmFileName; }
    void setTnmFileName(const QString &v) { FTnmFileName = v; }
    QMenu *MenuItem() const { return FMenuItem; }
    void setMenuItem(QMenu *menu) { FMenuItem = menu; }
    zb::ImageList *imageList() const { return FImageList; }
    void setImageList(zb::ImageList *list) { FImageList = list; }

    TAraclarItems Sabitler;
    TAraclarItems Tanimlar;
    ClickEvent OnSbtClick;
    ClickEvent OnTnmClick;
    // The general component: translation and messages. Set it before AraclarYukle.
    TZbGenelCmp *ZbGenel = nullptr;

    // Rebuilds the menu from the two files.
    Q_INVOKABLE void AraclarYukle();
    // Runs the editor, then saves both files and rebuilds the menu. False when saving failed (the
    // failure has been reported and the menu is left as it was).
    bool MenuDuzenle(TZBFormHeader *header = nullptr);

    // Reads the two files into the entries. Unreadable or damaged files are reported and kept.
    // False when a file could not be read whole.
    bool LoadItemFiles();
    // Writes both files atomically. False (and the failure reported) when one could not be
    // written; a file that could not be written keeps its old content. A file the last load could
    // not read whole (unreadable, damaged, not a file) is written over only when the user says
    // yes to the question why; otherwise it stays as it is and the result is false.
    bool SaveItemFiles();
    // Removes the menu items this component added; the host's own items stay.
    void ClearMenuItems();

    // The menu items of the last build, in menu order (the separator included).
    QList<QAction *> menuItems() const;
    // The images this component appended to the image list at the last build.
    QList<int> appendedImages() const { return m_appendedImages; }

    // Reads / writes one record file. Read problems go to problems; false when unreadable.
    static bool readRecordFile(const QString &path, QList<TAraclarItem> *items, QString *problem);
    static bool writeRecordFile(const QString &path, const QList<TAraclarItem> &items, QString *error);

private:
    QString tr_(const QString &text) const;
    void report(const QString &text) const;
    int ask(const PromptRequest &request) const;
    TAraclarMenuItem *addMenuItem(const TAraclarItem &item, bool fixed, int index, const QString &caption,
                                  const QString &hint, int imageIndex);

    QString FSbtFileName;
    QString FTnmFileName;
    QPointer<QMenu> FMenuItem;
    QPointer<zb::ImageList> FImageList;
    QList<QPointer<QAction>> m_items;
    QList<int> m_appendedImages;
    // Why a file was not read whole at the last load (empty: read whole, or not there).
    QString m_sbtNotWhole;
    QString m_tnmNotWhole;
};

} // namespace zb
