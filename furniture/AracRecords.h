#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zb {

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

// What the tools menu holds and its editors change: the fixed entries declared by the host, the
// user's entries and the general component that translates them. The menu (TZbAraclar) is built
// from these; the editors work on them without knowing the menu.
class ToolMenuEntries : public QObject {
    Q_OBJECT
public:
    explicit ToolMenuEntries(QObject *owner = nullptr) : QObject(owner) {}

    TAraclarItems Sabitler;
    TAraclarItems Tanimlar;
    // The general component: translation and messages.
    TZbGenelCmp *ZbGenel = nullptr;

    // Reads / writes one record file. Read problems go to problems; false when unreadable.
    static bool readRecordFile(const QString &path, QList<TAraclarItem> *items, QString *problem);
    static bool writeRecordFile(const QString &path, const QList<TAraclarItem> &items, QString *error);
};

} // namespace zb
